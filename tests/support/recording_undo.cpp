/*
 * Collects what an edit reports and, on destruction, releases the undo copies and the objects
 * marked as removed.
 */
#include "tests/support/recording_undo.h"

#include "core/document/editable.h"

RecordingUndoC::~RecordingUndoC() {
  for (EditableC* copy : m_restore) release_object(copy);
  for (const auto& entry : m_discardable) {
    if (entry.second == UNDO_OBJECT_REMOVED) release_object(entry.first);
  }
}

void RecordingUndoC::add_restore_data(EditableC* undo_copy) {
  m_restore.push_back(undo_copy);
  m_calls.push_back("restore");
}

void RecordingUndoC::add_discardable_data(EditableC* object, int kind) {
  m_discardable.emplace_back(object, kind);
  // Kinds besides removed and added are listed as "other", and their objects are not released
  // here.
  m_calls.push_back(kind == UNDO_OBJECT_REMOVED ? "removed" : kind == UNDO_OBJECT_ADDED ? "added" : "other");
}
