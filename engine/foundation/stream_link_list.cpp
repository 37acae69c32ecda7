#include "engine/foundation/stream_link_list.h"

StreamLink& StreamLinkList::Add(Object* object) {
  if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
    // Reserved up front and never grown past it: the links already handed out stay put.
    const std::size_t capacity = m_blocks.empty() ? FIRST_BLOCK : 2 * m_blocks.back().capacity();
    m_blocks.emplace_back();
    m_blocks.back().reserve(capacity);
  }
  StreamLink& link = m_blocks.back().emplace_back(object, m_count);
  ++m_count;
  return link;
}

void StreamLinkList::Clear() {
  std::vector<std::vector<StreamLink>>().swap(m_blocks);
  m_count = 0;
}
