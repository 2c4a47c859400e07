// The output and monitor panes: line assembly, the 500-line rings, colour
// codes, live drawing and redrawing from the ring at a scroll offset.
#include "panes.h"

#include "byte_scan.h"
#include "client.h"
#include "colours.h"
#include "screen.h"

#include <cstring>

char out_part[LINE_BYTES];
int32_t out_part_len;
attr_t out_part_cur;
attr_t out_part_base;
sbuf_line out_sbuf[PANE_LINES];
int32_t out_sbuf_head;
int32_t out_sbuf_count;
int32_t out_scroll;

char mon_part[LINE_BYTES];
int32_t mon_part_len;
attr_t mon_part_cur;
attr_t mon_part_base;
sbuf_line mon_sbuf[PANE_LINES];
int32_t mon_sbuf_head;
int32_t mon_sbuf_count;
int32_t mon_scroll;

namespace {

// Lines ever completed in each pane, for the serial numbers of its lines.
int64_t out_completed;
int64_t mon_completed;
pane_mark out_mark = NO_PANE_MARK;
pane_mark mon_mark = NO_PANE_MARK;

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
    int64_t& completed;
    const pane_mark& mark;
};

pane out_pane() {
    return {out_part, out_part_len,  out_part_cur,   out_part_base,
            out_sbuf, out_sbuf_head, out_sbuf_count, out_scroll,
            out_completed, out_mark};
}

pane mon_pane() {
    return {mon_part, mon_part_len,  mon_part_cur,   mon_part_base,
            mon_sbuf, mon_sbuf_head, mon_sbuf_count, mon_scroll,
            mon_completed, mon_mark};
}

// Moves the partial line into the ring slot at the head; when the ring is
// full the oldest line is overwritten.
void end_line(pane& p) {
    sbuf_line& slot = p.sbuf[p.sbuf_head];
    // In whole 16-byte pieces: both buffers hold 512 bytes, so the piece that
    // runs past the line's end stays inside them, and only len bytes count.
    for (int32_t i = 0; i < p.part_len; i += 16) memcpy(slot.text + i, p.part + i, 16);
    slot.len = p.part_len;
    slot.attr = p.part_base;
    p.sbuf_head = (p.sbuf_head + 1) % PANE_LINES;
    if (p.sbuf_count < PANE_LINES) p.sbuf_count++;
    p.completed++;
    p.part_len = 0;
    p.part_base = p.part_cur;
}

// Assembles the bytes into lines: runs of printable bytes are copied whole,
// as far as the line has room for them.
void store(pane& p, const unsigned char* s, const unsigned char* end) {
    char* const part = p.part;
    int32_t len = p.part_len;
    attr_t cur = p.part_cur;
    while (s < end) {
        // Beyond 511 bytes a line is still shown live but no longer stored.
        int copied;
        s = copy_text_run<126>(reinterpret_cast<unsigned char*>(part + len), LINE_BYTES - 1 - len,
                               s, end, &copied);
        len += copied;
        if (s == end) break;
        const unsigned char c = *s++;
        if (c == ESC) {
            // A colour code: ESC and one index byte, whatever that byte is. An
            // ESC that ends the call has no index byte and is lost.
            if (s == end) break;
            const unsigned char b = *s++;
            // Both bytes or neither, so that a stored line never ends in half a code.
            if (len <= LINE_BYTES - 3) {
                part[len++] = static_cast<char>(ESC);
                part[len++] = static_cast<char>(b);
            }
            cur = colour_code_attr(b);
        } else if (c == '\r' || c == '\n') {
            p.part_len = len;
            p.part_cur = cur;
            end_line(p);
            len = 0;
        }
        // Other control bytes and 127 to 255 are dropped.
    }
    p.part_len = len;
    p.part_cur = cur;
}

// Draws the bytes as they come, starting in the given attribute: colour codes
// switch it, CR and LF start a new row (scrolling at the bottom), printable
// bytes are drawn whether they were stored or not.
void draw_live(WINDOW* win, const unsigned char* s, const unsigned char* end, attr_t attribute) {
    attr_t cur = attribute;
    wattr_on(win, cur, nullptr);
    for (; s < end; s++) {
        const unsigned char c = *s;
        if (c == ESC) {
            if (s + 1 == end) break;
            const attr_t a = colour_code_attr(*++s);
            wattr_off(win, cur, nullptr);
            wattr_on(win, a, nullptr);
            cur = a;
        } else if (c == '\r' || c == '\n') {
            waddch(win, '\n');
        } else if (c >= 32 && c <= 126) {
            waddch(win, c);
        }
    }
    wattr_off(win, cur, nullptr);
}

// Live text held back while panes_hold() is in force: the calls as they came
// (attribute, length, bytes), replayed by panes_flush(). When more arrives
// than fits, the pane is redrawn from its ring instead, as after a resize.
constexpr size_t HOLD_BYTES = 8192;
struct held_text {
    unsigned char buf[HOLD_BYTES];
    size_t len;
    bool overflow;
};
struct held_call {
    attr_t attr;
    int32_t len;
};
held_text out_held;
held_text mon_held;
bool holding;

void hold(held_text& h, const char* text, int32_t length, attr_t attribute) {
    if (h.overflow) return;
    const held_call call{attribute, length};
    if (h.len + sizeof call + static_cast<size_t>(length) > HOLD_BYTES) {
        h.overflow = true;
        return;
    }
    memcpy(h.buf + h.len, &call, sizeof call);
    memcpy(h.buf + h.len + sizeof call, text, static_cast<size_t>(length));
    h.len += sizeof call + static_cast<size_t>(length);
}

// Assembles the bytes into lines and, while the pane is live, draws them.
void append(pane p, WINDOW* win, held_text& held, const char* text, int32_t length,
            attr_t attribute) {
    p.part_cur = attribute;
    if (p.part_len == 0) p.part_base = attribute;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    store(p, s, s + length);
    if (!win || p.scroll != 0) return;
    if (holding) {
        hold(held, text, length, attribute);
        return;
    }
    draw_live(win, s, s + length, attribute);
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

// Draws one line's bytes from its start attribute; colour codes switch the
// attribute, printable bytes are drawn, anything else is skipped. The marked
// bytes are drawn in reverse video.
void draw_line(WINDOW* win, const char* text, int32_t len, attr_t start,
               marked_bytes mark = NOTHING_MARKED) {
    attr_t cur = start;
    wattr_on(win, cur, nullptr);
    for (int32_t j = 0; j < len; j++) {
        if (j == mark.start) wattr_on(win, A_REVERSE, nullptr);
        if (j == mark.end) wattr_off(win, A_REVERSE, nullptr);
        const auto c = static_cast<unsigned char>(text[j]);
        if (c == ESC && j + 1 < len) {
            wattr_off(win, cur, nullptr);
            cur = colour_code_attr(static_cast<unsigned char>(text[++j]));
            wattr_on(win, cur, nullptr);
        } else if (c >= 32 && c <= 126) {
            waddch(win, c);
        }
    }
    wattr_off(win, cur | A_REVERSE, nullptr);
}

// Draws the lines of the ring that end `scroll` lines before the newest. A
// live view (offset 0) is drawn as live text would have left it: every line
// ends with a newline and the partial line stands below the last one, so that
// text arriving next continues that line rather than the last complete one.
// Lines are chosen by count; when some of them wrap and they need more rows
// than the window has, the window scrolls, so that the view still ends with
// its newest line instead of writing the rest over the bottom row.
void draw_ring(WINDOW* win, const pane& p) {
    const bool live = p.scroll == 0;
    scrollok(win, TRUE);
    const int32_t rows = getmaxy(win);
    const redraw_range r = scrl_line_range(p.sbuf_count, rows, p.scroll);
    const int64_t first_serial = p.completed - p.sbuf_count;
    int32_t drawn = 0;
    for (int32_t i = r.first; i <= r.last; i++) {
        const sbuf_line& line = p.sbuf[(p.sbuf_head - p.sbuf_count + PANE_LINES + i) % PANE_LINES];
        draw_line(win, line.text, line.len, line.attr, marked_in(p, first_serial + i));
        if (i < r.last || live) waddch(win, '\n');
        drawn++;
    }
    if (live)
        draw_line(win, p.part, p.part_len, p.part_base, marked_in(p, p.completed));
    else if (drawn < rows)
        wmove(win, drawn, 0);
    wrefresh(win);
}

void redraw(WINDOW* win, const pane& p) {
    if (!win) return;
    scrollok(win, FALSE);
    werase(win);
    if (p.sbuf_count == 0 && (p.scroll != 0 || p.part_len == 0)) {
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
                held_call call;
                memcpy(&call, h.buf + at, sizeof call);
                const unsigned char* text = h.buf + at + sizeof call;
                draw_live(win, text, text + call.len, call.attr);
                at += sizeof call + static_cast<size_t>(call.len);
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
    append(out_pane(), out_win, out_held, text, length, attribute);
}

void append_mon(const char* text, int32_t length, attr_t attribute) {
    // A hidden monitor pane neither stores nor draws.
    if (length < 1 || !mon_visible) return;
    append(mon_pane(), mon_win, mon_held, text, length, attribute);
}

void out_notice(std::string_view text, attr_t attribute) {
    append_out(text.data(), static_cast<int32_t>(text.size()), attribute);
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
    holding = true;
}

void panes_flush() {
    if (!holding) return;
    holding = false;
    const bool out_drawn = flush(out_held, out_win, out_pane());
    const bool mon_drawn = flush(mon_held, mon_win, mon_pane());
    if (!out_drawn && !mon_drawn) return;
    if (input_win) wnoutrefresh(input_win);
    doupdate();
}

void panes_reset() {
    memset(out_part, 0, sizeof out_part);
    memset(out_sbuf, 0, sizeof out_sbuf);
    memset(mon_part, 0, sizeof mon_part);
    memset(mon_sbuf, 0, sizeof mon_sbuf);
    out_part_len = mon_part_len = 0;
    out_part_cur = out_part_base = mon_part_cur = mon_part_base = 0;
    out_sbuf_head = out_sbuf_count = out_scroll = 0;
    mon_sbuf_head = mon_sbuf_count = mon_scroll = 0;
    holding = false;
    out_held.len = mon_held.len = 0;
    out_held.overflow = mon_held.overflow = false;
    out_completed = mon_completed = 0;
    out_mark = mon_mark = NO_PANE_MARK;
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
    if (i < 0 || i >= p.sbuf_count) return {"", 0, 0};
    const sbuf_line& line = p.sbuf[(p.sbuf_head - p.sbuf_count + PANE_LINES + i) % PANE_LINES];
    return {line.text, line.len, line.attr};
}

pane_text pane_partial_line(pane_id id) {
    const pane p = pane_of(id);
    return {p.part, p.part_len, p.part_base};
}

int64_t pane_first_serial(pane_id id) {
    const pane p = pane_of(id);
    return p.completed - p.sbuf_count;
}

void pane_set_mark(pane_id id, pane_mark mark) {
    (id == pane_id::output ? out_mark : mon_mark) = mark;
}
