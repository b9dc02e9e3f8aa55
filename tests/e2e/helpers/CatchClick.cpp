// Waits for a small zinvo window over a point, photographs the 300 × 200 px
// around the point once the heart shows there (250 ms at most) and clicks it,
// all from one running process: under load, starting a screenshot tool and a
// click tool after the window came can take longer than the window is meant
// to wait for its click.
//
//   zinvo-catch-click X Y SHOT.ppm [SECONDS]
//
// Exits 0 after the click, 1 when no such window came in time (default 30 s).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool isZinvo(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool match = hint.res_name && std::strcmp(hint.res_name, "zinvo") == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

// A viewable zinvo window narrower than 200 px over the point, among the
// root's children and their children (a window manager's frames).
bool smallWindowOver(Display* display, Window parent, int x, int y, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        int gx = 0, gy = 0;
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &gx, &gy, &child);
        if (a.width < 200 && gx <= x && x < gx + a.width && gy <= y && y < gy + a.height &&
            isZinvo(display, children[i])) {
            found = true;
        } else if (depth > 0) {
            found = smallWindowOver(display, children[i], x, y, depth - 1);
        }
    }
    if (children) XFree(children);
    return found;
}

int shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Whether a pixel is of the hearts' pinks and reds, as the test counts them.
bool pinkish(unsigned char r, unsigned char g, unsigned char b) {
    return r > 0.75 * 255 && g < 0.5 * 255 && b > 0.2 * 255 && b < 0.7 * 255;
}

// The screen's part of 300 × 200 px around the point (clipped to the screen);
// `pink` counts its pinkish pixels.
bool savePpm(Display* display, int px, int py, const char* path, int& pink) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    XWindowAttributes a{};
    const int left = std::max(0, px - 150), top = std::max(0, py - 100);
    a.width = std::min(300, screen.width - left);
    a.height = std::min(200, screen.height - top);
    if (a.width <= 0 || a.height <= 0) return false;
    XImage* image = XGetImage(display, root, left, top, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<unsigned char> rgb(size_t(a.width) * size_t(a.height) * 3);
    const int rs = shift(image->red_mask), gs = shift(image->green_mask),
              bs = shift(image->blue_mask);
    size_t n = 0;
    pink = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Read 32-bit pixels directly: XGetPixel for every pixel of a
            // whole screen costs more time than the click may wait.
            const unsigned long p = image->bits_per_pixel == 32
                                        ? *reinterpret_cast<const unsigned*>(
                                              image->data + y * image->bytes_per_line + x * 4)
                                        : XGetPixel(image, x, y);
            rgb[n++] = (unsigned char)((p & image->red_mask) >> rs);
            rgb[n++] = (unsigned char)((p & image->green_mask) >> gs);
            rgb[n++] = (unsigned char)((p & image->blue_mask) >> bs);
            if (pinkish(rgb[n - 3], rgb[n - 2], rgb[n - 1])) ++pink;
        }
    }
    XDestroyImage(image);
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", a.width, a.height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

// Pinkish pixels beside the pointer that show the heart, as the test asks.
constexpr int kHeartShown = 800;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s X Y SHOT.ppm [SECONDS]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const double seconds = argc > 4 ? std::atof(argv[4]) : 30;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!smallWindowOver(display, DefaultRootWindow(display), x, y, 1)) {
        if (Clock::now() > deadline) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto seen = Clock::now();
    // The heart is drawn in another window, and the compositor shows it on
    // its own time: on a busy machine the catcher can be up a few frames
    // before the heart is on screen. Photographed again until it is, for a
    // fraction of the time the catcher waits.
    int pink = 0;
    do {
        if (!savePpm(display, x, y, argv[3], pink)) return 2;
    } while (pink <= kHeartShown && Clock::now() - seen < std::chrono::milliseconds(250));
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - seen).count();
    std::printf("clicked %.0f ms after the window came\n", ms);
    XCloseDisplay(display);
    return 0;
}
