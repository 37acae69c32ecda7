/*
 * Keeps an ordered group of effects with one time segment and carries it through copying, undo and
 * chunk storage. Copying duplicates the effects, while restoring takes over the source's pointers,
 * so cleanup depends on whether the layer has an original. Loading puts each new effect at the
 * front and saving walks from the back, which keeps the file order stable over repeated loads and
 * saves.
 */
#include "core/document/layer.h"

#include <cstdio>

#include "core/document/chunk_io.h"
#include "core/document/effect.h"
#include "core/document/time_segment.h"
#include "core/document/undo.h"
#include "core/registry/class_registry.h"

namespace {
constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
constexpr std::uint32_t CHUNK_EFFECT = 0x2000;
}  // namespace

LayerC::LayerC(SceneC* scene) : m_segment(new TimeSegmentC()), m_scene(scene) {}

LayerC::LayerC(EditableC* source) : EditableC(source) {}

LayerC* LayerC::create(SceneC* scene) {
  return new LayerC(scene);
}

LayerC* LayerC::create() {
  return new LayerC(static_cast<SceneC*>(nullptr));
}

EditableC* LayerC::create_linked(EditableC* source) {
  return new LayerC(source);
}

LayerC::~LayerC() {
  // With an original set, the pointers here may be the ones restore shared; releasing them would
  // destroy objects the original still uses.
  if (get_original() == nullptr) {
    release_effects();
    release_object(m_segment);
  }
}

void LayerC::release_effects() {
  for (EffectC* effect : m_effects) release_object(effect);
  m_effects.clear();
}

void LayerC::copy(const EditableC* source) {
  const LayerC* other = dynamic_cast<const LayerC*>(source);
  if (other == nullptr || other == this) return;
  m_name = other->m_name;
  // A linked copy only forgets its old pointers, because they may belong to its original.
  if (get_original() == nullptr) release_effects();
  m_effects.clear();
  for (EffectC* effect : other->m_effects) {
    EffectC* copy = static_cast<EffectC*>(effect->duplicate());
    if (copy == nullptr) continue;
    copy->set_layer(this);
    m_effects.push_back(copy);
  }
  // Copies the content into the existing segment, so both layers keep separate segment objects. A
  // linked copy that has no segment yet skips this.
  if (m_segment != nullptr && other->m_segment != nullptr) m_segment->copy(other->m_segment);
  m_flags = other->m_flags;
  m_scene = other->m_scene;
}

void LayerC::restore(EditableC* source) {
  const LayerC* other = dynamic_cast<const LayerC*>(source);
  if (other == nullptr || other == this) return;
  m_name = other->m_name;
  m_effects = other->m_effects;
  m_flags = other->m_flags;
  m_segment = other->m_segment;
  m_scene = other->m_scene;
}

int LayerC::get_effect_count() const {
  return static_cast<int>(m_effects.size());
}

EffectC* LayerC::get_effect(int i) const {
  if (i < 0 || i >= get_effect_count()) return nullptr;
  return m_effects[static_cast<std::size_t>(i)];
}

int LayerC::insert_effect(EffectC* effect) {
  if (get_undo() != nullptr) get_undo()->add_discardable_data(effect, UNDO_OBJECT_ADDED);
  m_effects.insert(m_effects.begin(), effect);
  if (effect != nullptr) effect->set_layer(this);
  // This is not the position of the new effect, which is 0: a layer that held two effects returns
  // 2.
  return get_effect_count() - 1;
}

int LayerC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_SETTINGS, 1);
  if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, m_name, CHUNK_NAME_MAX_LENGTH);
  if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_flags);
  // The segment comes last in the chunk because load reads the name and flags itself and then
  // hands the reader to the segment.
  if (r == CHUNK_WRITE_OK && m_segment != nullptr) r = m_segment->save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  // Effects A, B, C in a file are held as C, B, A, and this reverse walk writes A, B, C again. The
  // loop ends at the first failed write.
  for (auto it = m_effects.rbegin(); it != m_effects.rend() && r == CHUNK_WRITE_OK; ++it) {
    EffectC* effect = *it;
    if (effect == nullptr) continue;
    r = writer->begin_chunk(CHUNK_EFFECT, 1);
    if (r == CHUNK_WRITE_OK) r = writer->write_class_id(effect->get_class_id());
    if (r == CHUNK_WRITE_OK) r = writer->write_name(effect->get_class_name());
    if (r == CHUNK_WRITE_OK) r = effect->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int LayerC::load(ChunkReaderC* reader) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (version != 1) return CHUNK_OK;
    if (id == CHUNK_SETTINGS) {
      int rr = chunk_io::read_text(reader, &m_name, CHUNK_NAME_MAX_LENGTH);
      if (rr == CHUNK_OK) rr = reader->read_u32(m_flags);
      if (rr != CHUNK_OK) return rr;
      if (m_segment == nullptr) return CHUNK_OK;
      rr = m_segment->load(reader);
      // The segment may report the end of its data, which is a normal finish here and must not
      // look like an error to the walk.
      return rr == CHUNK_END ? CHUNK_OK : rr;
    }
    if (id == CHUNK_EFFECT) {
      ClassIdC class_id;
      std::string class_name;
      int rr = reader->read_class_id(class_id);
      if (rr == CHUNK_OK) rr = chunk_io::read_text(reader, &class_name, CHUNK_NAME_MAX_LENGTH);
      if (rr != CHUNK_OK) return rr;
      ClassRegistryC* registry = reader->get_class_registry();
      ReleasableObjectC* object = registry != nullptr ? registry->create_object(class_id) : nullptr;
      // Only an effect may stand in a layer: any other class counts as
      // one that cannot be created.
      EffectC* effect = dynamic_cast<EffectC*>(object);
      // The cast gives null both when nothing was created and when the object has another class;
      // in the second case the object still has to be released.
      if (effect == nullptr) {
        release_object(object);
        char ids[40];
        // The text needs 25 characters and a closing zero, so it fits the 40 bytes.
        std::snprintf(ids, sizeof ids, " (0x%08x, 0x%08x)", static_cast<unsigned>(class_id.m_word1),
                      static_cast<unsigned>(class_id.m_word2));
        const std::string line = "Load Layer: Effect " + class_name + ids + "cannot be created. Propably missing DLL.";
        reader->add_error(line.c_str());
        return CHUNK_READ_ERROR;
      }
      // The result is not looked at: an effect that stops early still joins the layer with what it
      // has read.
      effect->load(reader);
      insert_effect(effect);
      return CHUNK_OK;
    }
    return CHUNK_OK;
  });
  return r == CHUNK_END ? CHUNK_OK : r;
}
