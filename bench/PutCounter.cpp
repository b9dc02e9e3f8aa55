// Counts the pixels a program puts on X11, so that a yardstick can put as
// much: preloaded into it, it tallies every image put request (from shared
// memory or not) and the pixels it covers into the file named by PUT_COUNTS, as
// three 64-bit counts (puts, pixels, puts that ask for a completion event),
// kept mapped so that a put costs no system call and the file can be read
// while the program runs. Used by bench/stage-cpu:
//   PUT_COUNTS=FILE LD_PRELOAD=build/bench/libPutCounter.so PROGRAM...
#include <xcb/shm.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

struct Counts {
    std::atomic<uint64_t> puts;
    std::atomic<uint64_t> pixels;
    std::atomic<uint64_t> completions;
};

Counts* counts() {
    static Counts* mapped = []() -> Counts* {
        const char* path = std::getenv("PUT_COUNTS");
        if (!path) return nullptr;
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return nullptr;
        void* data = MAP_FAILED;
        if (ftruncate(fd, sizeof(Counts)) == 0)
            data = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return data == MAP_FAILED ? nullptr : static_cast<Counts*>(data);
    }();
    return mapped;
}

void tally(uint16_t w, uint16_t h, uint8_t sendEvent) {
    if (Counts* c = counts()) {
        c->puts.fetch_add(1, std::memory_order_relaxed);
        c->pixels.fetch_add(uint64_t(w) * h, std::memory_order_relaxed);
        if (sendEvent) c->completions.fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t* data) {
    static const auto real = next<decltype(&xcb_put_image)>("xcb_put_image");
    tally(width, height, 0);
    return real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len,
                data);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height,
                                    int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, xcb_shm_seg_t shmseg, uint32_t offset) {
    static const auto real = next<decltype(&xcb_shm_put_image)>("xcb_shm_put_image");
    tally(src_width, src_height, send_event);
    return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

xcb_void_cookie_t xcb_shm_put_image_checked(xcb_connection_t* c, xcb_drawable_t drawable,
                                            xcb_gcontext_t gc, uint16_t total_width,
                                            uint16_t total_height, uint16_t src_x, uint16_t src_y,
                                            uint16_t src_width, uint16_t src_height, int16_t dst_x,
                                            int16_t dst_y, uint8_t depth, uint8_t format,
                                            uint8_t send_event, xcb_shm_seg_t shmseg,
                                            uint32_t offset) {
    static const auto real =
        next<decltype(&xcb_shm_put_image_checked)>("xcb_shm_put_image_checked");
    tally(src_width, src_height, send_event);
    return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}
}
