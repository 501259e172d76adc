// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A short list of rectangles of the play field, in its own pixels: the places a frame has drawn
// into or changed. Held in place, so that a frame allocates nothing.

#include <QRect>
#include <array>
#include <cstdint>

class RectSet {
 public:
  static constexpr int kCapacity = 32;

  // Adds a rectangle; an empty one changes nothing. When the list is full, its two rectangles that
  // waste the least when joined become one, so the set always covers every rectangle added.
  void add(const QRect& rect);
  void add(const RectSet& other);
  void clear() { mCount = 0; }
  bool empty() const { return mCount == 0; }

  // Joins rectangles until at most `most` are left, and further while joining two wastes less
  // than `overhead` pixels (the cost of one more rectangle, counted in pixels).
  void coalesce(int most, int64_t overhead);

  const QRect* begin() const { return mRects.data(); }
  const QRect* end() const { return mRects.data() + mCount; }
  int size() const { return mCount; }

 private:
  // The pair whose bounding rectangle adds the fewest pixels beyond what the two cover.
  int64_t cheapestPair(int* first, int* second) const;
  void join(int first, int second);

  std::array<QRect, kCapacity> mRects{};
  int mCount = 0;
};
