/*
 * Tests how file references are resolved after loading: the reader collects pairs of a field's
 * address and an entry index, and the patcher, which was given the handles in entry order, writes
 * the handles into the fields. Apply returns how many references failed, and the reader gets one
 * error for each. A loader that gives an object up takes a mark before the object loads and drops
 * what was registered since, before anything is applied.
 */
#include "core/player/file_patcher.h"

#include <gtest/gtest.h>

#include "core/document/file_handle.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/releasable_object.h"

namespace {

TEST(FilePatcherTest, WritesHandlesOfValidIndicesOnly) {
  ReleasablePtr<FileHandleC> first(new FileHandleC());
  ReleasablePtr<FileHandleC> third(new FileHandleC());
  FilePatcherC patcher;
  patcher.add_entry(first.get());
  patcher.add_entry(nullptr);  // an entry whose object was not made
  patcher.add_entry(third.get());

  // Fields start on this handle, so a refused index shows as an unchanged field. For index 2,
  // which expects the same handle, the count of four failures tells that it was not refused.
  FileHandleC* const untouched = third.get();
  const struct {
    int index;
    FileHandleC* expected;
  } cases[] = {{0, first.get()}, {2, third.get()}, {1, untouched}, {-1, untouched}, {3, untouched}, {99, untouched}};
  MemoryChunkReaderC reader;
  FileHandleC* fields[6];
  for (int i = 0; i < 6; ++i) {
    fields[i] = untouched;
    reader.add_file_patch(&fields[i], cases[i].index);
  }
  // The failures are 1, whose entry is null, and -1, 3 and 99, which lie outside the three
  // entries.
  EXPECT_EQ(patcher.apply(&reader), 4);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fields[i], cases[i].expected) << "index " << cases[i].index;
  ASSERT_EQ(reader.get_error_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(reader.get_error(i), "Load Doc: FileHandle patching failed.");
}

TEST(FilePatcherTest, PatchesOfAnObjectGivenUpAreNeverWrittenThrough) {
  ReleasablePtr<FileHandleC> handle(new FileHandleC());
  FilePatcherC patcher;
  patcher.add_entry(handle.get());
  MemoryChunkReaderC reader;

  FileHandleC* before = nullptr;
  reader.add_file_patch(&before, 0);
  // An object registers two references while it loads and is then given up:
  // its fields are gone when the references are resolved.
  const int mark = FilePatcherC::mark(&reader);
  FileHandleC** gone = new FileHandleC* [2] { nullptr, nullptr };
  reader.add_file_patch(&gone[0], 0);
  reader.add_file_patch(&gone[1], 0);
  patcher.drop_patches_since(&reader, mark);
  delete[] gone;
  FileHandleC* after = nullptr;
  reader.add_file_patch(&after, 0);

  // The two dropped references still count as failed, while those registered before the mark and
  // after the drop are resolved.
  EXPECT_EQ(patcher.apply(&reader), 2);  // a write into the freed fields would be caught by the sanitizer build
  EXPECT_EQ(before, handle.get());
  EXPECT_EQ(after, handle.get());
  EXPECT_EQ(reader.get_error_count(), 2);
}

TEST(FilePatcherTest, DroppingNothingKeepsEveryPatch) {
  ReleasablePtr<FileHandleC> handle(new FileHandleC());
  FilePatcherC patcher;
  patcher.add_entry(handle.get());
  MemoryChunkReaderC reader;
  FileHandleC* field = nullptr;
  reader.add_file_patch(&field, 0);
  // With the mark taken at the moment of the drop, the range is empty.
  patcher.drop_patches_since(&reader, FilePatcherC::mark(&reader));  // the object registered none
  EXPECT_EQ(patcher.apply(&reader), 0);
  EXPECT_EQ(field, handle.get());
  EXPECT_EQ(patcher.apply(nullptr), 0);
}

}  // namespace
