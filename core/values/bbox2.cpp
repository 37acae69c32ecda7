/*
 * Orders the corners of a box and clips it to limits, one axis at a time.
 */
#include "core/values/bbox2.h"

#include <utility>

BBox2C BBox2C::normalize() const {
  BBox2C b(*this);
  if (b.min.x > b.max.x) std::swap(b.min.x, b.max.x);
  if (b.min.y > b.max.y) std::swap(b.min.y, b.max.y);
  return b;
}

BBox2C BBox2C::trim(const BBox2C& limits) const {
  BBox2C b = normalize();
  const BBox2C& l = limits;
  // Written as a negated test so that a NaN maximum collapses here too; 5..7 against limits 0..4
  // ends as 4..4.
  if (!(b.max.x >= l.min.x)) b.min.x = b.max.x = l.min.x;
  if (!(b.max.y >= l.min.y)) b.min.y = b.max.y = l.min.y;
  if (b.min.x > l.max.x) b.min.x = b.max.x = l.max.x;
  if (b.min.y > l.max.y) b.min.y = b.max.y = l.max.y;
  if (b.min.x < l.min.x) b.min.x = l.min.x;
  if (b.min.y < l.min.y) b.min.y = l.min.y;
  if (b.max.x > l.max.x) b.max.x = l.max.x;
  if (b.max.y > l.max.y) b.max.y = l.max.y;
  return b;
}
