#include "engine/foundation/stream_address_map.h"

#include <algorithm>

namespace {

bool ByIdThenOrder(const StreamAddressMap::Entry& a, const StreamAddressMap::Entry& b) {
  return a.link_id != b.link_id ? a.link_id < b.link_id : a.order < b.order;
}

}  // namespace

bool StreamAddressMap::Add(uint32_t link_id, StreamLink* link) {
  if (link_id == 0) return false;
  m_entries.push_back(Entry{link_id, static_cast<uint32_t>(m_entries.size()), link});
  m_sealed = false;
  return true;
}

void StreamAddressMap::Seal() {
  if (m_sealed) return;
  // Streams written here number their records in order: usually sorted already.
  if (!std::is_sorted(m_entries.begin(), m_entries.end(), ByIdThenOrder)) {
    std::sort(m_entries.begin(), m_entries.end(), ByIdThenOrder);
  }
  const auto last = std::unique(m_entries.begin(), m_entries.end(),
                                [](const Entry& a, const Entry& b) { return a.link_id == b.link_id; });
  m_entries.erase(last, m_entries.end());
  m_dense = m_entries.empty() ||
            m_entries.back().link_id - m_entries.front().link_id == static_cast<uint32_t>(m_entries.size() - 1);
  m_sealed = true;
}

const StreamAddressMap::Entry* StreamAddressMap::Find(uint32_t link_id) const {
  if (!m_sealed || m_entries.empty() || link_id == 0) return nullptr;
  const uint32_t first = m_entries.front().link_id;
  if (m_dense) {
    if (link_id < first || link_id - first >= m_entries.size()) return nullptr;
    return &m_entries[link_id - first];
  }
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), link_id,
                                   [](const Entry& e, uint32_t id) { return e.link_id < id; });
  return it != m_entries.end() && it->link_id == link_id ? &*it : nullptr;
}

void StreamAddressMap::Clear() {
  m_entries.clear();
  m_sealed = false;
  m_dense = false;
}
