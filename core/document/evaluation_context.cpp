/*
 * Initialises a whole document in one pass, effects first and then the importables of the file
 * list, all with the same reason, devices and time base. It does nothing until scene, files and
 * devices have been set.
 */
#include "core/document/evaluation_context.h"

#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/importable.h"
#include "core/document/scene.h"
#include "core/document/time_base.h"

void EvaluationContextC::initialize_all(int reason) {
  if (m_scene == nullptr || m_files == nullptr || m_devices == nullptr) return;
  // The time base lives on the stack, so the pointer passed on is valid only during this call.
  TimeBaseC time_base(m_scene->get_bpm(), m_scene->get_beat_subdivision(), m_scene->get_grid_divisor());
  m_scene->initialize_effects(reason, m_devices, &time_base);
  for (int i = 0; i < m_files->get_file_count(); ++i) {
    FileHandleC* handle = m_files->get_file(static_cast<unsigned>(i));
    // Folder entries have no importable and are passed over.
    ImportableC* importable = handle != nullptr ? handle->get_importable() : nullptr;
    if (importable != nullptr) importable->initialize(reason, m_devices, &time_base);
  }
}
