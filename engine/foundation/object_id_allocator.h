#pragma once

#include <cstdint>

// Hands out positive 32-bit object IDs, counting upwards; 0 is never used. An ID
// read from a stream is not handed out afterwards: the count moves past it, so no
// memory is kept per ID and nothing outlives the load. IDs above RESERVE_CEILING
// do not move the count (a stream could otherwise push it round to 1); the
// allocator reaches them only after about a billion objects.
class ObjectIdAllocator {
 public:
  static constexpr int32_t RESERVE_CEILING = int32_t{1} << 30;

  static int32_t Allocate();
  static void Reserve(int32_t id);
  // True when the ID is not handed out (any more): 0, negative, or already passed.
  static bool IsReserved(int32_t id);

 private:
  static ObjectIdAllocator& Instance();

  int32_t m_next = 1;
};
