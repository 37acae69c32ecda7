#pragma once

#include <cstdint>

// Counts edits of the keys of one list. The owner of the list hands it to
// each of its keys and compares the count to tell whether copies it took of
// the keys' data still hold.
class KeyEditCounterC {
 public:
  void note() { ++m_count; }
  std::uint64_t get() const { return m_count; }

 private:
  std::uint64_t m_count = 0;
};
