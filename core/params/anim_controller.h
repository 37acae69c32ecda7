#pragma once
// The keys of one animated parameter and their evaluation: Kochanek-Bartels
// splines as cubic Hermite segments with ease in and out, straight lines or
// held steps; before the first and after the last key the curve holds,
// repeats or loops. File controllers hold file keys and give the file in force.
//
// Keys are owned (released with the controller) unless the controller is an
// undo copy. A numeric controller (kinds 0 to 5) holds only spline keys and a
// file controller (kind 6) only file keys: loading drops keys of the other
// class, and evaluation passes over any key that is not of its class.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/editable.h"
#include "core/params/key_edit_counter.h"
#include "core/params/key_table.h"

class KeyC;
class FileHandleC;
class SplineKeyC;
class FileKeyC;
class ColorC;
class Vector2C;
class Vector3C;

class AnimControllerC : public EditableC {
 public:
  // Kinds.
  static constexpr int KIND_NONE = 0;
  static constexpr int KIND_INT = 1;
  static constexpr int KIND_FLOAT = 2;
  static constexpr int KIND_VECTOR2 = 3;
  static constexpr int KIND_VECTOR3 = 4;
  static constexpr int KIND_COLOR = 5;
  static constexpr int KIND_FILE = 6;
  // Range types before the first and after the last key; any other value holds.
  static constexpr int ORT_HOLD = 1;
  static constexpr int ORT_REPEAT = 2;
  static constexpr int ORT_LOOP = 3;
  // The evaluation buffers of the get_ operations hold this many floats.
  static constexpr int MAX_VALUE_COUNT = 4;

  AnimControllerC() = default;
  explicit AnimControllerC(EditableC* source) : EditableC(source) {}

  // A controller of that kind with no keys, both range types 1.
  static AnimControllerC* create(int kind);
  // A blank controller (kind 0).
  AnimControllerC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual int get_key_count() const;
  // Null when i is negative or not below the count.
  virtual KeyC* get_key(int i) const;
  // Takes key i out; an undo object receives it (kind 1), otherwise it is
  // released. Out of range: nothing. The spline is not recomputed.
  virtual void remove_key(int i);
  // The first key whose time equals the time, or null.
  virtual KeyC* find_key(int32_t time) const;
  // A new key at that time holding the curve's value there; sorted in and
  // the spline recomputed.
  virtual KeyC* add_key(int32_t time);
  virtual void set_start_ort(int type) { m_start_ort = type; }
  virtual void set_end_ort(int type) { m_end_ort = type; }
  virtual int get_start_ort() const { return m_start_ort; }
  virtual int get_end_ort() const { return m_end_ort; }
  // Sorts by ascending time; keys of equal time keep their order.
  virtual void sort_keys();
  // Computes the tangents of the spline keys.
  virtual void prepare();
  // The file and file time in force at the time (file controllers).
  virtual void get_file_value(FileHandleC** file, int32_t* file_time, int32_t time) const;
  virtual void get_color(ColorC& out, int32_t time) const;
  virtual void get_vector3(Vector3C& out, int32_t time) const;
  virtual void get_vector2(Vector2C& out, int32_t time) const;
  virtual void get_float(float& out, int32_t time) const;
  // Value 0 truncated toward zero (saturating at the int range, NaN gives 0).
  virtual void get_int(int32_t& out, int32_t time) const;
  // Writes value count floats (at most MAX_VALUE_COUNT).
  virtual void evaluate(float* values, int32_t time) const;
  virtual int32_t get_start_time() const;
  virtual int32_t get_end_time() const;
  virtual int get_kind() const { return m_kind; }
  // Kinds 0 to 6 also set the value count; other kinds leave it.
  virtual void set_kind(int kind);
  virtual int get_value_count() const { return m_value_count; }

  // Value count a kind needs (0 for unknown kinds).
  static int value_count_of_kind(int kind);

 protected:
  ~AnimControllerC() override;

 private:
  void release_keys();
  // Wraps or clamps the time into the range of first to last key time;
  // answers the key index to take as it stands (first or last), or -1 when
  // time lies inside and *time holds the (possibly wrapped) time.
  int range_key(std::int64_t first, std::int64_t last, int32_t* time) const;
  // Index of the first key whose time is greater than time, searched among
  // the key objects.
  int upper_key(int32_t time) const;
  // Takes the keys into m_table (after the keys were sorted or changed here)
  // and has their later edits counted.
  void refresh_table();
  // Whether m_table holds the keys as they stand.
  bool table_current() const;
  void evaluate_keys(float* values, int32_t time) const;
  void evaluate_table(float* values, int32_t time) const;
  void compute_tangents();
  void tcb(int k, int p, int n);
  void ease_out_from_next(int i);
  void ease_in_from_previous(int i);

  std::vector<KeyC*> m_keys;
  // The keys' times and segments as last sorted or changed here, read by
  // evaluation while no key was edited since (m_key_edits at m_table_edits);
  // otherwise evaluation reads the key objects. Undo copies keep no table.
  static constexpr std::size_t TABLE_MIN_KEYS = 32;
  KeyTableC m_table;
  std::shared_ptr<KeyEditCounterC> m_key_edits;
  std::uint64_t m_table_edits = 0;
  bool m_table_ready = false;
  int m_start_ort = ORT_HOLD;
  int m_end_ort = ORT_HOLD;
  int m_value_count = 0;
  int m_kind = KIND_NONE;
};
