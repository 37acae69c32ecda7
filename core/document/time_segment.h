#pragma once
// When a layer or an effect is shown: a start offset and a sorted list of
// keys whose times are relative to the start; the keys, taken in pairs, open
// and close visible intervals. Keys are owned unless the segment is an undo copy.

#include <cstdint>
#include <vector>

#include "core/document/editable.h"

class KeyC;

class TimeSegmentC : public EditableC {
 public:
  TimeSegmentC() = default;
  explicit TimeSegmentC(EditableC* source) : EditableC(source) {}

  // An empty segment: start 0, no keys.
  TimeSegmentC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Takes the start and duplicates of the source's keys.
  void copy(const EditableC* source) override;
  // Takes the start and shares the source's keys.
  void restore(EditableC* source) override;
  // Chunk 0x1000 (start), then one 0x2000 per key.
  int save(ChunkWriterC* writer) override;
  // Reads the chunks of the enclosing chunk up to its end; keys are sorted
  // at the end.
  int load(ChunkReaderC* reader) override;

  virtual std::int32_t get_start() const { return m_start; }
  // Moves every interval; key times are unchanged.
  virtual void set_start(std::int32_t start) { m_start = start; }
  virtual int get_key_count() const;
  // Key i; null when i is out of range.
  virtual KeyC* get_key(int i) const;
  // Takes key i out; an undo record receives it (kind 1), otherwise it is
  // released. Out of range: nothing.
  virtual void remove_key(int i);
  // Key i's time plus the start (0 when out of range).
  virtual std::int32_t get_key_time(int i) const;
  virtual void set_key_time(int i, std::int32_t absolute_time);
  // The first key whose time is the absolute time minus the start, or null.
  virtual KeyC* find_key(std::int32_t absolute_time) const;
  // A new key at the absolute time, sorted in.
  virtual KeyC* add_key(std::int32_t absolute_time);
  // Sorts by ascending time; keys of equal time keep their order.
  virtual void sort_keys();
  // True inside [key 2i, key 2i+1) for some i, in times relative to the start.
  virtual bool is_visible(std::int32_t absolute_time) const;

 protected:
  ~TimeSegmentC() override;

 private:
  void release_keys();

  std::int32_t m_start = 0;
  std::vector<KeyC*> m_keys;
};
