/*
 * Keeps an integer parameter whose value comes from its own m_value or, once it is animated and
 * its controller holds keys, from those keys. Writes go through set_value, which clamps, stores,
 * writes a key when animated and then notifies the parent; get_value picks the source and clamps
 * what the keys give. Saving emits settings, then the value fields, then one chunk per label, and
 * load dispatches on the chunk ids.
 */
#include "core/params/int_param.h"

#include <algorithm>

#include "core/params/anim_controller.h"
#include "core/params/float_to_int.h"

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x2000;
constexpr std::uint32_t CHUNK_LABEL = 0x2001;
constexpr std::size_t LABEL_MAX_LENGTH = 255;
}  // namespace

IntParamC::IntParamC() {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_INT));
}

IntParamC::IntParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_INT));
}

IntParamC* IntParamC::create(ParamGroupC* parent, const char* name, std::int32_t default_value, std::int32_t id,
                             std::int32_t style, bool animatable, std::int32_t min, std::int32_t max,
                             std::int32_t increment) {
  IntParamC* param = new IntParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  // clamp() reads the limits and the flag that set_min_max() sets, so the default must be clamped
  // after it. With min 0, max 10 and default 15 the stored value is 10; with min and max both 0
  // there is no clamping and it stays 15.
  param->set_min_max(min, max);
  param->m_increment = increment;
  param->m_value = param->clamp(default_value);
  return param;
}

IntParamC* IntParamC::create() {
  return new IntParamC();
}

EditableC* IntParamC::create_linked(EditableC* source) {
  return new IntParamC(source);
}

// Assigns the limits directly, so the clamp flag is not touched here. Callers run ParamC::copy()
// or ParamC::restore() first, which brings the flags that match these limits.
void IntParamC::take_fields(const IntParamC& other) {
  m_value = other.m_value;
  m_increment = other.m_increment;
  m_min = other.m_min;
  m_max = other.m_max;
  m_labels = other.m_labels;
}

void IntParamC::copy(const EditableC* source) {
  const IntParamC* other = dynamic_cast<const IntParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  take_fields(*other);
  copy_controller(*other);
}

void IntParamC::restore(EditableC* source) {
  const IntParamC* other = dynamic_cast<const IntParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::restore(source);
  take_fields(*other);
  // Takes over the source's controller pointer, where copy() duplicates the controller or fills
  // the existing one.
  share_controller(*other);
}

void IntParamC::set_increment(float increment) {
  m_increment = saturate_to_int(increment);
}

bool IntParamC::get_min_max(float* min, float* max) const {
  min[0] = static_cast<float>(m_min);
  max[0] = static_cast<float>(m_max);
  return (get_flags() & FLAG_CLAMPED) != 0;
}

void IntParamC::set_min_max(std::int32_t min, std::int32_t max) {
  m_min = min;
  m_max = max;
  set_clamped(min != max);
}

std::int32_t IntParamC::clamp(std::int32_t v) const {
  if ((get_flags() & FLAG_CLAMPED) == 0) return v;
  if (v < m_min) v = m_min;
  if (v > m_max) v = m_max;
  return v;
}

void IntParamC::insert_label(std::int32_t value, const std::string& text) {
  // The first label not below the value is both the only possible match and the insertion point.
  // With labels 1 and 5, value 3 stops at 5 and goes in before it; value 9 reaches the end and is
  // appended.
  auto it = std::find_if(m_labels.begin(), m_labels.end(), [value](const auto& l) { return l.first >= value; });
  if (it != m_labels.end() && it->first == value) {
    it->second = text;
  } else {
    m_labels.insert(it, {value, text});
  }
}

void IntParamC::add_label(std::int32_t value, const char* text) {
  insert_label(value, text != nullptr ? text : "");
}

const char* IntParamC::get_label_text(std::int32_t i) const {
  if (i < 0 || i >= get_label_count()) return nullptr;
  return m_labels[static_cast<std::size_t>(i)].second.c_str();
}

std::int32_t IntParamC::get_label_value(std::int32_t i) const {
  if (i < 0 || i >= get_label_count()) return 0;
  return m_labels[static_cast<std::size_t>(i)].first;
}

void IntParamC::remove_label(std::int32_t value) {
  m_labels.erase(std::remove_if(m_labels.begin(), m_labels.end(), [value](const auto& l) { return l.first == value; }),
                 m_labels.end());
}

std::int32_t IntParamC::set_value(std::int32_t time, const std::int32_t* value) {
  m_value = clamp(*value);
  // write_key_values() may read up to MAX_VALUE_COUNT floats, so the array has that size although
  // only the first one carries data.
  const float values[AnimControllerC::MAX_VALUE_COUNT] = {static_cast<float>(m_value), 0.0f, 0.0f, 0.0f};
  write_key_values(time, values);
  return notify(time);
}

void IntParamC::get_value(std::int32_t time, std::int32_t* value) const {
  if (!evaluates_keys()) {
    *value = m_value;
    return;
  }
  // The result is clamped again below, because the limits can change after a key was written.
  std::int32_t v = 0;
  get_controller()->get_int(v, time);
  *value = clamp(v);
}

int IntParamC::save(ChunkWriterC* writer) {
  int r = save_int_values(writer, CHUNK_VALUE, {m_value, m_increment, m_min, m_max});
  for (const auto& label : m_labels) {
    if (r != CHUNK_WRITE_OK) break;
    r = writer->begin_chunk(CHUNK_LABEL, 1);
    if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, label.second, LABEL_MAX_LENGTH);
    if (r == CHUNK_WRITE_OK) r = writer->write_i32(label.first);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int IntParamC::load(ChunkReaderC* reader) {
  return load_chunks(reader, [&](std::uint32_t id) -> int {
    switch (id) {
      case 0x1000:
        return load_settings(reader, true);
      case CHUNK_VALUE:
        // Same order as in save(). The fields are stored as read, without clamp(); the clamp flag
        // arrives with the settings chunk.
        return read_ints(reader, {&m_value, &m_increment, &m_min, &m_max});
      case CHUNK_LABEL: {
        std::string text;
        std::int32_t value = 0;
        int r = chunk_io::read_text(reader, &text, LABEL_MAX_LENGTH);
        if (r == CHUNK_OK) r = reader->read_i32(value);
        // Keeps the labels in value order whatever the order of the chunks; for a repeated value
        // the last text read wins.
        if (r == CHUNK_OK) insert_label(value, text);
        return r;
      }
      default:
        return CHUNK_OK;
    }
  });
}
