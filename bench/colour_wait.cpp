// Times how soon a colour appears in a window: runs a command (the trigger
// that starts a flood), then looks at the window's pixels every 10 ms until
// at least N pixels of the colour show, and prints the seconds from the
// trigger to that picture. The benchmarks end their floods with a line in
// pure red, so that this is the moment the last line is on screen.
//   usage: colour_wait WINDOW RRGGBB MIN_PIXELS LIMIT_S -- COMMAND...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Pixels of `rgb` in the window's picture now; -1 when it cannot be read.
long count_colour(Display* dpy, Window win, unsigned long rgb) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, win, &a)) return -1;
    XImage* img = XGetImage(dpy, win, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return -1;
    long n = 0;
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x)
            if ((XGetPixel(img, x, y) & 0xffffff) == rgb) ++n;
    XDestroyImage(img);
    return n;
}

int run(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fprintf(stderr, "usage: colour_wait WINDOW RRGGBB MIN_PIXELS LIMIT_S -- COMMAND...\n");
        return 2;
    }
    Window win = std::strtoul(argv[1], nullptr, 0);
    unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
    long min_pixels = std::strtol(argv[3], nullptr, 10);
    double limit = std::strtod(argv[4], nullptr);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "colour_wait: no display\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    if (run(argv + 6) != 0) {
        std::fprintf(stderr, "colour_wait: the command failed\n");
        return 2;
    }
    for (;;) {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (count_colour(dpy, win, rgb) >= min_pixels) {
            std::printf("%.3f\n", s);
            return 0;
        }
        if (s > limit) {
            std::fprintf(stderr, "colour_wait: not shown within %.0f s\n", limit);
            return 1;
        }
        timespec ts{0, 10'000'000};
        nanosleep(&ts, nullptr);
    }
}
