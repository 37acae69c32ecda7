#pragma once
// An undo record for tests: it keeps every undo copy handed to it and every
// object added or removed by an edit, in order. It owns the undo copies and the
// removed objects (released when the record is destroyed); added objects stay
// with their container.

#include <string>
#include <utility>
#include <vector>

#include "core/document/undo.h"

class RecordingUndoC : public UndoC {
 public:
  RecordingUndoC() = default;
  RecordingUndoC(const RecordingUndoC&) = delete;
  RecordingUndoC& operator=(const RecordingUndoC&) = delete;
  ~RecordingUndoC() override;

  void add_restore_data(EditableC* undo_copy) override;
  void add_discardable_data(EditableC* object, int kind) override;

  // Undo copies, in the order received.
  const std::vector<EditableC*>& restore_data() const { return m_restore; }
  // (object, kind) pairs, in the order received.
  const std::vector<std::pair<EditableC*, int>>& discardable_data() const { return m_discardable; }
  // "restore", "added" and "removed", one per call, in order.
  const std::vector<std::string>& calls() const { return m_calls; }

 private:
  std::vector<EditableC*> m_restore;
  std::vector<std::pair<EditableC*, int>> m_discardable;
  std::vector<std::string> m_calls;
};
