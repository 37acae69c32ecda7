/*
 * Holds a list of timed keys and computes the value, or the file and file time, in force at a
 * given time. Changes to the list end in refresh_table, which for longer lists builds a search
 * table from the keys. Evaluation uses that table while no key has been edited since, and
 * otherwise works on the key objects with the same steps: wrap or hold the time at the ends, find
 * the segment, interpolate. Tangents must be computed before the table is built, which is the
 * order prepare keeps. File keys take no tangents and are not interpolated.
 */
#include "core/params/anim_controller.h"

#include <algorithm>
#include <cmath>

#include "core/document/chunk_io.h"
#include "core/document/undo.h"
#include "core/params/file_key.h"
#include "core/params/float_to_int.h"
#include "core/params/spline_key.h"
#include "core/values/color.h"
#include "core/values/vector2.h"
#include "core/values/vector3.h"

namespace {

constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
constexpr std::uint32_t CHUNK_SPLINE_KEY = 0x2000;
constexpr std::uint32_t CHUNK_FILE_KEY = 0x3000;
// A spline key chunk as saved, less its values: header, version, count,
// time, flags and the five shape values.
constexpr std::uint64_t SMALLEST_SPLINE_KEY_CHUNK = 12 + 1 + 1 + 4 + 1 + 5 * 4;

// Remainder of integer division truncating toward zero.
std::int64_t rem(std::int64_t value, std::int64_t divisor) {
  return value % divisor;
}

}  // namespace

int AnimControllerC::value_count_of_kind(int kind) {
  switch (kind) {
    case KIND_INT:
    case KIND_FLOAT:
      return 1;
    case KIND_VECTOR2:
      return 2;
    case KIND_VECTOR3:
      return 3;
    case KIND_COLOR:
      return 4;
    default:
      return 0;
  }
}

AnimControllerC* AnimControllerC::create(int kind) {
  AnimControllerC* controller = new AnimControllerC();
  controller->set_kind(kind);
  return controller;
}

AnimControllerC* AnimControllerC::create() {
  return new AnimControllerC();
}

EditableC* AnimControllerC::create_linked(EditableC* source) {
  return new AnimControllerC(source);
}

AnimControllerC::~AnimControllerC() {
  // Keys of a controller with an original belong to that original, as restore copies just the
  // pointers.
  if (get_original() == nullptr) release_keys();
}

void AnimControllerC::release_keys() {
  key_list::release_all(m_keys);
}

void AnimControllerC::copy(const EditableC* source) {
  const AnimControllerC* other = dynamic_cast<const AnimControllerC*>(source);
  if (other == nullptr || other == this) return;
  m_start_ort = other->m_start_ort;
  m_end_ort = other->m_end_ort;
  m_value_count = other->m_value_count;
  m_kind = other->m_kind;
  if (get_original() == nullptr) release_keys();
  m_keys.clear();
  key_list::append_duplicates(m_keys, other->m_keys);
  refresh_table();
}

void AnimControllerC::restore(EditableC* source) {
  const AnimControllerC* other = dynamic_cast<const AnimControllerC*>(source);
  if (other == nullptr || other == this) return;
  m_start_ort = other->m_start_ort;
  m_end_ort = other->m_end_ort;
  m_kind = other->m_kind;
  m_value_count = other->m_value_count;
  m_keys = other->m_keys;
  refresh_table();
}

void AnimControllerC::set_kind(int kind) {
  m_kind = kind;
  // A kind outside the known range is stored, but the previous value count stays.
  if (kind >= KIND_NONE && kind <= KIND_FILE) m_value_count = value_count_of_kind(kind);
  refresh_table();
}

int AnimControllerC::get_key_count() const {
  return static_cast<int>(m_keys.size());
}

KeyC* AnimControllerC::get_key(int i) const {
  return key_list::at(m_keys, i);
}

void AnimControllerC::remove_key(int i) {
  key_list::remove_at(m_keys, i, get_undo(), get_original() == nullptr);
  // The table is rebuilt but the neighbours' tangents are not; they keep their values until
  // prepare runs.
  refresh_table();
}

KeyC* AnimControllerC::find_key(int32_t time) const {
  return key_list::find(m_keys, time);
}

KeyC* AnimControllerC::add_key(int32_t time) {
  KeyC* key = nullptr;
  if (m_kind == KIND_FILE) {
    FileKeyC* file_key = new FileKeyC();
    // Take the file and scale of the key in force among the existing keys:
    // the first key when the time is at or before it, else the last key at
    // or before the time.
    FileKeyC* in_force = nullptr;
    if (!m_keys.empty()) {
      if (time <= m_keys.front()->get_time()) {
        in_force = m_keys.front()->as_file_key();
      } else {
        for (KeyC* existing : m_keys) {
          if (existing->get_time() > time) break;
          in_force = existing->as_file_key();
        }
      }
    }
    if (in_force != nullptr) {
      file_key->set_file(in_force->get_file());
      file_key->set_time_scale(in_force->get_time_scale());
    }
    file_key->set_time_offset(0);
    key = file_key;
  } else {
    SplineKeyC* spline_key = SplineKeyC::create(m_value_count);
    float values[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The new key starts with the curve's present value at its time, so adding it does not pull
    // the curve away there. This has to happen before the key joins the list, or its own zero
    // values would take part.
    evaluate(values, time);
    std::copy_n(values, std::min(m_value_count, spline_key->get_value_count()), spline_key->values());
    key = spline_key;
  }
  key->set_time(time);
  // Flags are set before prepare, because compute_tangents chooses its formula by FLAG_SMOOTH.
  key->set_flags(m_kind == KIND_INT ? KeyC::FLAG_HOLD : m_kind == KIND_FILE ? KeyC::FLAG_FILE : KeyC::FLAG_SMOOTH);
  m_keys.push_back(key);
  key_list::sort_by_time(m_keys);
  prepare();
  if (get_undo() != nullptr) get_undo()->add_discardable_data(key, UNDO_OBJECT_ADDED);
  return key;
}

void AnimControllerC::sort_keys() {
  key_list::sort_by_time(m_keys);
  refresh_table();
}

void AnimControllerC::refresh_table() {
  // Cleared first, so that the early return for linked copies and short lists leaves evaluation on
  // the key objects.
  m_table_ready = false;
  // A short list is searched as fast among its keys: no copy to build and keep.
  if (get_original() != nullptr || m_keys.size() < TABLE_MIN_KEYS) {
    m_table.clear();
    return;
  }
  if (!m_key_edits) m_key_edits = std::make_shared<KeyEditCounterC>();
  // The keys share one edit counter with the controller. A change made directly on a key can then
  // be noticed here without the key knowing its controller.
  for (KeyC* key : m_keys) key->count_edits_in(m_key_edits);
  m_table.build(m_keys, std::clamp(m_value_count, 0, MAX_VALUE_COUNT), m_kind != KIND_FILE);
  // Remembers the counter as it stood for this table; a different count later means the table is
  // stale.
  m_table_edits = m_key_edits->get();
  // Unsorted keys are searched among the key objects, as they stand.
  m_table_ready = m_table.ascending();
}

bool AnimControllerC::table_current() const {
  // The ready flag must be tested first: the counter pointer is still null when no table has ever
  // been built.
  return m_table_ready && m_key_edits->get() == m_table_edits;
}

int32_t AnimControllerC::get_start_time() const {
  return m_keys.empty() ? 0 : m_keys.front()->get_time();
}

int32_t AnimControllerC::get_end_time() const {
  return m_keys.empty() ? 0 : m_keys.back()->get_time();
}

// ---------------------------------------------------------------------------
// Tangents

void AnimControllerC::tcb(int k, int p, int n) {
  // Computes both tangents of key k from the value differences to its neighbours p and n, weighted
  // by tension, continuity, bias and spacing. Nothing changes if one of the three is not a spline
  // key.
  SplineKeyC* key = m_keys[k]->as_spline_key();
  SplineKeyC* prev = m_keys[p]->as_spline_key();
  SplineKeyC* next = m_keys[n]->as_spline_key();
  if (key == nullptr || prev == nullptr || next == nullptr) return;

  const std::int64_t span = std::int64_t(get_end_time()) - get_start_time();
  std::int64_t tp = prev->get_time();
  const std::int64_t tk = key->get_time();
  std::int64_t tn = next->get_time();
  if (tn <= tp) tn += span;
  if (tp >= tk) tp -= span;

  const float half = float(tn - tp) * 0.5f;
  // Keys sharing one time leave no spacing to weigh the tangents by.
  float fin = 1.0f;
  float fout = 1.0f;
  if (half != 0.0f) {
    // The weights compare each side with the average spacing. For keys at 0, 10 and 40, half is
    // 20, so fin is 0.5 and fout is 1.5.
    fin = float(tk - tp) / half;
    fout = float(tn - tk) / half;
  }
  const float c = std::fabs(key->get_continuity());
  // Continuity draws both weights toward 1: at an absolute value of 1 they become exactly 1 and
  // uneven spacing no longer counts, at 0 they stay as they are.
  fin = fin + c - c * fin;
  fout = fout + c - c * fout;

  // With tension, continuity and bias all 0, tm is 0.5 and the other four factors are 1. Evenly
  // spaced values 0, 4 and 6 then give the middle key both tangents 0.5 * 4 + 0.5 * 2 = 3.
  const float tm = 0.5f * (1.0f - key->get_tension());
  const float cm = 1.0f - key->get_continuity();
  const float cp = 2.0f - cm;
  const float bm = 1.0f - key->get_bias();
  const float bp = 2.0f - bm;

  // Keys may differ in value count, so the loop stops at the shortest of the three arrays.
  const int count = std::min({key->get_value_count(), prev->get_value_count(), next->get_value_count()});
  for (int j = 0; j < count; ++j) {
    const float din = key->values()[j] - prev->values()[j];
    const float dout = next->values()[j] - key->values()[j];
    key->in_tangent()[j] = tm * cm * bp * fin * din + tm * cp * bm * fin * dout;
    key->out_tangent()[j] = tm * cp * bp * fout * din + tm * cm * bm * fout * dout;
  }
}

// Key i's outgoing tangent, eased from key i + 1's values and incoming tangent.
void AnimControllerC::ease_out_from_next(int i) {
  SplineKeyC* key = m_keys[i]->as_spline_key();
  SplineKeyC* next = m_keys[i + 1]->as_spline_key();
  if (key == nullptr || next == nullptr) return;
  // The next key's incoming tangent is used as it stands at the call, so the order of calls in
  // compute_tangents matters. Values 0 and 10 with an incoming tangent of 6 and tension 0 give 0.5
  // * (30 - 6) = 12.
  const float factor = (1.0f - key->get_tension()) / 2.0f;
  const int count = std::min(key->get_value_count(), next->get_value_count());
  for (int j = 0; j < count; ++j) {
    key->out_tangent()[j] = factor * (3.0f * (next->values()[j] - key->values()[j]) - next->in_tangent()[j]);
  }
}

// Key i's incoming tangent, eased from key i - 1's values and outgoing tangent.
void AnimControllerC::ease_in_from_previous(int i) {
  SplineKeyC* key = m_keys[i]->as_spline_key();
  SplineKeyC* prev = m_keys[i - 1]->as_spline_key();
  if (key == nullptr || prev == nullptr) return;
  // Mirror of ease_out_from_next: it reads the previous key's outgoing tangent, which should be
  // settled before this call.
  const float factor = (1.0f - key->get_tension()) / 2.0f;
  const int count = std::min(key->get_value_count(), prev->get_value_count());
  for (int j = 0; j < count; ++j) {
    key->in_tangent()[j] = factor * (3.0f * (key->values()[j] - prev->values()[j]) - prev->out_tangent()[j]);
  }
}

void AnimControllerC::prepare() {
  // Building the table first would store the old tangents in it.
  compute_tangents();
  refresh_table();
}

void AnimControllerC::compute_tangents() {
  const int n = get_key_count();
  if (n < 2 || m_kind == KIND_FILE) return;

  // Each key is given to the undo record before its tangents are overwritten. Its former record is
  // put back at once, as the tangents are then written directly.
  if (get_undo() != nullptr) {
    for (KeyC* key : m_keys) {
      UndoC* previous = key->start_edit(get_undo());
      key->set_undo(previous);
    }
  }

  auto smooth = [this](int i) { return (m_keys[i]->get_flags() & KeyC::FLAG_SMOOTH) != 0; };

  // Two smooth keys have no inner key to take a slope from, so both tangents follow the straight
  // difference: values 2 and 7 with tension 0 give 5 and 5. This case returns before the loop
  // settings are looked at.
  if (n == 2 && smooth(0) && smooth(1)) {
    SplineKeyC* k0 = m_keys[0]->as_spline_key();
    SplineKeyC* k1 = m_keys[1]->as_spline_key();
    if (k0 == nullptr || k1 == nullptr) return;
    const int count = std::min(k0->get_value_count(), k1->get_value_count());
    for (int j = 0; j < count; ++j) {
      const float d = k1->values()[j] - k0->values()[j];
      k0->out_tangent()[j] = (1.0f - k0->get_tension()) * d;
      k1->in_tangent()[j] = (1.0f - k1->get_tension()) * d;
    }
    return;
  }

  // Inner smooth keys come first, because the easing steps below read tangents from their
  // neighbours.
  for (int i = 1; i <= n - 2; ++i) {
    if (smooth(i)) tcb(i, i - 1, i + 1);
  }
  for (int i = 0; i <= n - 2; ++i) {
    if (!smooth(i) && smooth(i + 1)) ease_out_from_next(i);
  }
  if (smooth(0)) {
    // In a loop the first and last keys meet at the seam, so the neighbours across it are key n -
    // 2 and key 1, not the other end key.
    if (m_start_ort == ORT_LOOP) {
      tcb(0, n - 2, 1);
    } else {
      ease_out_from_next(0);
    }
  }
  for (int i = 1; i <= n - 1; ++i) {
    // Runs after the outgoing tangents of key 0 and the inner smooth keys are set, since a key
    // that is not smooth takes its incoming tangent from the one before it.
    if (!smooth(i) && smooth(i - 1)) ease_in_from_previous(i);
  }
  if (smooth(n - 1)) {
    if (m_end_ort == ORT_LOOP) {
      tcb(n - 1, n - 2, 1);
    } else {
      ease_in_from_previous(n - 1);
    }
  }
}

// ---------------------------------------------------------------------------
// Evaluation

int AnimControllerC::range_key(std::int64_t first, std::int64_t last, int32_t* time) const {
  // Returns the index of the end key whose value applies, or -1 when the time falls strictly
  // between the first and last keys and a segment must be searched. A wrapped time is written back
  // through the pointer, so callers must go on with that one.
  const int n = get_key_count();
  const std::int64_t span = last - first;
  std::int64_t t = *time;
  if (t < first) {
    const bool wrap = m_start_ort == ORT_REPEAT || m_start_ort == ORT_LOOP;
    // Without wrapping the first key holds. A span of zero also stops here, as it would divide by
    // zero below.
    if (!wrap || span <= 0) return 0;
    // The remainder is zero or negative here, so it counts back from the end: with keys from 100
    // to 200, time 70 becomes 200 - 30 = 170.
    t = last + rem(t - first, span);
  } else if (t >= last) {
    const bool wrap = m_end_ort == ORT_REPEAT || m_end_ort == ORT_LOOP;
    if (!wrap || span <= 0) return n - 1;
    // Time 230 becomes 130 in the same range. Exactly 200 wraps to 100, so a repeating range shows
    // its first key at its end time.
    t = first + rem(t - first, span);
  }
  *time = static_cast<int32_t>(t);
  if (t <= first) return 0;
  if (t >= last) return n - 1;
  return -1;
}

int AnimControllerC::upper_key(int32_t time) const {
  // Finds the first key later than the time; the segment starts at the key before it. Among keys
  // of equal time the last one therefore starts the segment. The search relies on ascending times.
  const auto it = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                   [](int32_t t, const KeyC* key) { return t < key->get_time(); });
  return static_cast<int>(it - m_keys.begin());
}

void AnimControllerC::evaluate(float* values, int32_t time) const {
  const int count = std::clamp(m_value_count, 0, MAX_VALUE_COUNT);
  // Just the controller's own number of values is written, so a larger caller array keeps its
  // other entries. An empty list or a file controller leaves these zeros as the result.
  std::fill_n(values, count, 0.0f);
  if (m_keys.empty() || m_kind == KIND_FILE) return;
  if (table_current()) {
    evaluate_table(values, time);
  } else {
    evaluate_keys(values, time);
  }
}

void AnimControllerC::evaluate_table(float* values, int32_t time) const {
  const std::size_t n = m_table.size();
  if (n == 1) {
    m_table.copy_end_values(false, values);
    return;
  }
  int32_t t = time;
  const int edge = range_key(m_table.time(0), m_table.time(n - 1), &t);
  // The table copies by end, not by index: edge 0 means the first key and an edge above 0 the
  // last.
  if (edge >= 0) {
    m_table.copy_end_values(edge > 0, values);
    return;
  }
  const std::size_t i = m_table.upper_bound(t);
  if (i == 0 || i >= n) {
    m_table.copy_end_values(i > 0, values);
    return;
  }
  m_table.evaluate(i - 1, t, values);
}

void AnimControllerC::evaluate_keys(float* values, int32_t time) const {
  const int count = std::clamp(m_value_count, 0, MAX_VALUE_COUNT);
  if (m_keys.size() == 1) {
    KeyTableC::copy_key_values(m_keys.front(), count, values);
    return;
  }
  int32_t t = time;
  const int edge = range_key(m_keys.front()->get_time(), m_keys.back()->get_time(), &t);
  if (edge >= 0) {
    KeyTableC::copy_key_values(m_keys[static_cast<std::size_t>(edge)], count, values);
    return;
  }
  const int i = upper_key(t);
  // Key objects can be out of order here, as an unsorted list gets no ready table. The search may
  // then stop at either end of the list, where k0 or k1 would not exist, so an end key is used.
  if (i <= 0 || i >= get_key_count()) {
    KeyTableC::copy_key_values(m_keys[i <= 0 ? 0 : m_keys.size() - 1], count, values);
    return;
  }
  const KeyC* k0 = m_keys[static_cast<std::size_t>(i - 1)];
  const KeyC* k1 = m_keys[static_cast<std::size_t>(i)];
  KeyTableC::PartC parts[KeyTableC::MAX_VALUES];
  // This path works out the segment from the two keys on each call, where the table path uses what
  // was built beforehand.
  const KeyTableC::SegmentC segment = KeyTableC::make_segment(k0, k1, count, parts);
  KeyTableC::evaluate_segment(segment, parts, k0->get_time(), k1->get_time(), t, values);
}

void AnimControllerC::get_file_value(FileHandleC** file, int32_t* file_time, int32_t time) const {
  *file = nullptr;
  *file_time = 0;
  if (m_keys.empty()) return;
  int32_t t = time;
  int index = 0;
  // A single key is in force at all times, with no wrapping, so t stays the time asked for.
  if (m_keys.size() > 1) {
    if (table_current()) {
      const std::size_t n = m_table.size();
      index = range_key(m_table.time(0), m_table.time(n - 1), &t);
      // The key in force is the last one at or before t, hence the step back from the first later
      // key.
      if (index < 0) index = static_cast<int>(m_table.upper_bound(t)) - 1;
    } else {
      index = range_key(m_keys.front()->get_time(), m_keys.back()->get_time(), &t);
      if (index < 0) index = upper_key(t) - 1;
    }
    index = std::clamp(index, 0, get_key_count() - 1);
  }
  const FileKeyC* key = m_keys[static_cast<std::size_t>(index)]->as_file_key();
  if (key == nullptr) return;
  *file = key->get_file();
  // Uses the wrapped time, so a repeating range replays the file times too. A key at 100 with
  // offset 20 and scale 2 gives (50 + 20) * 2 = 140 at time 150.
  const float elapsed = float(std::int64_t(t) - key->get_time() + key->get_time_offset());
  *file_time = saturate_to_int(elapsed * key->get_time_scale());
}

void AnimControllerC::get_color(ColorC& out, int32_t time) const {
  // Zeroed in full because evaluate fills just the controller's value count; a one-value
  // controller read as a colour gives (x, 0, 0, 0). The other getters depend on the same start
  // values.
  float v[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  evaluate(v, time);
  out = ColorC(v[0], v[1], v[2], v[3]);
}

void AnimControllerC::get_vector3(Vector3C& out, int32_t time) const {
  float v[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  evaluate(v, time);
  out = Vector3C(v[0], v[1], v[2]);
}

void AnimControllerC::get_vector2(Vector2C& out, int32_t time) const {
  float v[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  evaluate(v, time);
  out = Vector2C(v[0], v[1]);
}

void AnimControllerC::get_float(float& out, int32_t time) const {
  float v[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  evaluate(v, time);
  out = v[0];
}

void AnimControllerC::get_int(int32_t& out, int32_t time) const {
  float v[MAX_VALUE_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  evaluate(v, time);
  // A float beyond the int range must not be cast directly, which would be undefined.
  out = saturate_to_int(v[0]);
}

// ---------------------------------------------------------------------------
// Document

int AnimControllerC::save(ChunkWriterC* writer) {
  // Settings go out ahead of the keys because load needs the kind and value count to accept and
  // create them. The four bytes are in the order load reads them.
  int r = writer->begin_chunk(CHUNK_SETTINGS, 1);
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(static_cast<std::uint8_t>(m_value_count));
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(static_cast<std::uint8_t>(m_kind));
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(static_cast<std::uint8_t>(m_start_ort));
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(static_cast<std::uint8_t>(m_end_ort));
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  for (KeyC* key : m_keys) {
    if (r != CHUNK_WRITE_OK) break;
    // The chunk follows the key's class, so that it loads as the same class.
    r = writer->begin_chunk(key->as_file_key() != nullptr ? CHUNK_FILE_KEY : CHUNK_SPLINE_KEY, 1);
    if (r == CHUNK_WRITE_OK) r = key->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int AnimControllerC::load(ChunkReaderC* reader) {
  if (m_kind != KIND_FILE) {
    // Room for as many keys as the chunk can hold at the size this system
    // writes them, bounded by the bytes actually left.
    const std::uint64_t left =
        reader->get_size() > reader->get_position() ? reader->get_size() - reader->get_position() : 0;
    // A stated chunk size larger than the remaining data cannot ask for more room than that data
    // could fill.
    const std::uint64_t bytes = std::min<std::uint64_t>(reader->get_chunk_size(), left);
    const std::uint64_t key_bytes =
        SMALLEST_SPLINE_KEY_CHUNK + 4 * static_cast<std::uint64_t>(std::max(m_value_count, 0));
    // With three values a key takes at least 39 + 12 = 51 bytes, so 510 bytes reserve room for 10
    // keys. This is just a reservation; the list can still grow past it.
    m_keys.reserve(m_keys.size() + static_cast<std::size_t>(bytes / key_bytes));
  }
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (version != 1) return CHUNK_OK;
    if (id == CHUNK_SETTINGS) {
      std::uint8_t b[4] = {0, 0, 0, 0};
      const int rr = reader->read(b, 4);
      if (rr != CHUNK_OK) return rr;
      const int count = b[0];
      const int kind = b[1];
      // Settings that disagree with the keys this controller holds or
      // creates are refused: an unknown kind, a value count other than
      // the kind's, or another kind than a fixed one.
      const bool known = kind >= KIND_NONE && kind <= KIND_FILE && count == value_count_of_kind(kind);
      const bool same = kind == m_kind && count == m_value_count;
      const bool free = m_kind == KIND_NONE && m_keys.empty();
      // A controller with a kind already set accepts matching settings alone, while an empty one
      // of KIND_NONE adopts what it reads. Refused settings leave the end modes unchanged as well,
      // and loading goes on.
      if (known && (same || free)) {
        m_value_count = count;
        m_kind = kind;
        m_start_ort = b[2];
        m_end_ort = b[3];
      }
      return CHUNK_OK;
    }
    if (id == CHUNK_SPLINE_KEY) {
      if (m_kind == KIND_FILE) return CHUNK_OK;  // wrong key class: dropped
      SplineKeyC* key = SplineKeyC::create(m_value_count);
      // Listed before reading, so that a key whose load fails is still owned and released by the
      // controller.
      m_keys.push_back(key);
      return key->load(reader);
    }
    if (id == CHUNK_FILE_KEY) {
      if (m_kind != KIND_FILE) return CHUNK_OK;  // wrong key class: dropped
      FileKeyC* key = new FileKeyC();
      m_keys.push_back(key);
      return key->load(reader);
    }
    return CHUNK_OK;
  });
  if (r == CHUNK_END) {
    // Sorting must come before prepare, since tangents are taken from neighbours by position.
    key_list::sort_by_time(m_keys);
    prepare();
    return CHUNK_OK;
  }
  // After a failed read the keys loaded so far stay in the list, unsorted and without new
  // tangents, and the table is refreshed to match them.
  refresh_table();
  return r;
}
