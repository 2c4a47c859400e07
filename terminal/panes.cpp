// The output and monitor panes: line assembly, the rings of stored lines and
// their text stores, colour codes, live drawing and redrawing from the ring at
// a scroll offset.
#include "panes.h"

#include "byte_scan.h"
#include "client.h"
#include "colours.h"
#include "highlights.h"
#include "text.h"
#include "unsafe_chars.h"
#include "windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <time.h>
#include <utility>

namespace {

// The storage of program start: 500 lines a pane, whatever their length.
sbuf_line out_ring_500[PANE_LINES];
sbuf_line mon_ring_500[PANE_LINES];
char out_store_500[STORE_BYTES_MIN];
char mon_store_500[STORE_BYTES_MIN];

} // namespace

int32_t pane_timestamps;
bool pane_times_recorded = true;

int32_t scrollback_lines = PANE_LINES;
int32_t pane_lines = PANE_LINES;

char out_part[LINE_BYTES];
int32_t out_part_len;
attr_t out_part_cur;
attr_t out_part_base;
sbuf_line* out_sbuf = out_ring_500;
int32_t out_sbuf_head;
int32_t out_sbuf_count;
int32_t out_scroll;
uint32_t out_changes = 0;

char mon_part[LINE_BYTES];
int32_t mon_part_len;
attr_t mon_part_cur;
attr_t mon_part_base;
sbuf_line* mon_sbuf = mon_ring_500;
int32_t mon_sbuf_head;
int32_t mon_sbuf_count;
int32_t mon_scroll;

namespace {

// What the call now being stored brings: the minute it came in, whether it
// is the client's own text (never highlighted), and how many of its lines
// were highlighted.
struct call_state {
    uint16_t minute;
    bool own_text;
    bool check;          // look at the lines for the highlight words now
    int32_t highlighted; // lines that held one
};

// The minute of the day on the local clock, looked up once a minute.
struct minute_clock {
    time_t minute = -1;
    uint16_t of_day = 0;
};

// The bytes of a pane's stored lines, one after another; a line that does
// not fit before the end starts again at the beginning. `pos` is where the
// next line goes.
struct text_store {
    char* bytes;
    size_t size;
    size_t pos;
};

constexpr unsigned char ESC = 27;

// The colour code table: the first index byte of each band and its attribute.
struct colour_band {
    unsigned char first;
    attr_t attr;
};
constexpr colour_band colour_bands[] = {
    {0, pair_attr(PAIR_WHITE)},    {10, pair_attr(PAIR_CYAN)},      {14, pair_attr(PAIR_GREEN)},
    {30, pair_attr(PAIR_RED)},     {50, pair_attr(PAIR_RED, true)}, {70, pair_attr(PAIR_YELLOW)},
    {90, pair_attr(PAIR_MAGENTA)},
};

// The first bytes of a character whose last bytes have not come yet.
struct utf8_pending {
    unsigned char b[4];
    int len;
};

// Live text held back while panes_hold() is in force (see hold() below).
constexpr size_t HOLD_BYTES = 8192;
struct held_text {
    unsigned char buf[HOLD_BYTES];
    size_t len;
    bool overflow;
};

// This module's own state beyond the named state of each pane; own = {} puts
// it back as at start (once storage made by panes_size is freed).
struct own_state {
    // Lines ever completed in each pane, for the serial numbers of its lines.
    int64_t out_completed;
    int64_t mon_completed;
    pane_mark out_mark = NO_PANE_MARK;
    pane_mark mon_mark = NO_PANE_MARK;
    // The time each partial line began, and whether the live view of each pane
    // stands at the start of a line whose time is not drawn yet.
    uint16_t out_part_stamp = LINE_NO_TIME;
    uint16_t mon_part_stamp = LINE_NO_TIME;
    bool out_live_at_start = true;
    bool mon_live_at_start = true;
    call_state call;
    minute_clock clock_cache;
    // Each pane's text store, the storage of program start until panes_size.
    text_store out_store{out_store_500, sizeof out_store_500, 0};
    text_store mon_store{mon_store_500, sizeof mon_store_500, 0};
    // Whether the storage above was made by panes_size (and is freed on a resize).
    bool sized_storage;
    // The start of a character that the last call left unfinished, and
    // whether its partial line had no room for a character (then nothing more
    // of that line is stored, so that a stored line is always the start of
    // what was shown, without gaps).
    utf8_pending out_pend;
    utf8_pending mon_pend;
    bool out_part_full;
    bool mon_part_full;
    // Whether panes_hold() is in force, and each pane's text held meanwhile.
    bool holding;
    held_text out_held;
    held_text mon_held;
};
own_state own;

uint16_t minute_now() {
    if (!pane_times_recorded) return LINE_NO_TIME;
    const time_t t = time(nullptr);
    if (t / 60 != own.clock_cache.minute) {
        tm local{};
        localtime_r(&t, &local);
        own.clock_cache.minute = t / 60;
        own.clock_cache.of_day = static_cast<uint16_t>(local.tm_hour * 60 + local.tm_min);
    }
    return own.clock_cache.of_day;
}

// One pane's state, as references to its process-wide variables.
struct pane {
    char* part;
    int32_t& part_len;
    attr_t& part_cur;
    attr_t& part_base;
    sbuf_line* sbuf;
    int32_t& sbuf_head;
    int32_t& sbuf_count;
    int32_t& scroll;
    utf8_pending& pend;
    bool& part_full;
    int64_t& completed;
    const pane_mark& mark;
    text_store& store;
    uint16_t& part_stamp;
    bool& live_at_start;
    int index; // 0 output, 1 monitor
};

pane out_pane() {
    return {out_part,      out_part_len,       out_part_cur,          out_part_base,
            out_sbuf,      out_sbuf_head,      out_sbuf_count,        out_scroll,
            own.out_pend,  own.out_part_full,  own.out_completed,     own.out_mark,
            own.out_store, own.out_part_stamp, own.out_live_at_start, 0};
}

pane mon_pane() {
    return {mon_part,      mon_part_len,       mon_part_cur,          mon_part_base,
            mon_sbuf,      mon_sbuf_head,      mon_sbuf_count,        mon_scroll,
            own.mon_pend,  own.mon_part_full,  own.mon_completed,     own.mon_mark,
            own.mon_store, own.mon_part_stamp, own.mon_live_at_start, 1};
}

// Index in the ring of stored line i, 0 being the oldest.
int32_t ring_index(int32_t head, int32_t count, int32_t i) {
    return (head - count + pane_lines + i) % pane_lines;
}

// Whether a stored line's text lies in the bytes [at, at + len) of its store
// (an empty line counts where it starts).
bool in_range(const sbuf_line& line, const text_store& st, size_t at, size_t len) {
    const size_t start = static_cast<size_t>(line.text - st.bytes);
    const size_t end = start + static_cast<size_t>(std::max<int32_t>(line.len, 1));
    return start < at + len && end > at;
}

// Completes a character left unfinished by the last call with the bytes that
// follow, handing the sink whatever characters the bytes held back make;
// returns where the new bytes go on. Bytes that make no UTF-8 character are
// Latin-1 characters, one each.
template <class Sink>
const unsigned char* finish_pending(utf8_pending& pend, const unsigned char* s,
                                    const unsigned char* end, Sink& sink) {
    while (pend.len > 0 && s < end) {
        unsigned char joined[8];
        const int held = pend.len;
        const int more = static_cast<int>(std::min<ptrdiff_t>(end - s, 4));
        memcpy(joined, pend.b, static_cast<size_t>(held));
        memcpy(joined + held, s, static_cast<size_t>(more));
        char32_t c;
        int n = utf8_decode(joined, static_cast<size_t>(held + more), &c);
        if (n == 0) {
            // Still unfinished: all of the new bytes belong to it.
            memcpy(pend.b + held, s, static_cast<size_t>(more));
            pend.len = held + more;
            return s + more;
        }
        if (n < 0) {
            c = joined[0];
            n = 1;
        }
        sink.character(c);
        if (n >= held) {
            s += n - held;
            pend.len = 0;
        } else {
            memmove(pend.b, pend.b + n, static_cast<size_t>(held - n));
            pend.len = held - n;
        }
    }
    return s;
}

// Takes the bytes of a pane's text in order and hands the sink each piece:
// text_run(s, end) takes a run of printable ASCII from s and returns its end,
// colour(b) a colour code, line_end() a CR or LF, tab() a tab, character(c)
// a character beyond ASCII: valid UTF-8, else the Latin-1 character of one
// byte. Other control bytes and DEL are dropped. An ESC that ends the bytes
// is lost; a character whose last bytes are still to come waits in pend.
template <class Sink>
void walk_text(utf8_pending& pend, const unsigned char* s, const unsigned char* end, Sink& sink) {
    if (pend.len > 0) s = finish_pending(pend, s, end, sink);
    while (s < end) {
        s = sink.text_run(s, end);
        if (s == end) break;
        const unsigned char c = *s++;
        if (c == ESC) {
            // A colour code: ESC and one index byte, whatever that byte is.
            if (s == end) break;
            sink.colour(*s++);
        } else if (c == '\r' || c == '\n') {
            sink.line_end();
        } else if (c == '\t') {
            sink.tab();
        } else if (c >= 0x80) {
            char32_t cp;
            const int n = utf8_decode(s - 1, static_cast<size_t>(end - s + 1), &cp);
            if (n == 0) {
                pend.len = static_cast<int>(end - s + 1);
                memcpy(pend.b, s - 1, static_cast<size_t>(pend.len));
                break;
            }
            if (n < 0)
                cp = c;
            else
                s += n - 1;
            sink.character(cp);
        }
    }
}

// Moves the partial line into the ring slot at the head and its text into the
// store. The oldest lines give way: when the ring is full, and while their
// text lies where the new line's goes.
void end_line(pane& p) {
    text_store& st = p.store;
    const size_t len = static_cast<size_t>(p.part_len);
    // The text goes in whole 16-byte pieces (the partial line's buffer holds
    // 512 bytes), so the bytes up to the next multiple of 16 are taken too;
    // only len of them count, and the next line starts right after them.
    const size_t room = (len + 15) & ~size_t{15};
    // Locals, so that the copy below, which may write anywhere as far as the
    // compiler knows, does not make it load them again.
    const int32_t lines = pane_lines;
    const int32_t head = p.sbuf_head;
    int32_t count = p.sbuf_count;
    char* const bytes = st.bytes;
    size_t at = st.pos;
    auto oldest = [&]() -> const sbuf_line& {
        const int32_t i = head - count;
        return p.sbuf[i < 0 ? i + lines : i];
    };
    if (at + room > st.size) {
        // No room before the end: the line starts the store again. The lines
        // between the old position and the end are the oldest of all.
        while (count > 0 && oldest().text >= bytes + at) count--;
        at = 0;
    }
    while (count > 0 && (count == lines || in_range(oldest(), st, at, room))) count--;
    for (size_t i = 0; i < room; i += 16) memcpy(bytes + at + i, p.part + i, 16);
    st.pos = at + len;
    sbuf_line& slot = p.sbuf[head];
    slot.text = bytes + at;
    slot.len = static_cast<int16_t>(p.part_len);
    slot.attr = p.part_base;
    // The node's lines are looked at for the highlight words, the client's
    // never; a line that is neither counted nor drawn as it comes is looked
    // at when it is drawn first.
    uint16_t stamp = p.part_stamp;
    if (own.call.own_text) {
        stamp |= LINE_OWN | LINE_CHECKED;
    } else if (own.call.check) {
        const bool highlighted = highlights_match(std::string_view(p.part, len));
        stamp |= LINE_CHECKED | (highlighted ? LINE_HIGHLIGHTED : 0);
        own.call.highlighted += highlighted;
    }
    slot.stamp = stamp;
    p.part_stamp = own.call.minute;
    p.sbuf_head = head + 1 == lines ? 0 : head + 1;
    p.sbuf_count = count + 1;
    p.completed++;
    p.part_len = 0;
    p.part_base = p.part_cur;
}

// Assembles the bytes into lines: runs of printable bytes are copied whole,
// as far as the line has room for them, other characters as UTF-8.
struct store_sink {
    pane& p;
    char* part;
    int32_t len;
    attr_t cur;
    bool full;

    const unsigned char* text_run(const unsigned char* s, const unsigned char* end) {
        // Beyond 511 bytes a line is still shown live but no longer stored.
        int copied;
        s = copy_text_run<126>(reinterpret_cast<unsigned char*>(part + len),
                               full ? 0 : LINE_BYTES - 1 - len, s, end, &copied);
        len += copied;
        return s;
    }
    void colour(unsigned char b) {
        // Both bytes or neither, so that a stored line never ends in half a code.
        if (len <= LINE_BYTES - 3) {
            part[len++] = static_cast<char>(ESC);
            part[len++] = static_cast<char>(b);
        }
        cur = colour_code_attr(b);
    }
    void line_end() {
        p.part_len = len;
        p.part_cur = cur;
        end_line(p);
        len = 0;
        full = false;
    }
    // A character is stored whole or not at all.
    void put(const char* bytes, int n) {
        if (!full && len + n <= LINE_BYTES - 1) {
            memcpy(part + len, bytes, static_cast<size_t>(n));
            len += n;
        } else {
            full = true;
        }
    }
    void tab() { put("\t", 1); }
    void character(char32_t c) {
        char bytes[4];
        if (shows_as_placeholder(c))
            put("?", 1);
        else
            put(bytes, utf8_encode(c, bytes));
    }
};

void store(pane& p, const unsigned char* s, const unsigned char* end) {
    store_sink k{p, p.part, p.part_len, p.part_cur, p.part_full};
    walk_text(p.pend, s, end, k);
    p.part_len = k.len;
    p.part_cur = k.cur;
    p.part_full = k.full;
}

// Draws text as it comes: colour codes switch the attribute, CR and LF start
// a new row (scrolling at the bottom), a tab moves on to the next multiple of
// 8 columns (or the end of the row), other characters are drawn whether they
// were stored or not.
// Counting the rows begun (wraps) and stopping at the end of a row serve a
// long wrapped line whose start would be scrolled off a small window.
struct draw_sink {
    WINDOW* win;
    attr_t cur;
    int32_t wraps = 0;         // rows begun by wrapping while drawing
    bool stop_at_wrap = false; // draw nothing from the next wrap on
    bool stopped = false;
    // The time before each line, while pane_timestamps is on: at_start until
    // the current line's time is drawn; stamp is its time, next_stamp that
    // of the lines that begin after it.
    bool at_start = false;
    uint16_t stamp = LINE_NO_TIME;
    uint16_t next_stamp = LINE_NO_TIME;
    // Added to every attribute: A_REVERSE over a highlighted line.
    attr_t extra = 0;

    void set_extra(attr_t e) {
        wattr_off(win, cur | extra, nullptr);
        extra = e;
        wattr_on(win, cur | extra, nullptr);
    }
    // Draws the line's time, "HH:MM " dim, when it is due.
    void time_first() {
        if (!at_start || stopped) return;
        at_start = false;
        char t[8] = "      ";
        const unsigned minute = stamp & LINE_MINUTES;
        if (minute != LINE_NO_TIME)
            snprintf(t, sizeof t, "%02u:%02u ", (minute / 60) % 24, minute % 60);
        wattr_off(win, cur | extra, nullptr);
        wattr_on(win, A_DIM, nullptr);
        for (const char* c = t; *c && !stopped; c++) {
            const int x = getcurx(win);
            waddch(win, static_cast<unsigned char>(*c));
            moved(x);
        }
        wattr_off(win, A_DIM, nullptr);
        wattr_on(win, cur | extra, nullptr);
    }

    // Called after each cell drawn: a cursor back at a smaller column began a row.
    void moved(int before) {
        if (getcurx(win) >= before) return;
        wraps++;
        if (stop_at_wrap) stopped = true;
    }
    const unsigned char* text_run(const unsigned char* s, const unsigned char* end) {
        const unsigned char* run = text_run_end<126>(s, end);
        if (at_start && run > s) time_first();
        for (; s < run && !stopped; s++) {
            const int x = getcurx(win);
            waddch(win, *s);
            moved(x);
        }
        return run;
    }
    void colour(unsigned char b) {
        const attr_t a = colour_code_attr(b);
        wattr_off(win, cur | extra, nullptr);
        wattr_on(win, a | extra, nullptr);
        cur = a;
    }
    void line_end() {
        time_first(); // an empty line has its time too
        waddch(win, '\n');
        if (pane_timestamps) {
            at_start = true;
            stamp = next_stamp;
        }
    }
    void tab() {
        if (stopped) return;
        time_first();
        const int x = getcurx(win);
        const int n = std::min(8 - x % 8, getmaxx(win) - x);
        for (int i = 0; i < n; i++) waddch(win, ' ');
        moved(x);
    }
    void character(char32_t c) {
        if (stopped) return;
        time_first();
        const int x = getcurx(win);
        put_shown_char(win, c);
        moved(x);
    }
};

// The times that live drawing puts before lines: the current line's, that of
// the lines the call begins, and whether the current line's is still due.
struct live_times {
    uint16_t current;
    uint16_t next;
};

// Draws the bytes of one call, starting in the given attribute; pend is the
// unfinished character that stood before them. `at_start` is the pane's: its
// live view begins a line whose time is not drawn yet.
void draw_live(WINDOW* win, const unsigned char* s, const unsigned char* end, attr_t attribute,
               utf8_pending pend, live_times times, bool& at_start) {
    draw_sink k{win, attribute};
    k.at_start = pane_timestamps && at_start;
    k.stamp = times.current;
    k.next_stamp = times.next;
    wattr_on(win, attribute, nullptr);
    walk_text(pend, s, end, k);
    wattr_off(win, k.cur, nullptr);
    at_start = k.at_start;
}

// Live text held back while panes_hold() is in force: the calls as they came
// (attribute, length, bytes), replayed by panes_flush(). When more arrives
// than fits, the pane is redrawn from its ring instead, as after a resize.
struct held_call {
    attr_t attr;
    int32_t len;
    utf8_pending pend; // the unfinished character that stood before the bytes
    live_times times;
};

void hold(held_text& h, const char* text, int32_t length, attr_t attribute,
          const utf8_pending& pend, live_times times) {
    if (h.overflow) return;
    const held_call held{attribute, length, pend, times};
    if (h.len + sizeof held + static_cast<size_t>(length) > HOLD_BYTES) {
        h.overflow = true;
        return;
    }
    memcpy(h.buf + h.len, &held, sizeof held);
    memcpy(h.buf + h.len + sizeof held, text, static_cast<size_t>(length));
    h.len += sizeof held + static_cast<size_t>(length);
}

void redraw(WINDOW* win, const pane& p);

// Assembles the bytes into lines and, while the pane is live, draws them.
void append(pane p, WINDOW* win, held_text& held, const char* text, int32_t length,
            attr_t attribute) {
    p.part_cur = attribute;
    own.call.minute = minute_now();
    own.call.highlighted = 0;
    if (p.part_len == 0) {
        p.part_base = attribute;
        if (p.pend.len == 0) p.part_stamp = own.call.minute;
    }
    const live_times times{p.part_stamp, own.call.minute};
    // Lines are looked at now when they are counted (the pane is scrolled
    // back) or drawn live as they come.
    own.call.check = p.scroll != 0 || (win && !(own.holding && held.overflow));
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const utf8_pending before = p.pend;
    store(p, s, s + length);
    if (own.call.highlighted > 0 && p.scroll != 0)
        for (int32_t i = 0; i < own.call.highlighted; i++) highlights_unseen(p.index);
    if (!win || p.scroll != 0) return;
    if (own.holding) {
        hold(held, text, length, attribute, before, times);
        // A highlighted line was drawn live as it came: the pane is drawn
        // again from its ring, where the line has its highlight.
        if (own.call.highlighted > 0) held.overflow = true;
        return;
    }
    if (own.call.highlighted > 0) {
        redraw(win, p);
        if (input_win) wnoutrefresh(input_win);
        doupdate();
        return;
    }
    draw_live(win, s, s + length, attribute, before, times, p.live_at_start);
    // One update for both, so that the terminal cursor is never seen away from the input line.
    wnoutrefresh(win);
    if (input_win) wnoutrefresh(input_win);
    doupdate();
}

// The bytes of a line that are drawn in reverse video: [start, end).
struct marked_bytes {
    int32_t start;
    int32_t end;
};
constexpr marked_bytes NOTHING_MARKED{-1, -1};

marked_bytes marked_in(const pane& p, int64_t serial) {
    if (p.mark.serial < 0 || p.mark.serial != serial) return NOTHING_MARKED;
    return {p.mark.start, p.mark.end};
}

// Draws one stored line from its start attribute, as live drawing drew it;
// the marked bytes (whole characters) in reverse video. With cut, the line
// ends with the row in which the mark ends. Returns the rows that wrapping
// began from the mark's first character on (0 when nothing is marked).
// A highlighted line is drawn in reverse video over its own colours, and its
// marked bytes then stand out the other way. The line's time (stamp) comes
// first while pane_timestamps is on; `at_start` says whether it is still due
// at the end (a partial line of no text yet).
int32_t draw_line(WINDOW* win, const char* text, int32_t len, attr_t start, uint16_t stamp,
                  marked_bytes mark = NOTHING_MARKED, bool cut = false, bool* at_start = nullptr) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const attr_t line_extra = (stamp & LINE_HIGHLIGHTED) ? A_REVERSE : 0;
    draw_sink k{win, start};
    k.at_start = pane_timestamps;
    k.stamp = stamp;
    k.extra = line_extra;
    utf8_pending pend{};
    wattr_on(win, start | line_extra, nullptr);
    const auto finish = [&] {
        if (at_start)
            *at_start = k.at_start;
        else
            k.time_first();
        wattr_off(win, k.cur | k.extra, nullptr);
    };
    if (mark.start < 0 || mark.start >= len || mark.end <= mark.start) {
        walk_text(pend, s, s + len, k);
        finish();
        return 0;
    }
    const int32_t end = std::min(mark.end, len);
    walk_text(pend, s, s + mark.start, k);
    k.time_first(); // a mark at the line's start follows its time
    k.wraps = 0;
    k.set_extra(line_extra ^ A_REVERSE);
    walk_text(pend, s + mark.start, s + end, k);
    k.set_extra(line_extra);
    // A mark that ends just at a row's end has its row complete already.
    k.stop_at_wrap = cut;
    if (cut && getcurx(win) == 0) k.stopped = true;
    walk_text(pend, s + end, s + len, k);
    finish();
    return k.wraps;
}

// Draws the lines of the ring that end `scroll` lines before the newest. A
// live view (offset 0) is drawn as live text would have left it: every line
// ends with a newline and the partial line stands below the last one, so that
// text arriving next continues that line rather than the last complete one.
// Lines are chosen by count; when some of them wrap and they need more rows
// than the window has, the window scrolls, so that the view still ends with
// its newest line instead of writing the rest over the bottom row.
// A marked line that ends the view but wraps over more rows than the window
// has from the mark on (a long line on a small pane) would have its mark
// scrolled off the top: it is drawn again, ending with the mark's row.
void draw_ring(WINDOW* win, const pane& p) {
    const bool live = p.scroll == 0;
    scrollok(win, TRUE);
    const int32_t rows = getmaxy(win);
    const redraw_range r = scrl_line_range(p.sbuf_count, rows, p.scroll);
    const int64_t first_serial = p.completed - p.sbuf_count;
    int32_t drawn = 0;
    const auto draw_lines = [&](bool cut) {
        drawn = 0;
        int32_t last_wraps = 0;
        for (int32_t i = r.first; i <= r.last; i++) {
            sbuf_line& line = p.sbuf[ring_index(p.sbuf_head, p.sbuf_count, i)];
            if (!(line.stamp & LINE_CHECKED)) {
                const bool hit = highlights_match({line.text, static_cast<size_t>(line.len)});
                line.stamp |= LINE_CHECKED | (hit ? LINE_HIGHLIGHTED : 0);
            }
            last_wraps = draw_line(win, line.text, line.len, line.attr, line.stamp,
                                   marked_in(p, first_serial + i), cut && i == r.last);
            if (i < r.last || live) waddch(win, '\n');
            drawn++;
        }
        return last_wraps;
    };
    if (draw_lines(false) >= rows && !live) {
        werase(win);
        wmove(win, 0, 0);
        draw_lines(true);
    }
    if (live)
        draw_line(win, p.part, p.part_len, p.part_base, p.part_stamp, marked_in(p, p.completed),
                  false, &p.live_at_start);
    else if (drawn < rows)
        wmove(win, drawn, 0);
    wrefresh(win);
}

void redraw(WINDOW* win, const pane& p) {
    if (!win) return;
    scrollok(win, FALSE);
    werase(win);
    if (p.sbuf_count == 0 && (p.scroll != 0 || p.part_len == 0)) {
        p.live_at_start = true;
        scrollok(win, TRUE);
        wrefresh(win);
        return;
    }
    draw_ring(win, p);
}

// Draws what a pane held back; returns whether it drew anything.
bool flush(held_text& h, WINDOW* win, const pane& p) {
    const bool any = h.len > 0 || h.overflow;
    if (any && win && p.scroll == 0) {
        if (h.overflow) {
            redraw(win, p);
        } else {
            for (size_t at = 0; at < h.len;) {
                held_call held;
                memcpy(&held, h.buf + at, sizeof held);
                const unsigned char* text = h.buf + at + sizeof held;
                draw_live(win, text, text + held.len, held.attr, held.pend, held.times,
                          p.live_at_start);
                at += sizeof held + static_cast<size_t>(held.len);
            }
            wnoutrefresh(win);
        }
    }
    h.len = 0;
    h.overflow = false;
    return any;
}

} // namespace

attr_t colour_code_attr(unsigned char b) {
    attr_t a = colour_bands[0].attr;
    for (const colour_band& band : colour_bands)
        if (b >= band.first) a = band.attr;
    return a;
}

void append_out(const char* text, int32_t length, attr_t attribute) {
    if (length < 1) return;
    out_changes++;
    append(out_pane(), out_win, own.out_held, text, length, attribute);
}

void append_mon(const char* text, int32_t length, attr_t attribute) {
    // A hidden monitor pane neither stores nor draws.
    if (length < 1 || !mon_visible) return;
    append(mon_pane(), mon_win, own.mon_held, text, length, attribute);
}

void out_notice(std::string_view text, attr_t attribute) {
    own.call.own_text = true;
    append_out(text.data(), static_cast<int32_t>(text.size()), attribute);
    own.call.own_text = false;
}

void out_own_text(std::string_view text, attr_t attribute) {
    out_notice(text, attribute);
}

void scrl_redraw_out() {
    redraw(out_win, out_pane());
}

void scrl_redraw_mon() {
    redraw(mon_win, mon_pane());
}

redraw_range scrl_line_range(int32_t count, int32_t rows, int32_t scroll) {
    const int32_t last = count - 1 - scroll;
    int32_t first = last - rows + 1;
    if (first < 0) first = 0;
    return {first, last};
}

void panes_hold() {
    own.holding = true;
}

void panes_flush() {
    if (!own.holding) return;
    own.holding = false;
    const bool out_drawn = flush(own.out_held, out_win, out_pane());
    const bool mon_drawn = flush(own.mon_held, mon_win, mon_pane());
    if (!out_drawn && !mon_drawn) return;
    if (input_win) wnoutrefresh(input_win);
    doupdate();
}

void put_shown_char(WINDOW* win, char32_t c) {
    if (c < 0x80 || shows_as_placeholder(c) || shown_cols(c) < 0) {
        waddch(win, c >= 0x20 && c < 0x7F ? static_cast<chtype>(c) : '?');
        return;
    }
    wchar_t wc[2] = {static_cast<wchar_t>(c), L'\0'};
    cchar_t cc{};
    setcchar(&cc, wc, A_NORMAL, 0, nullptr);
    wadd_wch(win, &cc);
}

namespace {

// Gives both panes the storage given (or that of program start) and empties them.
void use_storage(sbuf_line* out_ring, sbuf_line* mon_ring, int32_t lines, char* out_bytes,
                 char* mon_bytes, size_t store_size, bool sized) {
    if (own.sized_storage) {
        free(out_sbuf);
        free(mon_sbuf);
        free(own.out_store.bytes);
        free(own.mon_store.bytes);
    }
    out_sbuf = out_ring;
    mon_sbuf = mon_ring;
    pane_lines = lines;
    own.out_store = {out_bytes, store_size, 0};
    own.mon_store = {mon_bytes, store_size, 0};
    own.sized_storage = sized;
    out_sbuf_head = out_sbuf_count = out_scroll = 0;
    mon_sbuf_head = mon_sbuf_count = mon_scroll = 0;
    out_changes++;
}

void use_storage_500() {
    memset(out_ring_500, 0, sizeof out_ring_500);
    memset(mon_ring_500, 0, sizeof mon_ring_500);
    use_storage(out_ring_500, mon_ring_500, PANE_LINES, out_store_500, mon_store_500,
                STORE_BYTES_MIN, false);
}

} // namespace

int32_t scrollback_clamp(int32_t lines) {
    return std::clamp(lines, SCROLLBACK_MIN, SCROLLBACK_MAX);
}

bool panes_size(int32_t lines) {
    lines = scrollback_clamp(lines);
    if (lines == PANE_LINES) {
        use_storage_500();
        return true;
    }
    const size_t store_size =
        std::max<size_t>(static_cast<size_t>(lines) * STORE_BYTES_PER_LINE, STORE_BYTES_MIN);
    return panes_size_for(lines, store_size);
}

namespace {

// Asks for large pages over the whole pages inside [p, p + n), when they are many.
void large_pages(void* p, size_t n) {
    constexpr size_t LARGE = size_t{2} << 20;
    if (n < 2 * LARGE) return;
    const auto start = (reinterpret_cast<uintptr_t>(p) + LARGE - 1) & ~(LARGE - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + n) & ~(LARGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

bool panes_size_for(int32_t lines, size_t store_bytes) {
    lines = std::max<int32_t>(lines, 1);
    store_bytes = std::max<size_t>(store_bytes, STORE_BYTES_MIN);
    // calloc: a large block comes straight from the system as zero pages,
    // which take memory only once a line or its text is written there.
    auto* out_ring = static_cast<sbuf_line*>(calloc(static_cast<size_t>(lines), sizeof(sbuf_line)));
    auto* mon_ring = static_cast<sbuf_line*>(calloc(static_cast<size_t>(lines), sizeof(sbuf_line)));
    auto* out_bytes = static_cast<char*>(calloc(store_bytes, 1));
    auto* mon_bytes = static_cast<char*>(calloc(store_bytes, 1));
    if (!out_ring || !mon_ring || !out_bytes || !mon_bytes) {
        free(out_ring);
        free(mon_ring);
        free(out_bytes);
        free(mon_bytes);
        use_storage_500();
        return false;
    }
    // Large stores fill from their start: in pages of 2 MB, where the system
    // has them, a whole log takes a few hundred page faults rather than many
    // thousands.
    for (auto [p, n] : {std::pair<void*, size_t>{out_ring, lines * sizeof(sbuf_line)},
                        {mon_ring, lines * sizeof(sbuf_line)},
                        {out_bytes, store_bytes},
                        {mon_bytes, store_bytes}})
        large_pages(p, n);
    use_storage(out_ring, mon_ring, lines, out_bytes, mon_bytes, store_bytes, true);
    return true;
}

size_t panes_memory() {
    return 2 * (static_cast<size_t>(pane_lines) * sizeof(sbuf_line) + own.out_store.size);
}

void panes_reset() {
    memset(out_part, 0, sizeof out_part);
    memset(mon_part, 0, sizeof mon_part);
    // Frees storage made by panes_size before own forgets it.
    use_storage_500();
    own = {};
    scrollback_lines = PANE_LINES;
    out_part_len = mon_part_len = 0;
    out_part_cur = out_part_base = mon_part_cur = mon_part_base = 0;
    pane_timestamps = 0;
    pane_times_recorded = true;
}

namespace {

pane pane_of(pane_id id) {
    return id == pane_id::output ? out_pane() : mon_pane();
}

} // namespace

int32_t pane_line_count(pane_id id) {
    return pane_of(id).sbuf_count;
}

pane_text pane_line_at(pane_id id, int32_t i) {
    const pane p = pane_of(id);
    if (i < 0 || i >= p.sbuf_count) return {"", 0, 0, LINE_NO_TIME};
    const sbuf_line& line = p.sbuf[ring_index(p.sbuf_head, p.sbuf_count, i)];
    return {line.text, line.len, line.attr, line.stamp};
}

pane_text pane_partial_line(pane_id id) {
    const pane p = pane_of(id);
    return {p.part, p.part_len, p.part_base, p.part_stamp};
}

int64_t pane_first_serial(pane_id id) {
    const pane p = pane_of(id);
    return p.completed - p.sbuf_count;
}

void pane_set_mark(pane_id id, pane_mark mark) {
    (id == pane_id::output ? own.out_mark : own.mon_mark) = mark;
}
