#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/stream_link.h"

class Object;

// The StreamLinks of one load, in read order. They live in a few blocks of their
// own that double in size, apart from the objects being read, so the passes over
// them after the read walk dense memory; a link never moves once added.
class StreamLinkList {
 public:
  StreamLinkList() = default;
  StreamLinkList(const StreamLinkList&) = delete;
  StreamLinkList& operator=(const StreamLinkList&) = delete;

  // A link for the next object read; its index is its position in the list.
  StreamLink& Add(Object* object);
  std::size_t GetCount() const { return m_count; }
  // Runs visit on every link in read order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const std::vector<StreamLink>& block : m_blocks) {
      for (const StreamLink& link : block) visit(link);
    }
  }
  // Frees every link and block.
  void Clear();

 private:
  static constexpr std::size_t FIRST_BLOCK = 64;

  std::vector<std::vector<StreamLink>> m_blocks;
  std::size_t m_count = 0;
};
