// SPDX-License-Identifier: GPL-3.0-or-later
// A reference of bench_window: the least a program can do to show what the game shows in play,
// written straight to the X server. A 600 x 400 window (twice that at --scale 2) whose picture
// lives in one MIT-SHM image; N masked 140 x 148 sprites fly over a fixed background at the birds'
// speeds and bounce at the birds' bounds. Every 20 ms, each sprite's old place is restored from the
// background, each sprite is drawn at its new place (AND with its mask, OR with its picture), and
// only what changed is sent: one XShmPutImage per sprite for the rectangle around its old and new
// places, followed by one XSync.
//
//   minimal_x_client [--sprites N] [--scale 1|2]
//
// It runs until it is killed; it ends with 1 when it cannot open the display or has no MIT-SHM.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFieldWidth = 600;
constexpr int kFieldHeight = 400;
constexpr int kSpriteWidth = 140;
constexpr int kSpriteHeight = 148;
constexpr long kIntervalNs = 20'000'000;
// The birds' bounds for the picture's corner, and the range of their speeds per tick.
constexpr int kLeft = -50, kRight = 510, kTop = -10, kBottom = 310;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

Rect Clip(Rect r, int width, int height) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

struct Sprite {
  double x, y, dx, dy;
  Rect drawn;  // where it was drawn last, in the picture's pixels
};

}  // namespace

int main(int argc, char** argv) {
  int sprites = 3, scale = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--sprites") sprites = std::atoi(argv[i + 1]);
    if (option == "--scale") scale = std::atoi(argv[i + 1]) == 2 ? 2 : 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "no display, or no MIT-SHM on it\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const int width = kFieldWidth * scale, height = kFieldHeight * scale;
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0);
  XStoreName(display, window, "Minimal client");
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);

  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
      ZPixmap, nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image || image->bits_per_pixel != 32) {
    std::fprintf(stderr, "wants a screen of 32 bits a pixel\n");
    return 1;
  }
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line * height), IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides have detached
  auto* picture = reinterpret_cast<uint32_t*>(image->data);
  const int stride = image->bytes_per_line / 4;

  // The background: gradients, like the bare window's picture.
  std::vector<uint32_t> background(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      background[static_cast<size_t>(y * width + x)] =
          (static_cast<uint32_t>((x * 7) & 0xFF) << 16) |
          (static_cast<uint32_t>((y * 5) & 0xFF) << 8) | static_cast<uint32_t>((x + 2 * y) & 0xFF);
  for (int y = 0; y < height; ++y)
    std::memcpy(picture + y * stride, &background[static_cast<size_t>(y * width)],
                static_cast<size_t>(width) * 4);

  // One sprite picture and its mask: an ellipse, white outside the shape in the mask and black
  // inside, the picture black outside.
  const int sw = kSpriteWidth * scale, sh = kSpriteHeight * scale;
  std::vector<uint32_t> sprite(static_cast<size_t>(sw * sh)), mask(sprite.size());
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const double u = (x - sw / 2.0) / (sw / 2.2), v = (y - sh / 2.0) / (sh / 2.6);
      const bool inside = u * u + v * v < 1;
      const size_t at = static_cast<size_t>(y * sw + x);
      mask[at] = inside ? 0 : 0xFFFFFFFFu;
      sprite[at] = inside ? 0x00402010u + static_cast<uint32_t>((x * 3) & 0x7F) : 0;
    }

  std::vector<Sprite> flying;
  for (int i = 0; i < sprites; ++i) {
    const double r = (i + 0.5) / std::max(sprites, 1);
    flying.push_back({kLeft + r * (kRight - kLeft), kTop + (1 - r) * (kBottom - kTop),
                      (i % 2 ? -1 : 1) * (7 + 2.8 * r), (i % 3 ? 1 : -1) * (2 + 0.8 * r), Rect{}});
  }

  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  XGCValues values{};
  const GC gc = XCreateGC(display, window, 0, &values);
  XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
  XSync(display, False);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  std::vector<Rect> sent;
  for (;;) {
    next.tv_nsec += kIntervalNs;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    sent.clear();
    // Restore every old place first, then draw every sprite, as a frame of the game does.
    for (Sprite& s : flying) {
      const Rect r = s.drawn;
      for (int y = r.y; y < r.y + r.height; ++y)
        std::memcpy(picture + y * stride + r.x, &background[static_cast<size_t>(y * width + r.x)],
                    static_cast<size_t>(r.width) * 4);
    }
    for (Sprite& s : flying) {
      s.x += s.dx;
      s.y += s.dy;
      if (s.x < kLeft || s.x > kRight) s.dx = -s.dx;
      if (s.y < kTop || s.y > kBottom) s.dy = -s.dy;
      const int left = static_cast<int>(s.x) * scale, top = static_cast<int>(s.y) * scale;
      const Rect r = Clip({left, top, sw, sh}, width, height);
      for (int y = r.y; y < r.y + r.height; ++y) {
        uint32_t* line = picture + y * stride;
        const size_t from = static_cast<size_t>((y - top) * sw + (r.x - left));
        for (int x = 0; x < r.width; ++x)
          line[r.x + x] = (line[r.x + x] & mask[from + static_cast<size_t>(x)]) |
                          sprite[from + static_cast<size_t>(x)];
      }
      // What changed for this sprite: its old and its new place, as one rectangle.
      const Rect& o = s.drawn;
      if (o.width > 0 && r.width > 0) {
        const int x0 = std::min(o.x, r.x), y0 = std::min(o.y, r.y);
        sent.push_back({x0, y0, std::max(o.x + o.width, r.x + r.width) - x0,
                        std::max(o.y + o.height, r.y + r.height) - y0});
      } else if (o.width > 0 || r.width > 0) {
        sent.push_back(o.width > 0 ? o : r);
      }
      s.drawn = r;
    }
    for (const Rect& r : sent)
      XShmPutImage(display, window, gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                   static_cast<unsigned>(r.height), False);
    XSync(display, False);
  }
}
