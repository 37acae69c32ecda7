#pragma once

#include <cstdint>
#include <unordered_set>

// Hands out 32-bit object IDs. An ID once read from a stream is reserved and
// never handed out afterwards. IDs are positive; 0 is never used.
class ObjectIdAllocator {
 public:
  static int32_t Allocate();
  static void Reserve(int32_t id);
  static bool IsReserved(int32_t id);

 private:
  static ObjectIdAllocator& Instance();

  int32_t m_next = 1;
  std::unordered_set<int32_t> m_reserved;
};
