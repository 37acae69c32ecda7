/*
 * Supplies the two ways of copying a document object and its link to an undo object. duplicate
 * makes an independent object through create and copy, while clone makes a linked one through
 * create_linked and restore, which shares the source's parts. start_edit must run before a change,
 * because the clone it takes is the record of the old state.
 */
#include "core/document/editable.h"

#include "core/document/undo.h"

EditableC* EditableC::duplicate() {
  ReleasableObjectC* object = create();
  if (object == nullptr) return nullptr;
  auto* copy_object = dynamic_cast<EditableC*>(object);
  if (copy_object == nullptr) {
    // An object that is not an EditableC can't be handed back, so it is released here instead of
    // being lost.
    object->release();
    return nullptr;
  }
  copy_object->copy(this);
  return copy_object;
}

EditableC* EditableC::clone() {
  EditableC* undo_copy = create_linked(this);
  if (undo_copy == nullptr) return nullptr;
  undo_copy->restore(this);
  return undo_copy;
}

EditableC* EditableC::get_original() const {
  return m_original;
}

UndoC* EditableC::start_edit(UndoC* undo) {
  UndoC* previous = m_undo;
  m_undo = undo;
  if (undo != nullptr) {
    EditableC* undo_copy = clone();
    if (undo_copy != nullptr) undo->add_restore_data(undo_copy);
  }
  // The caller keeps this pointer and gives it to set_undo when the edit is over.
  return previous;
}

void EditableC::set_undo(UndoC* undo) {
  m_undo = undo;
}

UndoC* EditableC::get_undo() const {
  return m_undo;
}
