/*
 * Tests the list of imported files and the handles it holds: lookup by name or by equality, edits
 * with and without an undo record, and ownership when lists are duplicated. Files are added as
 * importables wrapped in handles, while folders are handles without one. Recording helpers log
 * loads and undo calls, so a test can tell what an edit handed over as well as how the list looks
 * afterwards.
 */
#include "core/document/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/file_handle.h"
#include "tests/support/call_log.h"
#include "tests/support/recording_importable.h"
#include "tests/support/recording_undo.h"

namespace {

// Returns a raw pointer that the caller must hand over, either to a list, which takes ownership,
// or to a ReleasablePtr.
RecordingImportableC* importable(const std::string& name, ClassIdC id = RECORDING_IMPORTABLE_CLASS,
                                 CallLogPtr log = nullptr) {
  auto* i = new RecordingImportableC(std::move(log), id);
  i->set_file_name(name);
  return i;
}

// Both sides are cut to the part after the last slash or backslash and compared whole:
// "D:\other\LOGO.png" becomes "LOGO.png" and matches the stored "Logo.PNG", while "intro.sc" is no
// match for "intro.scn". A path with nothing after its separator finds nothing, and folders are
// passed over. Expected indices start at 1 because the folder takes 0.
TEST(FileListTest, FindFileComparesBareNamesWithoutCase) {
  ReleasablePtr<FileListC> list(new FileListC());
  list->add_folder("Pictures", nullptr);
  list->add_file(importable("C:\\demo\\gfx\\Logo.PNG"), nullptr);
  list->add_file(importable("scenes/intro.scn"), nullptr);
  list->add_file(importable(".hidden"), nullptr);
  const struct {
    const char* name;
    int index;  // -1: none
  } cases[] = {
      {"logo.png", 1},
      {"D:\\other\\LOGO.png", 1},
      {"/x/y/INTRO.SCN", 2},
      {"intro.sc", -1},
      {"intro.scnx", -1},
      {"dir/", -1},
      {"C:", -1},
      {"", -1},
      {".hidden", 3},
      {"Pictures", -1},
  };
  for (const auto& c : cases) {
    FileHandleC* found = list->find_file(c.name);
    EXPECT_EQ(found, c.index < 0 ? nullptr : list->get_file(unsigned(c.index))) << c.name;
  }
}

TEST(FileListTest, IndicesOutOfRangeChangeNothing) {
  ReleasablePtr<FileListC> list(new FileListC());
  list->add_file(importable("a.png"), nullptr);
  EXPECT_EQ(list->get_file(1), nullptr);
  list->remove_file(1);
  EXPECT_EQ(list->get_file_count(), 1);
  EXPECT_EQ(list->open_editor(0, nullptr, nullptr, nullptr), 1);  // no undo record
  list->reload_file(0, nullptr);
  EXPECT_EQ(list->get_file(0)->get_importable()->get_filename(), std::string("a.png"));
  // Without an undo record a removed entry and its importable are released.
  list->remove_file(0);
  EXPECT_EQ(list->get_file_count(), 0);
}

// Equality needs the same class id and the exact file name, so unlike find_file it tells "A.png"
// from "a.png".
TEST(FileListTest, EqualityAndFindEqual) {
  ReleasablePtr<RecordingImportableC> a(importable("a.png"));
  ReleasablePtr<RecordingImportableC> a2(importable("a.png"));
  ReleasablePtr<RecordingImportableC> upper(importable("A.png"));
  ReleasablePtr<RecordingImportableC> other(importable("a.png", ClassIdC(1, 2)));
  EXPECT_TRUE(a->equals(a2.get()));
  EXPECT_FALSE(a->equals(upper.get()));
  EXPECT_FALSE(a->equals(other.get()));
  EXPECT_FALSE(a->equals(nullptr));
  ReleasablePtr<RecordingImportableC> base_defaults(importable("x"));
  // The qualified call bypasses virtual dispatch and reaches the base class default.
  EXPECT_FALSE(base_defaults->ImportableC::load_file("y", nullptr));
  EXPECT_FALSE(base_defaults->create_new(nullptr));
  EXPECT_TRUE(base_defaults->open_editor(nullptr, nullptr, nullptr));
  EXPECT_FALSE(base_defaults->has_editor());
  EXPECT_EQ(base_defaults->get_reference_count(), 0);

  ReleasablePtr<FileListC> list(new FileListC());
  list->add_folder("f", nullptr);
  FileHandleC* handle = list->add_file(importable("a.png"), nullptr);
  EXPECT_EQ(list->find_equal(a.get()), handle);
  EXPECT_EQ(list->find_equal(upper.get()), nullptr);
}

TEST(FileListTest, EditsHandTheUndoRecordWhatChanged) {
  auto log = std::make_shared<CallLogC>();
  RecordingUndoC undo;
  ReleasablePtr<FileListC> list(new FileListC());
  list->set_undo(&undo);
  FileHandleC* folder = list->add_folder("dir", nullptr);
  EXPECT_EQ(folder->get_flags(), FileHandleC::FLAG_FOLDER);
  EXPECT_EQ(folder->get_importable(), nullptr);
  FileHandleC* handle = list->add_file(importable("a.png", RECORDING_IMPORTABLE_CLASS, log), folder);
  EXPECT_EQ(handle->get_parent_folder(), folder);
  // Two additions give three records, since a file brings an importable besides its handle.
  EXPECT_EQ(undo.calls(), (std::vector<std::string>{"added", "added", "added"}));

  ImportableC* before = handle->get_importable();
  list->replace_file(1, "b.png", nullptr);
  EXPECT_STREQ(handle->get_importable()->get_filename(), "b.png");
  list->reload_file(1, nullptr);
  EXPECT_STREQ(handle->get_importable()->get_filename(), "b.png");
  EXPECT_NE(handle->get_importable(), before);
  // One load comes from replace_file and one from reload_file; both are seen because the new
  // importables write to the same log.
  EXPECT_EQ(log->count_prefix("b.png load_file"), 2);
  EXPECT_EQ(handle->get_undo(), nullptr);  // given back its previous record

  EXPECT_EQ(list->open_editor(0, nullptr, nullptr, nullptr), 0);  // a folder
  EXPECT_EQ(list->open_editor(1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(list->open_editor(2, nullptr, nullptr, nullptr), 1);  // out of range

  list->remove_handle(handle);
  EXPECT_EQ(list->get_file_count(), 1);
  const auto& d = undo.discardable_data();
  EXPECT_EQ(d[d.size() - 1].first, handle);
  EXPECT_EQ(d[d.size() - 1].second, UNDO_OBJECT_REMOVED);
  // Detaches the record so that the list is released without it.
  list->set_undo(nullptr);
}

// An importable that counts its releases and is freed by the test itself.
class CountedImportableC : public RecordingImportableC {
 public:
  // Only counts, so a second release shows up as a number instead of destroying the object twice,
  // and the count can be read after both lists are gone.
  void release() override { ++releases; }
  void destroy() { RecordingImportableC::release(); }
  int releases = 0;
};

// A duplicate shares the handles of its source; each handle and importable is
// released once, by the list that owns them, whichever list goes first.
TEST(FileListTest, DuplicatesShareHandlesWithoutReleasingThemTwice) {
  for (bool source_first : {true, false}) {
    auto* picture = new CountedImportableC();
    FileListC* list = new FileListC();
    FileHandleC* handle = list->add_file(picture, nullptr);
    list->add_folder("dir", nullptr);
    auto* copy = static_cast<FileListC*>(list->duplicate());
    ASSERT_EQ(copy->get_file_count(), 2);
    EXPECT_EQ(copy->get_file(0), handle);
    // Copying the duplicate back keeps the handles with their owner.
    list->copy(copy);
    EXPECT_EQ(list->get_file(0), handle);
    if (source_first) {
      copy->release();
      // The copy does not own the handles, so releasing it leaves the importable alone.
      EXPECT_EQ(picture->releases, 0);
      list->release();
    } else {
      list->release();
      copy->release();
    }
    EXPECT_EQ(picture->releases, 1) << source_first;
    picture->destroy();
  }
}

TEST(FileHandleTest, CopiesShareTheImportable) {
  ReleasablePtr<RecordingImportableC> a(importable("a.png"));
  ReleasablePtr<FileHandleC> h(new FileHandleC());
  EXPECT_EQ(h->get_save_index(), -1);
  EXPECT_EQ(h->get_folder_index(), -1);
  h->set_importable(a.get());
  h->inc_ref_count();
  h->inc_ref_count();
  h->set_flags(0x5);
  h->toggle_flags(0x1);
  // Neither handle owns the importable: copy, h and a are each released at the end of the test,
  // and only a may release the importable.
  ReleasablePtr<FileHandleC> copy(static_cast<FileHandleC*>(h->duplicate()));
  EXPECT_EQ(copy->get_importable(), a.get());
  EXPECT_EQ(copy->get_ref_count(), 2);
  // 0x5 with bit 0x1 toggled is 0x4; the copy takes over flags and count as they stand.
  EXPECT_EQ(copy->get_flags(), 0x4u);
  h->reset_ref_count();
  EXPECT_EQ(h->get_ref_count(), 0);
}

}  // namespace
