#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Object;
class Stream;

// The link IDs one object's Load read, taken back in the same order by its Link.
// The first few are kept in place, so most records allocate nothing for them.
class StreamLink {
 public:
  explicit StreamLink(Object* object, std::size_t index = 0)
      : m_object(object), m_index(static_cast<uint32_t>(index)) {}

  Object* GetObject() const { return m_object; }
  // Position of the object among those the stream read.
  std::size_t GetIndex() const { return m_index; }
  void AddPending(uint32_t link_id) {
    if (m_count < INLINE_COUNT) {
      m_inline[m_count] = link_id;
    } else {
      if (!m_spilled) m_spilled = std::make_unique<std::vector<uint32_t>>();
      m_spilled->push_back(link_id);
    }
    ++m_count;
  }
  // The next pending link ID; 0 once all have been taken.
  uint32_t TakeNext() { return m_cursor < m_count ? GetPending(m_cursor++) : 0u; }
  std::size_t GetPendingCount() const { return m_count; }
  // The pending link ID at an index (0 past the end), whatever the cursor.
  uint32_t GetPending(std::size_t index) const {
    if (index >= m_count) return 0u;
    return index < INLINE_COUNT ? m_inline[index] : (*m_spilled)[index - INLINE_COUNT];
  }

 private:
  friend class Stream;

  static constexpr uint32_t INLINE_COUNT = 4;

  // Records take several bytes each of a stream shorter than 2 GiB, so
  // positions and counts fit 32 bits.
  Object* m_object;
  std::unique_ptr<std::vector<uint32_t>> m_spilled;
  uint32_t m_index;
  uint32_t m_cursor = 0;
  uint32_t m_count = 0;
  uint32_t m_inline[INLINE_COUNT] = {};
  // The stream's reference-depth walk: objects on the longest chain from here, and
  // whether the walk has not reached this link, is below it or is done with it.
  int32_t m_height = 0;
  uint8_t m_walk = 0;
};
