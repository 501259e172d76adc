// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdiSurfaces.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdiBitmaps.h"

namespace gdi {

using namespace detail;

namespace {

// One half of a two-way link: selected names the bitmap here, and that bitmap's selectedIn names
// this context. SelectObject, deselect and DeleteDC have to keep both sides in step, because
// deferred deletion and the one-context rule are decided from selectedIn alone.
struct Context {
  HBITMAP selected = 0;
};

// The stand-in for the operating system's handle tables. One numbering for both kinds, so that a
// bitmap handle passed as a context (or the reverse) is simply unknown.
struct Tables {
  std::unordered_map<int32_t, Context> contexts;
  std::unordered_map<int32_t, Bitmap> bitmaps;
  // Counted up before use, so the first handle is 1 and 0 stays free to mean "none". Deleting an
  // object doesn't give its number back, so an old handle is unknown instead of naming a newer
  // object.
  int32_t lastHandle = 0;
  int createdDCs = 0;
};

// Built on the first call, so code that runs during static initialisation can already create
// handles.
Tables& tables() {
  static Tables t;
  return t;
}

int32_t newHandle() {
  return ++tables().lastHandle;
}

// The pointer stays good while other bitmaps are added, since an unordered_map doesn't move its
// elements when it rehashes. It dies when this bitmap is erased, so look the handle up again after
// anything that may delete it.
Bitmap* findBitmap(HGDIOBJ handle) {
  auto& map = tables().bitmaps;
  auto it = map.find(handle);
  return it == map.end() ? nullptr : &it->second;
}

Context* findContext(HDC handle) {
  auto& map = tables().contexts;
  auto it = map.find(handle);
  return it == map.end() ? nullptr : &it->second;
}

// The caller checks the range. For x = 10 this reads byte 1 of the row and shifts it by 2, as the
// leftmost pixel is the lowest bit.
bool whiteAt(const MonoSurface& mono, int x, int y) {
  return (mono.bits[static_cast<size_t>(y) * mono.stride + static_cast<size_t>(x / 8)] >> (x % 8)) &
         1u;
}

Surface widen(const MonoSurface& mono) {
  Surface surface;
  surface.width = mono.width;
  surface.height = mono.height;
  surface.pixels.resize(static_cast<size_t>(mono.width) * static_cast<size_t>(mono.height));
  for (int y = 0; y < mono.height; ++y)
    for (int x = 0; x < mono.width; ++x)
      surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(mono.width) +
                     static_cast<size_t>(x)] = whiteAt(mono, x, y) ? kWhite : kBlack;
  return surface;
}

Surface widen(const CroppedSurface& cropped) {
  Surface surface;
  surface.width = cropped.width;
  surface.height = cropped.height;
  // The box holds nothing of the ground around it, so the whole picture starts black and the rows
  // of the box are then copied to their place in it.
  surface.pixels.assign(static_cast<size_t>(cropped.width) * static_cast<size_t>(cropped.height),
                        kBlack);
  for (int y = 0; y < cropped.box.height; ++y)
    std::copy_n(
        cropped.box.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cropped.box.width),
        cropped.box.width,
        surface.pixels.data() +
            static_cast<size_t>(cropped.top + y) * static_cast<size_t>(cropped.width) +
            static_cast<size_t>(cropped.left));
  return surface;
}

// Releases the bitmap from its context; a bitmap whose deletion was put off goes now.
void deselect(HBITMAP handle) {
  Bitmap* bitmap = findBitmap(handle);
  // Handle 0, a context that had nothing selected, ends here too.
  if (!bitmap) return;
  bitmap->selectedIn = 0;
  // The link is cut first; the erase then destroys the entry, so bitmap must not be used after
  // this line.
  if (bitmap->deleteLater) tables().bitmaps.erase(handle);
}

}  // namespace

namespace detail {

bool validSize(int width, int height) {
  // Both sides are bounded as well as the area: 8192 x 8192 is exactly kMaxPixels and passes,
  // while 40000 x 1 fails on its side. The product is taken in 64 bits so that it can't overflow
  // int.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t{width} * height <= kMaxPixels;
}

HBITMAP addBitmap(Bitmap&& bitmap) {
  const HBITMAP handle = newHandle();
  tables().bitmaps.emplace(handle, std::move(bitmap));
  return handle;
}

HBITMAP addBitmap(Surface&& surface) {
  Bitmap bitmap;
  bitmap.full = std::make_shared<Surface>(std::move(surface));
  return addBitmap(std::move(bitmap));
}

Bitmap* selectedBitmap(HDC hdc) {
  if (hdc == 0) return nullptr;
  Context* context = findContext(hdc);
  if (!context || context->selected == 0) return nullptr;
  return findBitmap(context->selected);
}

// Compares whole words, top byte included, so it relies on pixels already being opaque.
bool blackAndWhite(const Surface& surface) {
  return std::all_of(surface.pixels.begin(), surface.pixels.end(),
                     [](uint32_t p) { return p == kBlack || p == kWhite; });
}

// Call it only when blackAndWhite holds: any other colour would silently become black. Starting
// from all zeros also leaves the unused bits at the end of each row 0, so equal pictures compare
// equal in MonoSurface's operator==, which looks at those bits too.
MonoSurface narrow(const Surface& surface) {
  MonoSurface mono = MonoSurface::Filled(surface.width, surface.height, false);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x)
      if (surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) +
                         static_cast<size_t>(x)] == kWhite)
        mono.bits[static_cast<size_t>(y) * mono.stride + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(1u << (x % 8));
  return mono;
}

std::optional<Box> blackBorders(const Surface& surface) {
  // Starts as an inside-out rectangle, so the first row with a pixel that isn't black sets all
  // four edges, and right stays -1 if there is no such row.
  int left = surface.width, right = -1, top = surface.height, bottom = -1;
  for (int y = 0; y < surface.height; ++y) {
    const uint32_t* row =
        surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
    int first = 0, last = surface.width - 1;
    while (first < surface.width && row[first] == kBlack) ++first;
    // A wholly black row must be skipped before the scan from the right, which has no bound of its
    // own and stops only because row[first] isn't black.
    if (first == surface.width) continue;
    while (row[last] == kBlack) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  // An entirely black picture has no rectangle to hold.
  if (right < 0) return std::nullopt;
  // Whole columns of eight: a masked draw then meets the rectangle's edges at a byte of a one-bit
  // mask, where its row loops go eight pixels at a time.
  left -= left % 8;
  // Rounds up to the last column of a group of eight, but not past the picture. In a picture 20
  // wide, columns 5 to 10 become 0 to 15; columns 5 to 17 become 0 to 19, since 23 is cut to 19.
  right = std::min(surface.width - 1, right + 7 - right % 8);
  const Box box{left, top, right - left + 1, bottom - top + 1};
  // Gives up when the rectangle covers more than three quarters of the picture; exactly three
  // quarters is still cropped. The widened rectangle is what counts, in 64 bits.
  if (int64_t{box.width} * box.height * 4 > int64_t{surface.width} * surface.height * 3)
    return std::nullopt;
  return box;
}

// The box must lie inside the surface, as blackBorders makes it; nothing is clipped here.
CroppedSurface crop(const Surface& surface, const Box& box) {
  CroppedSurface cropped;
  cropped.width = surface.width;
  cropped.height = surface.height;
  cropped.left = box.left;
  cropped.top = box.top;
  cropped.box.width = box.width;
  cropped.box.height = box.height;
  cropped.box.pixels.reserve(static_cast<size_t>(box.width) * static_cast<size_t>(box.height));
  for (int y = box.top; y < box.top + box.height; ++y) {
    const uint32_t* row = surface.pixels.data() +
                          static_cast<size_t>(y) * static_cast<size_t>(surface.width) +
                          static_cast<size_t>(box.left);
    cropped.box.pixels.insert(cropped.box.pixels.end(), row, row + box.width);
  }
  return cropped;
}

// The bitmap's pixels as a 32-bit surface that no other bitmap sees.
Surface& ownSurface(Bitmap& bitmap) {
  // Each branch builds the 32-bit copy before dropping the lean form it reads from. Afterwards
  // only full is set, which matters because viewOf looks at mono and cropped first and would
  // otherwise go on showing the old pixels.
  if (bitmap.mono) {
    bitmap.full = std::make_shared<Surface>(widen(*bitmap.mono));
    bitmap.mono.reset();
  } else if (bitmap.cropped) {
    bitmap.full = std::make_shared<Surface>(widen(*bitmap.cropped));
    bitmap.cropped.reset();
  } else if (bitmap.full.use_count() > 1) {
    // Only owning bitmaps count in use_count, not the loader's weak reference. A sole owner is
    // therefore written in place, and LoadImage compares pixels before it shares a surface again.
    bitmap.full = std::make_shared<Surface>(*bitmap.full);
  }
  return *bitmap.full;
}

}  // namespace detail

HDC CreateCompatibleDC(HDC /*hdc*/) {
  const HDC handle = newHandle();
  tables().contexts.emplace(handle, Context{});
  ++tables().createdDCs;
  return handle;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Context* context = findContext(hdc);
  Bitmap* bitmap = findBitmap(object);
  // A bitmap waiting for deletion is refused even by the context that still holds it.
  if (!context || !bitmap || bitmap->deleteLater) return 0;
  // Must come before the selectedIn test, which would turn down a bitmap already selected here.
  if (context->selected == object) return object;
  // A bitmap lives in one context at a time.
  if (bitmap->selectedIn != 0) return 0;
  const HBITMAP previous = context->selected;
  context->selected = object;
  bitmap->selectedIn = hdc;
  // Comes last, as it may free the previous bitmap if its deletion was put off; the handle
  // returned is then already unknown.
  deselect(previous);
  return previous;
}

int DeleteObject(HGDIOBJ object) {
  Bitmap* bitmap = findBitmap(object);
  // A second deletion of the same bitmap fails, as does a context's handle, which isn't in the
  // bitmap table.
  if (!bitmap || bitmap->deleteLater) return 0;
  // The picture stays usable through its context until that context lets go of it.
  if (bitmap->selectedIn != 0)
    bitmap->deleteLater = true;
  else
    tables().bitmaps.erase(object);
  return 1;
}

int DeleteDC(HDC hdc) {
  Context* context = findContext(hdc);
  if (!context) return 0;
  // Copied out first, because erasing the context destroys the field it is read from.
  const HBITMAP selected = context->selected;
  tables().contexts.erase(hdc);
  deselect(selected);
  return 1;
}

HBITMAP CreateBitmap(int width, int height, uint32_t colour) {
  if (!validSize(width, height)) return 0;
  // The top byte of colour has no effect: 0x00FFFFFF and 0xFFFFFFFF both give kWhite and so the
  // one-bit form.
  const uint32_t pixel = kOpaque | colour;
  if (pixel == kBlack || pixel == kWhite) {
    // Black or white: one bit a pixel until something draws into it.
    Bitmap bitmap;
    bitmap.mono =
        std::make_shared<const MonoSurface>(MonoSurface::Filled(width, height, pixel == kWhite));
    return addBitmap(std::move(bitmap));
  }
  Surface surface;
  surface.width = width;
  surface.height = height;
  surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaque | colour);
  return addBitmap(std::move(surface));
}

HBITMAP CreateDoubledBitmap(HDC src) {
  const Bitmap* from = selectedBitmap(src);
  if (!from) return 0;
  const PixelsView view = viewOf(*from);
  const int width = 2 * view.width, height = 2 * view.height;
  if (!validSize(width, height)) return 0;
  if (view.mono) {
    // Each bit of a source byte's half becomes two bits of a byte.
    constexpr auto kSpread = [] {
      std::array<uint8_t, 16> spread{};
      for (unsigned n = 0; n < 16; ++n)
        for (unsigned k = 0; k < 4; ++k)
          if ((n >> k) & 1u) spread[n] = static_cast<uint8_t>(spread[n] | (3u << (2 * k)));
      return spread;
    }();
    MonoSurface mono = MonoSurface::Filled(width, height, false);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = view.mono->bits.data() + static_cast<size_t>(y / 2) * view.mono->stride;
      uint8_t* out = mono.bits.data() + static_cast<size_t>(y) * mono.stride;
      // Each source byte feeds two output bytes, its low half first because the leftmost pixel is
      // the lowest bit. Output byte 3 thus comes from the high half of source byte 1.
      for (size_t j = 0; j < mono.stride; ++j)
        out[j] = kSpread[(in[j / 2] >> (4 * (j % 2))) & 0xFu];
    }
    Bitmap bitmap;
    bitmap.mono = std::make_shared<const MonoSurface>(std::move(mono));
    return addBitmap(std::move(bitmap));
  }
  const auto doubled = [](const Surface& picture) {
    Surface surface;
    surface.width = 2 * picture.width;
    surface.height = 2 * picture.height;
    surface.pixels.resize(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y) {
      const uint32_t* in =
          picture.pixels.data() + static_cast<size_t>(y / 2) * static_cast<size_t>(picture.width);
      uint32_t* out =
          surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
      for (int x = 0; x < surface.width; ++x) out[x] = in[x / 2];
    }
    return surface;
  };
  if (view.cropped) {
    // Only the box is doubled, and its offset with it; the black ground is merely a larger size. A
    // left edge on a multiple of eight stays on one.
    CroppedSurface cropped;
    cropped.width = width;
    cropped.height = height;
    cropped.left = 2 * view.cropped->left;
    cropped.top = 2 * view.cropped->top;
    cropped.box = doubled(view.cropped->box);
    Bitmap bitmap;
    bitmap.cropped = std::make_shared<const CroppedSurface>(std::move(cropped));
    return addBitmap(std::move(bitmap));
  }
  return addBitmap(doubled(*view.full));
}

HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels) {
  // The caller must supply width * height readable words in row order without padding. They are
  // copied, so the array may go afterwards.
  if (!pixels || !validSize(width, height)) return 0;
  Surface surface;
  surface.width = width;
  surface.height = height;
  surface.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint32_t& p : surface.pixels) p |= kOpaque;
  return addBitmap(std::move(surface));
}

Surface* SurfaceOf(HDC hdc) {
  Bitmap* bitmap = selectedBitmap(hdc);
  return bitmap ? &ownSurface(*bitmap) : nullptr;
}

SurfaceView ViewOf(HDC hdc) {
  return SurfaceView(selectedBitmap(hdc));
}

int SurfaceView::width() const {
  return mBitmap ? viewOf(*mBitmap).width : 0;
}

int SurfaceView::height() const {
  return mBitmap ? viewOf(*mBitmap).height : 0;
}

uint32_t SurfaceView::pixel(int x, int y) const {
  if (!mBitmap) return 0;
  const PixelsView view = viewOf(*mBitmap);
  // Outside the picture the result is 0, which differs from a black pixel, kBlack, by its top
  // byte.
  if (x < 0 || y < 0 || x >= view.width || y >= view.height) return 0;
  if (view.mono) return whiteAt(*view.mono, x, y) ? kWhite : kBlack;
  if (const CroppedSurface* c = view.cropped) {
    // Inside the picture but outside the box lies the black ground, which isn't stored.
    const int bx = x - c->left, by = y - c->top;
    if (bx < 0 || by < 0 || bx >= c->box.width || by >= c->box.height) return kBlack;
    return c->box.pixels[static_cast<size_t>(by) * static_cast<size_t>(c->box.width) +
                         static_cast<size_t>(bx)];
  }
  return view.full
      ->pixels[static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x)];
}

bool SurfaceSize(HDC hdc, int* width, int* height) {
  const SurfaceView view = ViewOf(hdc);
  // On failure width and height are left as they were.
  if (!view.valid()) return false;
  *width = view.width();
  *height = view.height();
  return true;
}

int LiveDCs() {
  return static_cast<int>(tables().contexts.size());
}
int LiveBitmaps() {
  // Includes bitmaps whose deletion is put off while a context holds them.
  return static_cast<int>(tables().bitmaps.size());
}
int CreatedDCs() {
  return tables().createdDCs;
}

size_t HeldPixelBytes() {
  std::unordered_set<const void*> counted;
  size_t bytes = 0;
  for (const auto& [handle, bitmap] : tables().bitmaps) {
    const PixelsView view = viewOf(bitmap);
    // Bitmaps that share pixels point to the same object, so its address tells whether it was
    // counted before.
    const void* pixels = view.mono      ? static_cast<const void*>(view.mono)
                         : view.cropped ? static_cast<const void*>(view.cropped)
                                        : static_cast<const void*>(view.full);
    if (!counted.insert(pixels).second) continue;
    // Counts pixel data alone, in the form held: a 10 x 10 mask takes 2 bytes a row, 20 in all,
    // against 400 in 32-bit form. For a cropped picture only the box counts.
    bytes += view.mono      ? view.mono->bits.size()
             : view.cropped ? view.cropped->box.pixels.size() * sizeof(uint32_t)
                            : view.full->pixels.size() * sizeof(uint32_t);
  }
  return bytes;
}

}  // namespace gdi
