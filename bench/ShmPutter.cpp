// The floor for the stage's CPU cost: the least a program pays to show a
// given number of changed pixels a second on X11. It puts rectangles of one
// size from shared memory to a transparent (32-bit, unmanaged) window at a
// steady rate, copying each rectangle's pixels in before it is put and never
// reusing a buffer the server has not finished reading, as the stage does.
// Nothing else: no toolkit, no painting library. Run by hand (bench/stage-cpu
// runs it beside the demo, at the demo's own rate):
//   ShmPutter PUTS_PER_SECOND PIXELS_PER_SECOND [SECONDS [WIDTH HEIGHT]]
// SECONDS defaults to 40, the window to the whole screen.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Buffer {
    uint32_t* pixels = nullptr;
    uint32_t segment = 0;
    bool busy = false;
};

xcb_visualid_t argbVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
    }
    return 0;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void sleepUntil(double when) {
    timespec t{};
    t.tv_sec = time_t(when);
    t.tv_nsec = long((when - double(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// A round, soft-edged blob on transparency, premultiplied: the prepared
// pixels every put copies from, as the stage draws prepared sprites.
std::vector<uint32_t> sprite(int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy) / radius;
            const int a = d >= 1 ? 0 : d < 0.8 ? 255 : int(255 * (1 - d) / 0.2);
            const int shade = (x * 255 / w) & 0xff;
            pixels[size_t(y) * size_t(w) + size_t(x)] =
                uint32_t(a) << 24 | uint32_t(a * 240 / 255) << 16 | uint32_t(a * shade / 255) << 8 |
                uint32_t(a * 170 / 255);
        }
    }
    return pixels;
}

// Copies the sprite to (x0, y0), its columns turned by `phase` so that every
// put carries pixels that really changed.
void draw(uint32_t* pixels, int stride, int x0, int y0, const std::vector<uint32_t>& from, int w,
          int h, int phase) {
    const int turn = phase % w;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + size_t(y0 + y) * size_t(stride) + x0;
        const uint32_t* src = from.data() + size_t(y) * size_t(w);
        std::memcpy(row, src + turn, size_t(w - turn) * 4);
        std::memcpy(row + (w - turn), src, size_t(turn) * 4);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s PUTS_PER_SECOND PIXELS_PER_SECOND [SECONDS [WIDTH HEIGHT]]\n",
                     argv[0]);
        return 2;
    }
    const double rate = std::atof(argv[1]);
    const double pixelRate = std::atof(argv[2]);
    const double seconds = argc > 3 ? std::atof(argv[3]) : 40;
    if (rate <= 0 || pixelRate <= 0) {
        std::fprintf(stderr, "nothing to put\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_visualid_t visual = argbVisual(screen);
    if (!shm || !shm->present || !visual) {
        std::fprintf(stderr, "the X server has no shared memory or no 32-bit visual\n");
        return 1;
    }
    const int width = argc > 5 ? std::atoi(argv[4]) : screen->width_in_pixels;
    const int height = argc > 5 ? std::atoi(argv[5]) : screen->height_in_pixels;

    // Each put covers the same area: a square, or a band where the window is narrower.
    const double area = pixelRate / rate;
    const int side = std::max(1, int(std::lround(std::sqrt(area))));
    const int w = std::min(side, width);
    const int h = std::clamp(int(std::lround(area / w)), 1, height);

    const std::vector<uint32_t> prepared = sprite(w, h);

    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0, 0, 1, XCB_EVENT_MASK_EXPOSURE, colormap};
    xcb_create_window(c, 32, window, screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    Buffer buffers[2];
    const size_t bytes = size_t(width) * size_t(height) * 4;
    for (Buffer& b : buffers) {
        const int fd = memfd_create("shm-putter", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) return 1;
        void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) return 1;
        b.pixels = static_cast<uint32_t*>(data);
        b.segment = xcb_generate_id(c);
        xcb_shm_attach_fd(c, b.segment, fd, 0);
    }
    xcb_map_window(c, window);
    xcb_flush(c);

    const uint8_t completion = shm->first_event + XCB_SHM_COMPLETION;
    auto handle = [&](xcb_generic_event_t* e) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(e);
            std::fprintf(stderr, "X error %d of request %d.%d\n", error->error_code,
                         error->major_code, error->minor_code);
            std::exit(1);
        }
        if (type == completion) {
            const auto* done = reinterpret_cast<xcb_shm_completion_event_t*>(e);
            for (Buffer& b : buffers)
                if (b.segment == done->shmseg) b.busy = false;
        }
        std::free(e);
    };

    // The path wanders over the window like a character does.
    const double start = now();
    long puts = 0;
    for (double next = start; next - start < seconds; next = start + double(++puts) / rate) {
        sleepUntil(next);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) handle(e);
        Buffer* b = buffers[0].busy ? &buffers[1] : &buffers[0];
        while (b->busy) {
            xcb_generic_event_t* e = xcb_wait_for_event(c);
            if (!e) return 1;
            handle(e);
        }
        const double t = next - start;
        const int x = int((width - w) * (0.5 + 0.5 * std::sin(t * 0.9)));
        const int y = int((height - h) * (0.5 + 0.5 * std::sin(t * 0.6 + 1)));
        draw(b->pixels, width, x, y, prepared, w, h, int(puts));
        xcb_shm_put_image(c, window, gc, uint16_t(width), uint16_t(height), int16_t(x), int16_t(y),
                          uint16_t(w), uint16_t(h), int16_t(x), int16_t(y), 32,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 1, b->segment, 0);
        xcb_flush(c);
        b->busy = true;
        if (xcb_connection_has_error(c)) return 1;
    }
    xcb_disconnect(c);
    return 0;
}
