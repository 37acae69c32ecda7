#pragma once
// Compositions built in code for the Scene class tests: nested compositions held by Scene
// importers in file entries, layers and effects with visible segments.

#include <cstdint>
#include <vector>

#include "core/document/effect.h"
#include "core/document/file_handle.h"
#include "core/document/layer.h"
#include "core/document/releasable_object.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/file_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/vector2_param.h"
#include "core/scene_plugins/scene_effect.h"
#include "core/scene_plugins/scene_importer.h"

namespace scenetest {

// Makes the segment visible from `from` to just before `to` (times relative to its start).
inline void show(TimeSegmentC* segment, std::int32_t from, std::int32_t to) {
  segment->add_key(segment->get_start() + from);
  segment->add_key(segment->get_start() + to);
}

// A new layer of the composition, visible over [from, to).
inline LayerC* add_layer(SceneC* scene, std::int32_t from = 0, std::int32_t to = 100000) {
  LayerC* layer = LayerC::create(scene);
  scene->add_layer(layer);
  show(layer->get_time_segment(), from, to);
  return layer;
}

// Puts the effect first in the layer (so it is drawn last) and makes it visible over [from, to).
template <class Effect>
Effect* add_effect(LayerC* layer, Effect* effect, std::int32_t from = 0, std::int32_t to = 100000) {
  layer->insert_effect(effect);
  show(effect->get_time_segment(), from, to);
  return effect;
}

// A file entry holding a Scene importer; the fixture releases both.
class SceneFilesC {
 public:
  ~SceneFilesC() {
    for (FileHandleC* file : m_files) {
      release_object(file->get_importable());
      file->release();
    }
  }

  // A new Scene importer's entry with a composition of that layout size and colour.
  FileHandleC* add_scene(std::int32_t width, std::int32_t height, const ColorC& colour = ColorC(0, 0, 0, 1)) {
    auto* importer = new SceneImporterC();
    importer->get_scene()->set_layout_size(width, height);
    importer->get_scene()->set_layout_color(colour);
    return add(importer);
  }

  // An entry holding any importable.
  FileHandleC* add(ImportableC* importable) {
    auto* file = new FileHandleC();
    file->set_importable(importable);
    m_files.push_back(file);
    return file;
  }

 private:
  std::vector<FileHandleC*> m_files;
};

inline SceneC* scene_of(FileHandleC* file) {
  return dynamic_cast<SceneImporterC*>(file->get_importable())->get_scene();
}

inline Vector2ParamC* vector_param(SceneEffectC* effect, int id) {
  return dynamic_cast<Vector2ParamC*>(static_cast<ParamListGroupC*>(effect->get_param_group(0))->find_param(id));
}

inline FileParamC* scene_param(SceneEffectC* effect) {
  return dynamic_cast<FileParamC*>(static_cast<ParamListGroupC*>(effect->get_param_group(1))->find_param(0));
}

inline IntParamC* clear_param(SceneEffectC* effect) {
  return dynamic_cast<IntParamC*>(static_cast<ParamListGroupC*>(effect->get_param_group(1))->find_param(1));
}

// Position and scale of a Scene effect, and the entry it shows.
inline void place(SceneEffectC* effect, const Vector2C& position, const Vector2C& scale, FileHandleC* file) {
  vector_param(effect, 0)->set_value(0, position);
  vector_param(effect, 1)->set_value(0, scale);
  if (file != nullptr) effect->accept_file(0, file);
}

}  // namespace scenetest
