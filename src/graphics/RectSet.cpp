// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/RectSet.h"

#include <limits>

namespace {

int64_t Area(const QRect& rect) {
  return rect.isEmpty() ? 0 : int64_t{rect.width()} * rect.height();
}

}  // namespace

void RectSet::add(const QRect& rect) {
  if (rect.isEmpty()) return;
  for (int i = 0; i < mCount; ++i)
    if (mRects[static_cast<size_t>(i)].contains(rect)) return;
  // Rectangles the new one covers go.
  int kept = 0;
  for (int i = 0; i < mCount; ++i)
    if (!rect.contains(mRects[static_cast<size_t>(i)]))
      mRects[static_cast<size_t>(kept++)] = mRects[static_cast<size_t>(i)];
  mCount = kept;
  if (mCount == kCapacity) {
    int first = 0, second = 0;
    cheapestPair(&first, &second);
    join(first, second);
  }
  mRects[static_cast<size_t>(mCount++)] = rect;
}

void RectSet::add(const RectSet& other) {
  for (const QRect& rect : other) add(rect);
}

void RectSet::coalesce(int most, int64_t overhead) {
  while (mCount > 1) {
    int first = 0, second = 0;
    const int64_t waste = cheapestPair(&first, &second);
    if (mCount <= most && waste >= overhead) return;
    join(first, second);
  }
}

int64_t RectSet::cheapestPair(int* first, int* second) const {
  int64_t best = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < mCount; ++i) {
    for (int j = i + 1; j < mCount; ++j) {
      const QRect& a = mRects[static_cast<size_t>(i)];
      const QRect& b = mRects[static_cast<size_t>(j)];
      const int64_t waste = Area(a.united(b)) - Area(a) - Area(b) + Area(a.intersected(b));
      if (waste < best) {
        best = waste;
        *first = i;
        *second = j;
      }
    }
  }
  return best;
}

void RectSet::join(int first, int second) {
  mRects[static_cast<size_t>(first)] =
      mRects[static_cast<size_t>(first)].united(mRects[static_cast<size_t>(second)]);
  mRects[static_cast<size_t>(second)] = mRects[static_cast<size_t>(mCount - 1)];
  --mCount;
}
