#pragma once
// Root of document objects that can be copied, undone, saved and loaded.
//
// Ownership: an object whose get_original is null owns its parts (segments,
// groups, parameters, keys) and releases them in its destructor. An undo copy
// (made by clone, linked to its source) shares its source's parts and
// releases none.

#include "core/document/releasable_object.h"

class ChunkReaderC;
class ChunkWriterC;
class UndoC;

class EditableC : public ReleasableObjectC {
 public:
  EditableC() = default;
  // An object linked to its source (an undo copy).
  explicit EditableC(EditableC* original) : m_original(original) {}

  // A new object linked to the source, for undo copies.
  virtual EditableC* create_linked(EditableC* source) = 0;
  // Deep copy of the source's state; owned parts are copied.
  virtual void copy(const EditableC* source) = 0;
  // Takes the source's state, sharing its owned parts (undo restore).
  virtual void restore(EditableC* source) = 0;
  // create, then copy from this. Null when creation fails.
  virtual EditableC* duplicate();
  // create_linked with this, then restore from this: the undo copy. Null on failure.
  virtual EditableC* clone();
  // The linked source; non-null only in undo copies.
  virtual EditableC* get_original() const;
  // Stores the undo object and, when it is not null, hands it clone() of
  // this. Gives the previous undo object.
  virtual UndoC* start_edit(UndoC* undo);
  virtual void set_undo(UndoC* undo);
  virtual UndoC* get_undo() const;
  // 0 or the writer's error code.
  virtual int save(ChunkWriterC* writer) = 0;
  // 0 or a reader status code.
  virtual int load(ChunkReaderC* reader) = 0;

 protected:
  void set_original(EditableC* original) { m_original = original; }

 private:
  EditableC* m_original = nullptr;
  UndoC* m_undo = nullptr;
};
