#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/stream_link_list.h"

class StreamLink;

// Link ID to the StreamLink of the record that defined it, for one load. Of two
// records with one link ID the first read wins; ID 0 is never entered.
//
// Streams written here number their records 1, 2, 3... in read order. While the
// IDs keep to such a run (any first ID, each next one more, one per record read)
// they are found by subtraction in the load's link list and nothing is stored per
// record. Any other stream falls back to entries gathered while the records are
// read and sorted once after the last one. Either way no record costs more than
// an append however long the stream is.
class StreamAddressMap {
 public:
  explicit StreamAddressMap(StreamLinkList& links) : m_links(links) {}
  StreamAddressMap(const StreamAddressMap&) = delete;
  StreamAddressMap& operator=(const StreamAddressMap&) = delete;

  // Enters one link of the list; false for ID 0.
  bool Add(uint32_t link_id, StreamLink& link);
  // Sorts by link ID and drops the later duplicates; Find and ForEach need it.
  void Seal();
  // The link of a link ID, or null (also before Seal).
  StreamLink* Find(uint32_t link_id) const;
  // Runs visit on every entered link in ascending order of link ID, once sealed.
  template <class Visit>
  void ForEach(Visit visit) {
    if (!m_sealed) return;
    if (m_in_run) {
      m_links.ForEach(visit, m_run_count);
      return;
    }
    for (const Entry& entry : m_entries) visit(*entry.link);
  }
  std::size_t GetCount() const { return m_in_run ? m_run_count : m_entries.size(); }
  void Clear();

 private:
  struct Entry {
    uint32_t link_id;
    // Position among the entries added: the first of equal IDs wins.
    uint32_t order;
    StreamLink* link;
  };
  // Turns the run so far into entries, for a stream that has left it.
  void LeaveRun();

  StreamLinkList& m_links;
  // The run: the first m_run_count links of the list, with IDs from m_run_first.
  bool m_in_run = true;
  uint32_t m_run_first = 0;
  std::size_t m_run_count = 0;
  std::vector<Entry> m_entries;
  bool m_sealed = false;
  // Set when the sealed entries' IDs run without gaps from the first one.
  bool m_dense = false;
};
