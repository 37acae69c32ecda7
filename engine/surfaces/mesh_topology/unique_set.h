#pragma once

#include <algorithm>
#include <vector>

// A small array of distinct elements in insertion order, searched linearly.
// The capacity grows by a fixed step when the array is full.
template <class E>
class UniqueSet {
 public:
  static constexpr int INITIAL_CAPACITY = 8;
  static constexpr int GROW_STEP = 8;

  UniqueSet() { m_items.reserve(INITIAL_CAPACITY); }

  // False when an equal element is present.
  bool Insert(const E& element) {
    if (Contains(element)) return false;
    if (GetCount() == m_capacity) {
      m_capacity += GROW_STEP;
      m_items.reserve(static_cast<std::size_t>(m_capacity));
    }
    m_items.push_back(element);
    return true;
  }
  // Removes the first equal element; false when absent.
  bool Remove(const E& element) {
    const auto it = std::find(m_items.begin(), m_items.end(), element);
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
  }
  bool Contains(const E& element) const { return std::find(m_items.begin(), m_items.end(), element) != m_items.end(); }

  int GetCount() const { return static_cast<int>(m_items.size()); }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_items.empty(); }
  const E& operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
  typename std::vector<E>::const_iterator begin() const { return m_items.begin(); }
  typename std::vector<E>::const_iterator end() const { return m_items.end(); }

 private:
  int m_capacity = INITIAL_CAPACITY;
  std::vector<E> m_items;
};
