/*
 * Exercises the base behaviour of editable objects through a note that owns a heap string:
 * duplicating gives an independent note with its own string, cloning gives an undo copy that
 * points at its original and shares the string. A recording undo record then shows what starting
 * an edit hands over and which record the object keeps afterwards. The last test counts destructor
 * calls to check releasing.
 */
#include "core/document/editable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/undo.h"

namespace {

int g_destroyed = 0;

// An object with one owned part (a heap string) that undo copies share.
class NoteC : public EditableC {
 public:
  NoteC() : m_text(new std::string) {}
  // Leaves m_text null; restore then points it at the original's string.
  explicit NoteC(EditableC* original) : EditableC(original) {}
  ~NoteC() override {
    ++g_destroyed;
    // Only a note without an original owns the string; an undo copy deleting it too would free it
    // twice.
    if (get_original() == nullptr) delete m_text;
  }

  ReleasableObjectC* create() override { return new NoteC; }
  EditableC* create_linked(EditableC* source) override { return new NoteC(source); }
  void copy(const EditableC* source) override { *m_text = *static_cast<const NoteC*>(source)->m_text; }
  void restore(EditableC* source) override { m_text = static_cast<NoteC*>(source)->m_text; }
  int save(ChunkWriterC*) override { return 0; }
  int load(ChunkReaderC*) override { return 0; }

  std::string* m_text = nullptr;
};

class RecordingUndoC : public UndoC {
 public:
  ~RecordingUndoC() override {
    // The record owns the undo copies it was given; discards are only noted and not released.
    for (EditableC* copy : restores) copy->release();
  }
  void add_restore_data(EditableC* undo_copy) override { restores.push_back(undo_copy); }
  void add_discardable_data(EditableC* object, int kind) override { discards.emplace_back(object, kind); }
  std::vector<EditableC*> restores;
  std::vector<std::pair<EditableC*, int>> discards;
};

}  // namespace

TEST(EditableTest, DuplicateCopiesAndCloneShares) {
  ReleasablePtr<NoteC> note(new NoteC);
  *note->m_text = "first";
  EXPECT_EQ(note->get_alive(), 1);

  ReleasablePtr<EditableC> dup(note->duplicate());
  auto* dup_note = dynamic_cast<NoteC*>(dup.get());
  ASSERT_NE(dup_note, nullptr);
  EXPECT_EQ(dup_note->get_original(), nullptr);
  EXPECT_NE(dup_note->m_text, note->m_text);
  EXPECT_EQ(*dup_note->m_text, "first");

  ReleasablePtr<EditableC> undo_copy(note->clone());
  auto* clone_note = dynamic_cast<NoteC*>(undo_copy.get());
  ASSERT_NE(clone_note, nullptr);
  EXPECT_EQ(clone_note->get_original(), note.get());
  EXPECT_EQ(clone_note->m_text, note->m_text);
}

TEST(EditableTest, StartEditHandsTheUndoRecordAnUndoCopy) {
  RecordingUndoC undo;
  RecordingUndoC other;
  ReleasablePtr<NoteC> note(new NoteC);
  EXPECT_EQ(note->start_edit(&undo), nullptr);
  ASSERT_EQ(undo.restores.size(), 1u);
  EXPECT_EQ(undo.restores[0]->get_original(), note.get());
  EXPECT_EQ(note->get_undo(), &undo);

  note->set_undo(&other);  // records nothing
  EXPECT_TRUE(other.restores.empty());
  // start_edit returns the record it replaces, here other, and passing null detaches the object.
  EXPECT_EQ(note->start_edit(nullptr), &other);
  EXPECT_EQ(note->get_undo(), nullptr);
  EXPECT_EQ(undo.restores.size(), 1u);
}

TEST(ReleasableObjectTest, ReleaseDestroysAndNullIsIgnored) {
  // The counter is shared by the tests in this file, so it starts again from zero.
  g_destroyed = 0;
  release_object(nullptr);
  NoteC* note = new NoteC;
  note->set_alive(0);
  EXPECT_EQ(note->get_alive(), 0);
  release_object(note);
  EXPECT_EQ(g_destroyed, 1);
  { ReleasablePtr<NoteC> owned(new NoteC); }
  EXPECT_EQ(g_destroyed, 2);
}
