// Draws the application icon of ZAVDorlink: a Yagi antenna on its mast sending
// waves, over a terminal prompt, on a rounded night-blue tile.
//
//     draw_icon OUTPUT.png [SIZE]    a PNG image of SIZE x SIZE pixels
//     draw_icon OUTPUT.svg [SIZE]    a scalable SVG image, SIZE x SIZE pixels at 1:1
//
// The drawing is made in a 64 x 64 unit square and scaled to SIZE (default 64),
// so every size and the scalable image come from the same lines.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr double unit = 64.0;

struct rgb {
    double r, g, b;
};

constexpr rgb tile_top{0.13, 0.24, 0.40};
constexpr rgb tile_bottom{0.04, 0.10, 0.20};
constexpr rgb metal{0.88, 0.91, 0.95};
constexpr rgb wave{0.98, 0.66, 0.26};
constexpr rgb screen_bg{0.02, 0.05, 0.09};
constexpr rgb prompt{0.36, 0.90, 0.45};

void set(cairo_t* cr, rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The tile: a vertical gradient with a faint light edge at the top.
void draw_tile(cairo_t* cr) {
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, unit);
    cairo_pattern_add_color_stop_rgb(grad, 0, tile_top.r, tile_top.g, tile_top.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, tile_bottom.r, tile_bottom.g, tile_bottom.b);
    rounded_rect(cr, 2, 2, unit - 4, unit - 4, 11);
    cairo_set_source(cr, grad);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(grad);
    cairo_set_line_width(cr, 1.0);
    set(cr, metal, 0.25);
    cairo_stroke(cr);
}

// A Yagi seen from the side: a boom with a reflector, a driven element and
// two directors, on a mast that stands on the terminal below.
void draw_antenna(cairo_t* cr) {
    set(cr, metal);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

    cairo_set_line_width(cr, 2.6);
    cairo_move_to(cr, 20, 24);
    cairo_line_to(cr, 20, 38);
    cairo_stroke(cr);

    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, 8, 20);
    cairo_line_to(cr, 33, 20);
    cairo_stroke(cr);

    struct element {
        double x, half;
    };
    constexpr element elements[] = {{10, 9.0}, {17, 7.5}, {24, 6.5}, {31, 5.5}};
    cairo_set_line_width(cr, 2.0);
    for (const element& e : elements) {
        cairo_move_to(cr, e.x, 20 - e.half);
        cairo_line_to(cr, e.x, 20 + e.half);
        cairo_stroke(cr);
    }

    // The clamp where the boom meets the mast.
    cairo_arc(cr, 20, 22.5, 2.4, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Three waves leaving the front of the antenna, fading with distance.
void draw_waves(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.4);
    constexpr double radii[] = {6.0, 11.0, 16.0};
    double alpha = 1.0;
    for (double r : radii) {
        set(cr, wave, alpha);
        cairo_arc(cr, 37, 20, r, -M_PI / 4, M_PI / 4);
        cairo_stroke(cr);
        alpha -= 0.25;
    }
}

// A small terminal window with a prompt and a cursor block.
void draw_terminal(cairo_t* cr) {
    rounded_rect(cr, 8, 38, 48, 18, 3.5);
    set(cr, screen_bg);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.6);
    set(cr, metal, 0.85);
    cairo_stroke(cr);

    set(cr, prompt);
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 14, 42.5);
    cairo_line_to(cr, 19.5, 47);
    cairo_line_to(cr, 14, 51.5);
    cairo_stroke(cr);

    cairo_rectangle(cr, 23, 49.5, 9, 2.6);
    cairo_fill(cr);
    set(cr, prompt, 0.55);
    cairo_rectangle(cr, 35, 42.5, 4.5, 9.6);
    cairo_fill(cr);
}

// Draws the whole icon, scaled from the unit square to SIZE.
void draw_icon(cairo_surface_t* surface, int size) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / unit, size / unit);
    draw_tile(cr);
    draw_terminal(cr);
    draw_antenna(cr);
    draw_waves(cr);
    cairo_destroy(cr);
}

// Writes the icon as an SVG document; cairo writes the file when the surface
// is finished, so its status is read after that.
[[nodiscard]] cairo_status_t write_svg(const char* path, int size) {
    cairo_surface_t* surface = cairo_svg_surface_create(path, size, size);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    draw_icon(surface, size);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status;
}

[[nodiscard]] cairo_status_t write_png(const char* path, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    draw_icon(surface, size);
    cairo_status_t status = cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: draw_icon OUTPUT.png|OUTPUT.svg [SIZE]\n";
    if (argc < 2 || argc > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string_view path = argv[1];
    const bool svg = path.ends_with(".svg");
    if (!svg && !path.ends_with(".png")) {
        std::fputs(usage, stderr);
        return 2;
    }
    int size = 64;
    if (argc == 3) {
        size = std::atoi(argv[2]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "draw_icon: SIZE must lie between 16 and 1024\n");
            return 2;
        }
    }

    const cairo_status_t status = svg ? write_svg(argv[1], size) : write_png(argv[1], size);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "draw_icon: %s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
