#pragma once
// The bound on the memory that decoded pictures hold together. Every kept
// pixel buffer holds a charge on the budget for as long as it lives; a picture
// whose buffer does not fit in what is left is refused. The player holds one
// document at a time, so this bounds the pictures of a document.
//
// Ownership: one budget for the process (process()); a charge gives its bytes
// back to the budget it came from when it is destroyed.

#include <atomic>
#include <cstddef>

class PictureMemoryBudgetC;

// Bytes taken from a budget; empty when nothing was taken. Move-only.
class PictureMemoryChargeC {
 public:
  PictureMemoryChargeC() = default;
  PictureMemoryChargeC(PictureMemoryChargeC&& other) noexcept;
  PictureMemoryChargeC& operator=(PictureMemoryChargeC&& other) noexcept;
  PictureMemoryChargeC(const PictureMemoryChargeC&) = delete;
  PictureMemoryChargeC& operator=(const PictureMemoryChargeC&) = delete;
  ~PictureMemoryChargeC();

  bool is_held() const { return m_budget != nullptr; }
  size_t get_bytes() const { return m_bytes; }

 private:
  friend class PictureMemoryBudgetC;
  PictureMemoryChargeC(PictureMemoryBudgetC* budget, size_t bytes) : m_budget(budget), m_bytes(bytes) {}
  void give_back();

  PictureMemoryBudgetC* m_budget = nullptr;
  size_t m_bytes = 0;
};

class PictureMemoryBudgetC {
 public:
  // Bytes of decoded pictures held at once by default.
  static constexpr size_t DEFAULT_LIMIT = size_t{1} << 30;

  explicit PictureMemoryBudgetC(size_t limit = DEFAULT_LIMIT) : m_limit(limit) {}
  PictureMemoryBudgetC(const PictureMemoryBudgetC&) = delete;
  PictureMemoryBudgetC& operator=(const PictureMemoryBudgetC&) = delete;

  // The budget of every picture of the process.
  static PictureMemoryBudgetC& process();

  // True when that many more bytes would fit now.
  bool has_room(size_t bytes) const;
  // Takes the bytes, or answers an empty charge when they do not fit.
  PictureMemoryChargeC take(size_t bytes);

  size_t get_in_use() const { return m_in_use.load(); }
  size_t get_limit() const { return m_limit.load(); }
  // Changes the limit (tests); charges already held stay. Answers the old one.
  size_t set_limit(size_t limit) { return m_limit.exchange(limit); }

 private:
  friend class PictureMemoryChargeC;
  void give_back(size_t bytes) { m_in_use.fetch_sub(bytes); }

  std::atomic<size_t> m_limit;
  std::atomic<size_t> m_in_use{0};
};
