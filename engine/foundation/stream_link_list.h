#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/stream_link.h"

class Object;

// The StreamLinks of one load, in read order. They live in blocks of their own,
// apart from the objects being read, so the passes over them after the read walk
// dense memory. Blocks double up to a bound and then stay at it, so each is small
// enough for the allocator to recycle between loads instead of fetching fresh
// pages every time; a link never moves once added.
class StreamLinkList {
 public:
  StreamLinkList() = default;
  StreamLinkList(const StreamLinkList&) = delete;
  StreamLinkList& operator=(const StreamLinkList&) = delete;

  // A link for the next object read; its index is its position in the list.
  StreamLink& Add(Object* object);
  std::size_t GetCount() const { return m_count; }
  // The link at an index below the count.
  StreamLink& operator[](std::size_t index) {
    const Place place = Locate(index);
    return m_blocks[place.block][place.offset];
  }
  const StreamLink& operator[](std::size_t index) const {
    const Place place = Locate(index);
    return m_blocks[place.block][place.offset];
  }
  // Runs visit on the first count links (all by default) in read order.
  template <class Visit>
  void ForEach(Visit visit, std::size_t count = static_cast<std::size_t>(-1)) {
    for (std::vector<StreamLink>& block : m_blocks) {
      for (StreamLink& link : block) {
        if (count-- == 0) return;
        visit(link);
      }
    }
  }
  // Frees every link and block.
  void Clear();

 private:
  static constexpr std::size_t FIRST_BLOCK = 64;
  static constexpr std::size_t GROWING_BLOCKS = 4;
  static constexpr std::size_t LAST_BLOCK = FIRST_BLOCK << GROWING_BLOCKS;
  // Links held by the growing blocks together.
  static constexpr std::size_t IN_GROWING_BLOCKS = LAST_BLOCK - FIRST_BLOCK;

  struct Place {
    std::size_t block;
    std::size_t offset;
  };
  static Place Locate(std::size_t index);

  std::vector<std::vector<StreamLink>> m_blocks;
  std::size_t m_count = 0;
};
