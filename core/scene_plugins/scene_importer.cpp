/*
 * Wraps one owned composition so that it can sit in the document's file list. Saving, loading,
 * copying, naming and effect initialization are passed on to that composition, which the
 * constructors guarantee to exist, so the methods use it unchecked. References to other files are
 * not stored: they are gathered anew from the nested effects' parameters at each query.
 */
#include "core/scene_plugins/scene_importer.h"

#include <cstdio>
#include <vector>

#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/effect.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/params/anim_controller.h"
#include "core/params/file_key.h"
#include "core/params/file_param.h"
#include "core/params/param.h"
#include "core/params/param_group.h"

namespace {

// Every file a file parameter of the composition names, in reference order.
std::vector<FileHandleC*> collect_references(const SceneC* scene) {
  std::vector<FileHandleC*> files;
  if (scene == nullptr) return files;
  for (int l = 0; l < scene->get_layer_count(); ++l) {
    const LayerC* layer = scene->get_layer(l);
    if (layer == nullptr) continue;
    for (int e = 0; e < layer->get_effect_count(); ++e) {
      EffectC* effect = layer->get_effect(e);
      if (effect == nullptr) continue;
      for (int g = 0; g < effect->get_param_group_count(); ++g) {
        const ParamGroupC* group = effect->get_param_group(g);
        if (group == nullptr) continue;
        for (int p = 0; p < group->get_param_count(); ++p) {
          const auto* param = dynamic_cast<const FileParamC*>(group->get_param(p));
          // The cast finds file parameters by their class; the type must agree as well, or the
          // parameter is passed over.
          if (param == nullptr || param->get_type() != ParamC::TYPE_FILE) continue;
          const AnimControllerC* controller = param->get_controller();
          // An animated parameter can name a different file in each key, so its keys are read
          // instead of one value. Three keys, one of them without a file, add two entries; a
          // parameter that is not animated adds the file it has at time 0, if there is one. A file
          // named twice is listed twice.
          if ((param->get_flags() & ParamC::FLAG_ANIMATED) != 0 && controller != nullptr) {
            for (int k = 0; k < controller->get_key_count(); ++k) {
              const auto* key = dynamic_cast<const FileKeyC*>(controller->get_key(k));
              if (key != nullptr && key->get_file() != nullptr) files.push_back(key->get_file());
            }
          } else if (FileHandleC* file = param->get_file(0)) {
            files.push_back(file);
          }
        }
      }
    }
  }
  return files;
}

}  // namespace

SceneImporterC::SceneImporterC() : m_scene(new SceneC()) {}

SceneImporterC::SceneImporterC(EditableC* source) : ImportableC(source) {
  const auto* other = dynamic_cast<const SceneImporterC*>(source);
  // The clone can be missing or fail the cast, in which case an empty composition takes its place,
  // so that m_scene is never null.
  if (other != nullptr && other->m_scene != nullptr) m_scene = dynamic_cast<SceneC*>(other->m_scene->clone());
  if (m_scene == nullptr) m_scene = new SceneC();
}

SceneImporterC::~SceneImporterC() {
  release_object(m_scene);
}

SceneImporterC* SceneImporterC::create() {
  return new SceneImporterC();
}

EditableC* SceneImporterC::create_linked(EditableC* source) {
  return new SceneImporterC(source);
}

// Copies into the composition already owned and keeps its address, so pointers obtained from
// get_scene stay valid.
void SceneImporterC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const SceneImporterC*>(source);
  if (other != nullptr && other->m_scene != nullptr) m_scene->copy(other->m_scene);
}

void SceneImporterC::restore(EditableC* source) {
  auto* other = dynamic_cast<SceneImporterC*>(source);
  if (other != nullptr && other->m_scene != nullptr) m_scene->restore(other->m_scene);
}

int SceneImporterC::save(ChunkWriterC* writer) {
  int result = writer->begin_chunk(0x1000, 1);
  if (result != CHUNK_WRITE_OK) return result;
  result = m_scene->save(writer);
  if (result != CHUNK_WRITE_OK) return result;
  return writer->end_chunk();
}

int SceneImporterC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) {
    // Chunks with another id or version count as success and leave the composition as it is.
    return id == 0x1000 && version == 1 ? m_scene->load(reader) : CHUNK_OK;
  });
}

// The name belongs to the composition itself, so renaming that renames the file entry.
const char* SceneImporterC::get_filename() const {
  return m_scene->get_name();
}

bool SceneImporterC::create_new(void*) {
  m_scene->set_name("Scene");
  return true;
}

bool SceneImporterC::open_editor(DeviceListC*, TimeBaseC*, void*) {
  return true;
}

bool SceneImporterC::has_editor() const {
  return true;
}

void SceneImporterC::initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) {
  m_scene->initialize_effects(reason, devices, time_base);
}

// Walks the whole composition, as does each get_reference call, so a loop over all references
// repeats the walk for every index. An edit between the calls can shift the indices; one out of
// range gives null.
int SceneImporterC::get_reference_count() {
  return static_cast<int>(collect_references(m_scene).size());
}

FileHandleC* SceneImporterC::get_reference(int i) {
  const std::vector<FileHandleC*> files = collect_references(m_scene);
  if (i < 0 || i >= static_cast<int>(files.size())) return nullptr;
  return files[static_cast<std::size_t>(i)];
}

SuperClassIdC SceneImporterC::get_super_class_id() const {
  return SuperClassIdC(SUPERCLASS_IMPORT);
}

ClassIdC SceneImporterC::get_class_id() const {
  return CLASS_SCENE_IMPORT;
}

const char* SceneImporterC::get_class_name() const {
  return "Scene";
}

const char* SceneImporterC::get_info() {
  // One buffer serves all importers: the text is valid until the next call on any of them.
  // snprintf cuts a text that would not fit.
  static char info[256];
  std::snprintf(info, sizeof info, "%d x %d, %d layers", m_scene->get_layout_width(), m_scene->get_layout_height(),
                m_scene->get_layer_count());
  return info;
}

void SceneImporterC::evaluate_at(std::int32_t, DeviceListC*, TimeBaseC*) {}

// This is the composition's end time as stored, whereas get_end_time returns it converted by the
// grid divisor.
std::int32_t SceneImporterC::get_duration(TimeBaseC*) {
  return m_scene->get_end_time();
}

float SceneImporterC::get_start_time(TimeBaseC*) {
  return 0.0F;
}

float SceneImporterC::get_end_time(TimeBaseC*) {
  return scene_end_time(m_scene);
}

ClassIdC SceneImporterC::get_preferred_effect() const {
  return CLASS_SCENE_EFFECT;
}

// False even for the importer itself, so a comparison never reports two entries as the same
// composition.
bool SceneImporterC::equals(const ImportableC*) const {
  return false;
}

float scene_end_time(const SceneC* scene) {
  if (scene == nullptr) return 0.0F;
  // 64 bits: the product of two stored 32-bit values must not overflow.
  const std::int64_t product = static_cast<std::int64_t>(scene->get_end_time()) * scene->get_grid_divisor();
  // The division is done on integers, so the fraction is dropped before the conversion: an end
  // time of 1000 with a divisor of 3 gives 3000 / 256 = 11, not 11.72.
  return static_cast<float>(product / 256);
}

SceneImporterDescC::SceneImporterDescC()
    : SceneClassDescC(CLASS_TYPE_SCENEIMPORT, CLASS_SCENE_IMPORT, SUPERCLASS_IMPORT, "Scene", "int://SceneImport.html",
                      []() -> ReleasableObjectC* { return new SceneImporterC(); }) {}

SceneImporterDescC* scene_importer_desc() {
  static SceneImporterDescC desc;
  return &desc;
}
