#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/editable.h"
#include "core/params/key_edit_counter.h"

class SplineKeyC;
class FileKeyC;
class UndoC;

// A time and a flag byte: the key of time segments, and the base of the
// animation keys.
class KeyC : public EditableC {
 public:
  // Flag bits.
  static constexpr int32_t FLAG_UNSTORED = 0x1;  // never written to documents
  static constexpr int32_t FLAG_LINEAR = 0x2;
  static constexpr int32_t FLAG_SMOOTH = 0x4;
  static constexpr int32_t FLAG_HOLD = 0x8;
  static constexpr int32_t FLAG_FILE = 0x10;

  KeyC() = default;
  explicit KeyC(EditableC* source) : EditableC(source) {}

  // A plain key: flags 0, time 0.
  KeyC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // Version byte 2, i32 time, flag byte without bit 0x1.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual int32_t get_time() const { return m_time; }
  virtual void set_time(int32_t time) {
    m_time = time;
    note_edit();
  }
  virtual void set_flags(int32_t flags) {
    m_flags = flags;
    note_edit();
  }
  virtual void add_flags(int32_t flags) {
    m_flags |= flags;
    note_edit();
  }
  virtual void del_flags(int32_t flags) {
    m_flags &= ~flags;
    note_edit();
  }
  virtual void toggle_flags(int32_t flags) {
    m_flags ^= flags;
    note_edit();
  }
  virtual int32_t get_flags() const { return m_flags; }

  // The key as its concrete animation class, or null.
  virtual SplineKeyC* as_spline_key() { return nullptr; }
  virtual FileKeyC* as_file_key() { return nullptr; }

  // Every later change of the key's time, flags, values, tangents or shape
  // is counted there (null: none); a file key's file, offset and scale are
  // not. Copies and undo copies of the key are not counted.
  void count_edits_in(const std::shared_ptr<KeyEditCounterC>& counter) {
    if (m_edit_counter != counter) m_edit_counter = counter;
  }

 protected:
  ~KeyC() override = default;

  // Writes and reads the time and the flag byte.
  int save_time_and_flags(ChunkWriterC* writer) const;
  int load_time_and_flags(ChunkReaderC* reader);
  // Called by every change of the key's data.
  void note_edit() {
    if (m_edit_counter) m_edit_counter->note();
  }

  int32_t m_flags = 0;
  int32_t m_time = 0;

 private:
  std::shared_ptr<KeyEditCounterC> m_edit_counter;
};

// Operations of the owners of key lists (time segments, animation controllers).
namespace key_list {
// Releases every key and empties the list.
void release_all(std::vector<KeyC*>& keys);
// Appends a duplicate of each source key.
void append_duplicates(std::vector<KeyC*>& keys, const std::vector<KeyC*>& source);
// Sorts by ascending time; keys of equal time keep their order.
void sort_by_time(std::vector<KeyC*>& keys);
// Key i, or null when i is out of range.
KeyC* at(const std::vector<KeyC*>& keys, int i);
// The first key whose time equals the time, or null.
KeyC* find(const std::vector<KeyC*>& keys, std::int32_t time);
// Takes key i out (nothing when out of range). An undo record receives it as
// removed; without one, an owner (not an undo copy) releases it.
void remove_at(std::vector<KeyC*>& keys, int i, UndoC* undo, bool owner);
}  // namespace key_list
