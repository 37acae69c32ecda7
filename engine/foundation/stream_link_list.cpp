#include "engine/foundation/stream_link_list.h"

StreamLink& StreamLinkList::Add(Object* object) {
  if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
    // Reserved up front and never grown past it: the links already handed out stay put.
    const std::size_t capacity = m_blocks.size() < GROWING_BLOCKS ? FIRST_BLOCK << m_blocks.size() : LAST_BLOCK;
    m_blocks.emplace_back();
    m_blocks.back().reserve(capacity);
  }
  StreamLink& link = m_blocks.back().emplace_back(object, m_count);
  ++m_count;
  return link;
}

StreamLinkList::Place StreamLinkList::Locate(std::size_t index) {
  if (index >= IN_GROWING_BLOCKS) {
    const std::size_t past = index - IN_GROWING_BLOCKS;
    return Place{GROWING_BLOCKS + past / LAST_BLOCK, past % LAST_BLOCK};
  }
  // Growing block k starts at FIRST_BLOCK * (2^k - 1).
  std::size_t block = 0;
  std::size_t start = 0;
  while (index >= start + (FIRST_BLOCK << block)) start += FIRST_BLOCK << block++;
  return Place{block, index - start};
}

void StreamLinkList::Clear() {
  std::vector<std::vector<StreamLink>>().swap(m_blocks);
  m_count = 0;
}
