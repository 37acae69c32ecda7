#pragma once
// An editor's undo record. The player never sets one; edit operations hand it
// undo copies and the objects they add or remove when one is set.

class EditableC;

// Kinds given to UndoC::add_discardable_data.
constexpr int UNDO_OBJECT_REMOVED = 1;
constexpr int UNDO_OBJECT_ADDED = 2;

class UndoC {
 public:
  virtual ~UndoC() = default;
  // An undo copy made by EditableC::clone; the record owns it.
  virtual void add_restore_data(EditableC* undo_copy) = 0;
  // An object removed (UNDO_OBJECT_REMOVED) or added (UNDO_OBJECT_ADDED) by the edit.
  virtual void add_discardable_data(EditableC* object, int kind) = 0;
};
