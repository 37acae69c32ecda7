/*
 * Resolves link IDs in two modes. Add keeps a bare count while IDs follow list order; the first
 * record to break the pattern makes LeaveRun turn that count into entries, and Clear brings the
 * run mode back. Seal must follow the last Add, since Find answers null until then.
 */
#include "engine/foundation/stream_address_map.h"

#include <algorithm>

namespace {

// std::sort is not stable, so the order field decides between equal IDs and puts the earliest
// added first.
template <class Entry>
bool ByIdThenOrder(const Entry& a, const Entry& b) {
  return a.link_id != b.link_id ? a.link_id < b.link_id : a.order < b.order;
}

}  // namespace

bool StreamAddressMap::Add(uint32_t link_id, StreamLink& link) {
  if (link_id == 0) return false;
  m_sealed = false;
  if (m_in_run) {
    // The next link of the list, in read order, with the next ID.
    const bool extends = link.GetIndex() == m_run_count && m_run_count < m_links.GetCount() &&
                         &m_links[m_run_count] == &link &&
                         (m_run_count == 0 || link_id == m_run_first + static_cast<uint32_t>(m_run_count));
    // With first ID 5 and three links counted, the fourth needs index 3 and ID 8.
    if (extends) {
      if (m_run_count == 0) m_run_first = link_id;
      ++m_run_count;
      return true;
    }
    LeaveRun();
  }
  m_entries.push_back(Entry{link_id, static_cast<uint32_t>(m_entries.size()), &link});
  return true;
}

void StreamAddressMap::LeaveRun() {
  m_in_run = false;
  m_entries.reserve(m_run_count + 1);
  uint32_t order = 0;
  m_links.ForEach(
      [&](StreamLink& link) {
        m_entries.push_back(Entry{m_run_first + order, order, &link});
        ++order;
      },
      m_run_count);
  m_run_count = 0;
}

void StreamAddressMap::Seal() {
  if (m_sealed) return;
  m_sealed = true;
  if (m_in_run) return;
  // Nearly sorted streams are common: check before sorting.
  if (!std::is_sorted(m_entries.begin(), m_entries.end(), ByIdThenOrder<Entry>)) {
    std::sort(m_entries.begin(), m_entries.end(), ByIdThenOrder<Entry>);
  }
  // Keeps the first of equal IDs, which the sort made the one of lowest order.
  const auto last = std::unique(m_entries.begin(), m_entries.end(),
                                [](const Entry& a, const Entry& b) { return a.link_id == b.link_id; });
  m_entries.erase(last, m_entries.end());
  // IDs are distinct by now, so 5, 6, 7 gives 7 - 5 == 3 - 1 and allows direct indexing; 5, 6, 8
  // does not.
  m_dense = m_entries.empty() ||
            m_entries.back().link_id - m_entries.front().link_id == static_cast<uint32_t>(m_entries.size() - 1);
}

StreamLink* StreamAddressMap::Find(uint32_t link_id) const {
  if (!m_sealed || link_id == 0) return nullptr;
  if (m_in_run) {
    // An ID below the first wraps to a huge unsigned offset and fails the same comparison.
    const uint32_t offset = link_id - m_run_first;
    return offset < m_run_count ? &m_links[offset] : nullptr;
  }
  if (m_entries.empty()) return nullptr;
  const uint32_t first = m_entries.front().link_id;
  if (m_dense) {
    if (link_id < first || link_id - first >= m_entries.size()) return nullptr;
    return m_entries[link_id - first].link;
  }
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), link_id,
                                   [](const Entry& e, uint32_t id) { return e.link_id < id; });
  return it != m_entries.end() && it->link_id == link_id ? it->link : nullptr;
}

void StreamAddressMap::Clear() {
  m_in_run = true;
  m_run_first = 0;
  m_run_count = 0;
  std::vector<Entry>().swap(m_entries);
  m_sealed = false;
  m_dense = false;
}
