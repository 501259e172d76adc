// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/RectSet.h"

#include <algorithm>
#include <limits>

namespace {

int64_t Area(const QRect& rect) {
  return rect.isEmpty() ? 0 : int64_t{rect.width()} * rect.height();
}

// The pixels that joining two non-empty rectangles adds beyond what the two cover. Plain
// arithmetic on the edges: it runs for many pairs a frame when many sprites fly.
int64_t JoinWaste(const QRect& a, const QRect& b) {
  const int left = std::min(a.left(), b.left()), right = std::max(a.right(), b.right());
  const int top = std::min(a.top(), b.top()), bottom = std::max(a.bottom(), b.bottom());
  const int overlapWidth = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
  const int overlapHeight = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
  const int64_t overlap =
      overlapWidth > 0 && overlapHeight > 0 ? int64_t{overlapWidth} * overlapHeight : 0;
  return int64_t{right - left + 1} * (bottom - top + 1) - Area(a) - Area(b) + overlap;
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
  if (mCount < 2) return;
  // Each pair's waste is worked out once; a join only changes the pairs of the joined rectangle
  // and moves the last one's to the place it takes. The pair chosen is the one cheapestPair
  // chooses: the first of the least waste, in the same order.
  std::array<std::array<int64_t, kCapacity>, kCapacity> waste;
  for (size_t i = 0; i < static_cast<size_t>(mCount); ++i)
    for (size_t j = i + 1; j < static_cast<size_t>(mCount); ++j)
      waste[i][j] = waste[j][i] = JoinWaste(mRects[i], mRects[j]);
  while (mCount > 1) {
    const auto count = static_cast<size_t>(mCount);
    size_t first = 0, second = 1;
    for (size_t i = 0; i < count; ++i)
      for (size_t j = i + 1; j < count; ++j)
        if (waste[i][j] < waste[first][second]) {
          first = i;
          second = j;
        }
    if (mCount <= most && waste[first][second] >= overhead) return;
    join(static_cast<int>(first), static_cast<int>(second));
    const size_t last = count - 1;  // now at `second`, unless it was `second`
    if (second != last)
      for (size_t k = 0; k < last; ++k)
        if (k != second) waste[second][k] = waste[k][second] = waste[last][k];
    for (size_t k = 0; k < last; ++k)
      if (k != first) waste[first][k] = waste[k][first] = JoinWaste(mRects[first], mRects[k]);
  }
}

int64_t RectSet::cheapestPair(int* first, int* second) const {
  int64_t best = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < mCount; ++i) {
    for (int j = i + 1; j < mCount; ++j) {
      const int64_t waste =
          JoinWaste(mRects[static_cast<size_t>(i)], mRects[static_cast<size_t>(j)]);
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
