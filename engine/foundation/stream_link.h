#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

// The link IDs one object's Load read, taken back in the same order by its Link.
class StreamLink {
 public:
  explicit StreamLink(Object* object) : m_object(object) {}

  Object* GetObject() const { return m_object; }
  void AddPending(uint32_t link_id) { m_pending.push_back(link_id); }
  // The next pending link ID; 0 once all have been taken.
  uint32_t TakeNext() { return m_cursor < m_pending.size() ? m_pending[m_cursor++] : 0u; }
  std::size_t GetPendingCount() const { return m_pending.size(); }
  // The pending link ID at an index (0 past the end), whatever the cursor.
  uint32_t GetPending(std::size_t index) const { return index < m_pending.size() ? m_pending[index] : 0u; }

 private:
  Object* m_object;
  std::size_t m_cursor = 0;
  std::vector<uint32_t> m_pending;
};
