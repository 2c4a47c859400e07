// Renders a terminal screen, as `tmux capture-pane -e -p` prints it (text with
// SGR colour sequences), into a PNG image, so that the README's screenshots of
// dorlink come from real runs.
//
//     capture_to_png CAPTURE OUTPUT.png COLS ROWS [CURSOR_ROW CURSOR_COL]
//
// Every cell is drawn on a fixed grid in a monospaced font: its background,
// then its character in its colour (bold in the bold face); the cursor, when
// given, shows its cell in reverse.
#include <cairo.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct rgb {
    double r, g, b;
};

constexpr rgb from_hex(unsigned v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// The sixteen colours of an xterm, dark eight first.
constexpr std::array<unsigned, 16> palette16 = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
constexpr rgb default_fg = from_hex(0xe5e5e5);
constexpr rgb default_bg = from_hex(0x101010);

// A colour as the sequence gave it: the default, an index of the 256-colour
// palette, or red, green and blue.
struct colour {
    enum class kind { standard, indexed, direct } k = kind::standard;
    unsigned value = 0;
};

rgb index_rgb(unsigned i) {
    if (i < 16) return from_hex(palette16[i]);
    if (i < 232) {
        i -= 16;
        constexpr unsigned steps[] = {0, 95, 135, 175, 215, 255};
        return {steps[i / 36] / 255.0, steps[(i / 6) % 6] / 255.0, steps[i % 6] / 255.0};
    }
    double grey = (8 + 10 * (i - 232)) / 255.0;
    return {grey, grey, grey};
}

struct style {
    colour fg, bg;
    bool bold = false;
    bool reverse = false;
};

struct cell {
    std::string ch = " "; // one character, UTF-8
    style st;
};

rgb resolve(const colour& c, bool bold, rgb fallback) {
    switch (c.k) {
    case colour::kind::standard: return fallback;
    case colour::kind::direct: return from_hex(c.value);
    case colour::kind::indexed:
        // Bold text in one of the basic colours but black shows bright, as on an xterm.
        return index_rgb(bold && c.value >= 1 && c.value < 8 ? c.value + 8 : c.value);
    }
    return fallback;
}

// Reads an extended colour (38/48 ; 5 ; n  or  38/48 ; 2 ; r ; g ; b).
size_t extended(const std::vector<int>& p, size_t i, colour& out) {
    if (i + 2 < p.size() && p[i + 1] == 5) {
        out = {colour::kind::indexed, static_cast<unsigned>(p[i + 2]) & 0xff};
        return i + 2;
    }
    if (i + 4 < p.size() && p[i + 1] == 2) {
        auto byte = [&](size_t k) { return static_cast<unsigned>(p[k]) & 0xffu; };
        out = {colour::kind::direct, (byte(i + 2) << 16) | (byte(i + 3) << 8) | byte(i + 4)};
        return i + 4;
    }
    return p.size();
}

void apply_sgr(const std::vector<int>& p, style& st) {
    if (p.empty()) {
        st = style{};
        return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0)
            st = style{};
        else if (v == 1)
            st.bold = true;
        else if (v == 22)
            st.bold = false;
        else if (v == 7)
            st.reverse = true;
        else if (v == 27)
            st.reverse = false;
        else if (v >= 30 && v <= 37)
            st.fg = {colour::kind::indexed, unsigned(v - 30)};
        else if (v == 39)
            st.fg = {};
        else if (v >= 40 && v <= 47)
            st.bg = {colour::kind::indexed, unsigned(v - 40)};
        else if (v == 49)
            st.bg = {};
        else if (v >= 90 && v <= 97)
            st.fg = {colour::kind::indexed, unsigned(v - 90 + 8)};
        else if (v >= 100 && v <= 107)
            st.bg = {colour::kind::indexed, unsigned(v - 100 + 8)};
        else if (v == 38)
            i = extended(p, i, st.fg);
        else if (v == 48)
            i = extended(p, i, st.bg);
    }
}

// Parses the capture into rows x cols cells; the style runs on across lines,
// as tmux writes it, while cells a line does not reach keep the default look.
std::vector<std::vector<cell>> parse(const std::string& in, int cols, int rows) {
    std::vector<std::vector<cell>> grid(rows, std::vector<cell>(cols));
    style st;
    int r = 0, c = 0;
    for (size_t i = 0; i < in.size() && r < rows;) {
        unsigned char b = in[i];
        if (b == '\n') {
            ++r;
            c = 0;
            ++i;
        } else if (b == 0x1b && i + 1 < in.size() && in[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> params;
            int value = -1;
            while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';')) {
                if (in[j] == ';') {
                    params.push_back(value < 0 ? 0 : value);
                    value = -1;
                } else {
                    value = (value < 0 ? 0 : value * 10) + (in[j] - '0');
                    if (value > 100000) value = 100000;
                }
                ++j;
            }
            if (value >= 0) params.push_back(value);
            if (j < in.size() && in[j] == 'm') apply_sgr(params, st);
            i = j + 1;
        } else if (b < 0x20) {
            ++i;
        } else {
            size_t len = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
            if (i + len > in.size()) len = in.size() - i;
            if (c < cols) grid[r][c] = {in.substr(i, len), st};
            ++c;
            i += len;
        }
    }
    return grid;
}

// The light box-drawing characters as the arms they draw from the cell's
// centre (1 left, 2 right, 4 up, 8 down), or 0 for any other character.
unsigned box_arms(const std::string& ch) {
    if (ch.size() != 3 || static_cast<unsigned char>(ch[0]) != 0xe2) return 0;
    unsigned cp = ((ch[0] & 0x0fu) << 12) | ((ch[1] & 0x3fu) << 6) | (ch[2] & 0x3fu);
    switch (cp) {
    case 0x2500: return 1 | 2;
    case 0x2502: return 4 | 8;
    case 0x250c: return 2 | 8;
    case 0x2510: return 1 | 8;
    case 0x2514: return 2 | 4;
    case 0x2518: return 1 | 4;
    case 0x251c: return 2 | 4 | 8;
    case 0x2524: return 1 | 4 | 8;
    case 0x252c: return 1 | 2 | 8;
    case 0x2534: return 1 | 2 | 4;
    case 0x253c: return 1 | 2 | 4 | 8;
    }
    return 0;
}

// Draws box-drawing arms across the whole cell, so that frames join up.
void draw_box_arms(cairo_t* cr, unsigned arms, double x, double y, double w, double h) {
    double cx = x + w / 2, cy = y + h / 2;
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    if (arms & 1) cairo_move_to(cr, x, cy), cairo_line_to(cr, cx, cy);
    if (arms & 2) cairo_move_to(cr, cx, cy), cairo_line_to(cr, x + w, cy);
    if (arms & 4) cairo_move_to(cr, cx, y), cairo_line_to(cr, cx, cy);
    if (arms & 8) cairo_move_to(cr, cx, cy), cairo_line_to(cr, cx, y + h);
    cairo_stroke(cr);
}

bool read_file(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(
            stderr, "usage: capture_to_png CAPTURE OUTPUT.png COLS ROWS [CURSOR_ROW CURSOR_COL]\n");
        return 2;
    }
    int cols = std::atoi(argv[3]), rows = std::atoi(argv[4]);
    if (cols < 1 || cols > 500 || rows < 1 || rows > 200) {
        std::fprintf(stderr, "capture_to_png: COLS must lie in 1..500 and ROWS in 1..200\n");
        return 2;
    }
    int cursor_row = argc == 7 ? std::atoi(argv[5]) : -1;
    int cursor_col = argc == 7 ? std::atoi(argv[6]) : -1;
    std::string capture;
    if (!read_file(argv[1], capture)) {
        std::perror(argv[1]);
        return 1;
    }
    auto grid = parse(capture, cols, rows);

    constexpr double font_size = 15.0;
    constexpr int pad = 10;
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* pc = cairo_create(probe);
    cairo_select_font_face(pc, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(pc, font_size);
    cairo_font_extents_t fe;
    cairo_font_extents(pc, &fe);
    cairo_destroy(pc);
    cairo_surface_destroy(probe);
    const double cw = fe.max_x_advance, ch = fe.height;

    int width = static_cast<int>(cols * cw + 2 * pad + 0.5);
    int height = static_cast<int>(rows * ch + 2 * pad + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, default_bg.r, default_bg.g, default_bg.b);
    cairo_paint(cr);
    cairo_set_font_size(cr, font_size);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const cell& k = grid[r][c];
            rgb fg = resolve(k.st.fg, k.st.bold, default_fg);
            rgb bg = resolve(k.st.bg, false, default_bg);
            if (k.st.reverse) std::swap(fg, bg);
            bool cursor = r == cursor_row && c == cursor_col;
            if (cursor) std::swap(fg, bg);
            double x = pad + c * cw, y = pad + r * ch;
            // Backgrounds overlap by a fraction of a pixel so that no seams show.
            cairo_rectangle(cr, x, y, cw + 0.5, ch + 0.5);
            cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
            cairo_fill(cr);
            if (k.ch == " ") continue;
            if (unsigned arms = box_arms(k.ch)) {
                cairo_set_source_rgb(cr, fg.r, fg.g, fg.b);
                draw_box_arms(cr, arms, x, y, cw, ch);
                continue;
            }
            cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                                   k.st.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_source_rgb(cr, fg.r, fg.g, fg.b);
            cairo_move_to(cr, x, y + fe.ascent);
            cairo_show_text(cr, k.ch.c_str());
        }
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "capture_to_png: %s: %s\n", argv[2], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
