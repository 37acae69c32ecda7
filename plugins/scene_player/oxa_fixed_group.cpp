/*
 * Keeps a fixed list of parameters and stores each one in its own chunk. m_params and m_chunks run
 * in parallel, indexed by parameter ID, while m_save_order lists IDs in writing order. Loading
 * matches chunks by their number, so the order in the file does not matter.
 */
#include "plugins/scene_player/oxa_fixed_group.h"

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/params/param.h"

OxaFixedGroupC::OxaFixedGroupC(EffectC* owner, const char* name) : ParamGroupC(owner, 0) {
  set_name(name);
}

OxaFixedGroupC::~OxaFixedGroupC() {
  // An undo copy holds the same pointers as its source after a restore; releasing them here too
  // would free them twice.
  if (get_original() == nullptr) {
    for (ParamC* p : m_params) release_object(p);
  }
}

ParamC* OxaFixedGroupC::get_param(int i) const {
  if (i < 0 || i >= static_cast<int>(m_params.size())) return nullptr;
  return m_params[static_cast<std::size_t>(i)];
}

void OxaFixedGroupC::add_param(ParamC* param, std::uint32_t chunk) {
  // The three lists must grow together. Chunk numbers should be distinct and differ from
  // CHUNK_GROUP, because loading stops at the first match.
  m_params.push_back(param);
  m_chunks.push_back(chunk);
  m_save_order.push_back(static_cast<int>(m_params.size()) - 1);
}

void OxaFixedGroupC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const OxaFixedGroupC*>(source);
  if (other == nullptr) return;
  ParamGroupC::copy(source);
  // Values are copied into this group's own parameters, up to the shorter list; no pointers are
  // shared.
  for (std::size_t i = 0; i < m_params.size() && i < other->m_params.size(); ++i) {
    if (m_params[i] != nullptr && other->m_params[i] != nullptr) m_params[i]->copy(other->m_params[i]);
  }
}

void OxaFixedGroupC::restore(EditableC* source) {
  auto* other = dynamic_cast<OxaFixedGroupC*>(source);
  if (other == nullptr) return;
  ParamGroupC::restore(source);
  m_params = other->m_params;
  m_chunks = other->m_chunks;
  m_save_order = other->m_save_order;
}

int OxaFixedGroupC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_GROUP, 1);
  int result = ParamGroupC::save(writer);
  writer->end_chunk();
  // With the order {2, 0, 1}, parameter 2 is written first. The returned result is that of the
  // last chunk written.
  for (int id : m_save_order) {
    ParamC* p = get_param(id);
    if (p == nullptr) continue;
    writer->begin_chunk(m_chunks[static_cast<std::size_t>(id)], 1);
    result = p->save(writer);
    writer->end_chunk();
  }
  return result;
}

int OxaFixedGroupC::load(ChunkReaderC* reader) {
  int r;
  while ((r = reader->open_chunk()) == CHUNK_OK) {
    const std::uint32_t id = reader->get_chunk_id();
    int result = CHUNK_OK;
    // Chunks with another version or an unknown number are closed unread, and loading goes on.
    if (reader->get_chunk_version() == 1) {
      if (id == CHUNK_GROUP) {
        result = ParamGroupC::load(reader);
      } else {
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
          if (m_chunks[i] == id && m_params[i] != nullptr) {
            result = m_params[i]->load(reader);
            break;
          }
        }
      }
    }
    const int closed = reader->close_chunk();
    if (result != CHUNK_OK && result != CHUNK_END) return result;
    if (closed != CHUNK_OK && closed != CHUNK_END) return closed;
  }
  // The code that ended the loop, which is CHUNK_END when the chunks simply ran out.
  return r;
}
