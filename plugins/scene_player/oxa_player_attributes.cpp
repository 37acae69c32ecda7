/*
 * Holds four fixed parameters and turns a change of the scene file into an updated effect.
 * on_param_changed fetches the importer behind the file, compares it with the effect's current
 * scene and, if they differ, refreshes the camera labels and the registry. The importer is stored
 * in the effect last, since the comparison and the loaded-registry test both read the effect's
 * earlier state.
 */
#include "plugins/scene_player/oxa_player_attributes.h"

#include "core/document/file_handle.h"
#include "core/params/file_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "core/values/vector2.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "plugins/scene_player/oxa_ids.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_scene_importer.h"

OxaPlayerAttributesC::OxaPlayerAttributesC(OxaPlayerEffectC* effect)
    : OxaFixedGroupC(effect, "Attributes"), m_effect(effect) {
  const Vector2C zero(0.0f, 0.0f);
  add_param(Vector2ParamC::create(this, "Size", Vector2C(320.0f, 200.0f), SIZE, 1, true, zero, zero, 1.0f), 0x2000);
  add_param(IntParamC::create(this, "Camera", 0, CAMERA, 2, true, 0, 65536, 1), 0x4000);
  add_param(
      FileParamC::create(this, "Scene", SuperClassIdC(SUPERCLASS_IMPORT), CLASS_OXA_SCENE_IMPORTER, SCENE, 8, false),
      0x7000);
  IntParamC* override_state = IntParamC::create(this, "Override State", 0, OVERRIDE_STATE, 2, true, 0, 1, 1);
  override_state->add_label(0, "No");
  override_state->add_label(1, "Yes");
  add_param(override_state, 0x5000);
  set_save_order({SIZE, CAMERA, SCENE, OVERRIDE_STATE});
}

// The cast picks the effect constructor over the linking one. With no effect set, a Scene change
// does none of the scene work and returns 0.
OxaPlayerAttributesC* OxaPlayerAttributesC::create() {
  return new OxaPlayerAttributesC(static_cast<OxaPlayerEffectC*>(nullptr));
}

EditableC* OxaPlayerAttributesC::create_linked(EditableC* source) {
  return new OxaPlayerAttributesC(source);
}

void OxaPlayerAttributesC::restore(EditableC* source) {
  OxaFixedGroupC::restore(source);
  if (const auto* other = dynamic_cast<const OxaPlayerAttributesC*>(source)) m_effect = other->m_effect;
}

int OxaPlayerAttributesC::on_param_changed(std::int32_t param_id, std::int32_t time) {
  int result = 0;
  if (param_id == SCENE && m_effect != nullptr) {
    result = 1;
    auto* scene_param = static_cast<FileParamC*>(get_param(SCENE));
    FileHandleC* file = nullptr;
    std::int32_t file_time = 0;
    scene_param->get_value(time, &file, &file_time);
    auto* importer = file != nullptr ? dynamic_cast<OxaSceneImporterC*>(file->get_importable()) : nullptr;
    // A file without a scene importer enters here even if the effect has no scene, so the registry
    // is emptied in that case too.
    if (importer == nullptr || importer != m_effect->get_scene()) {
      OxaParamRegistryC* registry = m_effect->get_registry();
      if (importer == nullptr) {
        if (registry != nullptr) registry->clear();
      } else {
        auto* camera = static_cast<IntParamC*>(get_param(CAMERA));
        // The relabelling joins the undo step of the Scene edit; the camera's former undo is put
        // back below.
        UndoC* previous = camera->start_edit(scene_param->get_undo());
        camera->clear_labels();
        for (int i = 0; i < importer->get_camera_count(); ++i) {
          const CameraNode* node = importer->get_camera(i);
          // A null node is skipped without closing the gap, so a label's number stays the index
          // that get_camera takes.
          if (node != nullptr) camera->add_label(i, node->GetName() != nullptr ? node->GetName() : "");
        }
        camera->set_min_max(0, importer->get_camera_count());
        camera->set_undo(previous);
        // A registry that came in with the effect is kept, because a new export would replace its
        // groups and their loaded values.
        if (!m_effect->has_loaded_registry() && registry != nullptr) {
          registry->clear();
          PlayerContext record(PlayerContext::CONTEXT_PREPARE);
          record.time_base = &plugin_time_base();
          record.param_registry = registry;
          {
            Stream stream;
            if (importer->get_root()) stream.AddTopLevel(importer->get_root().Get());
            // The record is on the context stack while the export runs, and the end of the block
            // takes it off again before the flags are computed.
            ScopedPlayerContext pushed(&record);
            stream.ExportHostParameters(&record);
          }
          registry->update_group_flags();
        }
      }
      m_effect->set_scene(importer);
    }
  }
  ParamGroupC::on_param_changed(param_id, time);
  return result;
}
