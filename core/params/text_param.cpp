/*
 * Holds one text that is the same at every time of the timeline. The base is told that the
 * parameter is not animatable, and the settings are saved and loaded without a controller. A time
 * given to set_value only travels on with the change notice, and get_value ignores it.
 */
#include "core/params/text_param.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x7000;
}

TextParamC::TextParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style)
    : ParamC(parent, name, id, style, false) {}

TextParamC* TextParamC::create(ParamGroupC* parent, const char* name, const char* default_value, std::int32_t id,
                               std::int32_t style) {
  TextParamC* param = new TextParamC(parent, name, id, static_cast<std::uint32_t>(style));
  // Written directly instead of through set_value, so creation sends no change notice to the
  // parent.
  param->m_value = default_value != nullptr ? default_value : "";
  return param;
}

TextParamC* TextParamC::create() {
  return new TextParamC();
}

EditableC* TextParamC::create_linked(EditableC* source) {
  return new TextParamC(source);
}

void TextParamC::copy(const EditableC* source) {
  const TextParamC* other = dynamic_cast<const TextParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  m_value = other->m_value;
}

void TextParamC::restore(EditableC* source) {
  // With no controller to share or duplicate, restoring and copying come to the same work.
  TextParamC::copy(source);
}

void TextParamC::set_increment(float /*increment*/) {}

bool TextParamC::get_min_max(float* /*min*/, float* /*max*/) const {
  // Leaves both outputs untouched; false tells the caller that no range applies.
  return false;
}

std::int32_t TextParamC::set_value(std::int32_t time, const char* text) {
  m_value = text != nullptr ? text : "";
  return notify(time);
}

const char* TextParamC::get_value(std::int32_t /*time*/, char* buffer, std::int32_t size) const {
  if (buffer != nullptr && size > 0) {
    const std::size_t n = static_cast<std::size_t>(size);
    // With the text "scale", a size of 4 gives "scal" without a terminator, and a size of 8 gives
    // "scale" and three NULs.
    const std::size_t copied = std::min(n, m_value.size());
    std::memcpy(buffer, m_value.data(), copied);
    std::fill(buffer + copied, buffer + n, '\0');
  }
  return m_value.c_str();
}

int TextParamC::save(ChunkWriterC* writer) {
  int r = save_settings(writer, false);
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(CHUNK_VALUE, 1);
  if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, m_value, TEXT_MAX_LENGTH);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

int TextParamC::load(ChunkReaderC* reader) {
  return load_chunks(reader, [&](std::uint32_t id) -> int {
    // The false must match the one in save, since both sides have to agree that no controller data
    // is in this chunk.
    if (id == 0x1000) return load_settings(reader, false);
    if (id == CHUNK_VALUE) return chunk_io::read_text(reader, &m_value, TEXT_MAX_LENGTH);
    return CHUNK_OK;
  });
}
