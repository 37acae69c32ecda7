#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StreamLink;

// Link ID to the StreamLink of the record that defined it, for one load. Entries
// are gathered while the records are read and sorted once after the last one, so
// no record costs more than an append however long the stream is. Of two records
// with one link ID the first read wins; ID 0 is never entered.
class StreamAddressMap {
 public:
  struct Entry {
    uint32_t link_id;
    // Position of the record among those read: the first of equal IDs wins.
    uint32_t order;
    StreamLink* link;
  };

  // Gathers one entry; false for ID 0.
  bool Add(uint32_t link_id, StreamLink* link);
  // Sorts by link ID and drops the later duplicates; Find and the iteration need it.
  void Seal();
  // The entry of a link ID, or null (also before Seal).
  const Entry* Find(uint32_t link_id) const;
  void Clear();

  // In ascending order of link ID once sealed.
  std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
  std::size_t GetCount() const { return m_entries.size(); }

 private:
  std::vector<Entry> m_entries;
  bool m_sealed = false;
  // Set when the sealed IDs run without gaps from the first one: found by subtraction.
  bool m_dense = false;
};
