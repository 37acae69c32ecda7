/*
 * Checks the document builder from both ends: one test compares its raw output with a literal byte
 * array, the other writes a signature and several kinds of chunk and reads them back. The reader
 * has to follow the order of writing, opening each chunk, taking its fields in stored order and
 * closing it before the next. A small editable that saves a known word serves as both importable
 * and scene, so nested content can be recognised by its value.
 */
#include "core/document/document_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/editable.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An importable stand-in whose data is one chunk holding a word.
class WordEditableC : public EditableC {
 public:
  explicit WordEditableC(std::uint32_t word) : word(word) {}
  ReleasableObjectC* create() override { return new WordEditableC(0); }
  EditableC* create_linked(EditableC*) override { return nullptr; }
  void copy(const EditableC*) override {}
  void restore(EditableC*) override {}
  // Each step runs only while r is still 0, so the first writer error is returned and later calls
  // are skipped.
  int save(ChunkWriterC* w) override {
    int r = w->begin_chunk(0x1000, 1);
    if (r == 0) r = w->write_u32(word);
    if (r == 0) r = w->end_chunk();
    return r;
  }
  int load(ChunkReaderC*) override { return 0; }
  std::uint32_t word;
};

}  // namespace

TEST(DocumentBuilderTest, WritesTheStoredBytesOfTheTopLevel) {
  MemoryChunkWriterC w;
  DocumentBuilderC builder(&w);
  ASSERT_EQ(builder.write_signature(), 0);
  ASSERT_EQ(builder.write_creator("abc"), 0);
  ASSERT_EQ(builder.write_music_file_name("m.mp3"), 0);
  // Hand-written from the container tables.
  const Bytes expected = {
      'B',  'R',  'A',  'S',  'K',  '|',  'V',  'E',  'L',  'D',  'R',  'A', 'N', 'E', 0x00, 0x30, 0x00,
      0x00, 0x01, 0x00, 0x01, 0x00, 0x11, 0x00, 0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00, 0x40, 0x00,
      0x00, 0x01, 0x00, 0x01, 0x00, 0x13, 0x00, 0x00, 0x00, 0x05, 0x00, 'm', '.', 'm', 'p',  '3',
  };
  // Both size fields count their own 12-byte header: 12 + 2 length bytes + 3 characters is 0x11
  // for "abc", and 12 + 2 + 5 is 0x13 for "m.mp3". Strings carry no terminating zero.
  EXPECT_EQ(w.get_data(), expected);
}

TEST(DocumentBuilderTest, FileEntriesDeviceAndCompositionReadBack) {
  MemoryChunkWriterC w;
  DocumentBuilderC builder(&w);
  WordEditableC importable(0xCAFE);
  WordEditableC scene(0xBEEF);
  ASSERT_EQ(builder.write_signature(), 0);
  ASSERT_EQ(builder.begin_device(CLASS_OPENGL_DEVICEDRIVER, "OpenGL"), 0);
  // begin_device leaves its chunk open, so the caller closes it; the entry and composition calls
  // below close their own, as the depth check shows.
  ASSERT_EQ(builder.end_chunk(), 0);
  ASSERT_EQ(builder.write_folder_entry("Pictures"), 0);
  ASSERT_EQ(builder.write_file_entry(ClassIdC(0x66600001, 0x10), "PNG", &importable, 0), 0);
  ASSERT_EQ(builder.write_composition(&scene), 0);
  EXPECT_EQ(w.get_chunk_depth(), 0);

  MemoryChunkReaderC r;
  ASSERT_EQ(r.open_memory(w.data(), w.size(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_OK);
  ClassIdC id;
  std::string text;
  std::uint32_t flags = 0;
  std::int32_t parent = 0;
  std::uint32_t word = 0;

  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  EXPECT_EQ(r.get_chunk_id(), DOCUMENT_CHUNK_DEVICE);
  EXPECT_EQ(r.get_chunk_version(), DOCUMENT_VERSION);
  ASSERT_EQ(r.read_class_id(id), CHUNK_OK);
  ASSERT_EQ(r.read_string(text), CHUNK_OK);
  EXPECT_EQ(id, CLASS_OPENGL_DEVICEDRIVER);
  EXPECT_EQ(text, "OpenGL");
  // The reader reports the payload without the header: 8 bytes of class id, 2 of string length and
  // 6 characters. Having read the fields does not lower it.
  EXPECT_EQ(r.get_chunk_size(), 8u + 2u + 6u);
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);

  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  EXPECT_EQ(r.get_chunk_id(), DOCUMENT_CHUNK_FILE);
  ASSERT_EQ(r.read_u32(flags), CHUNK_OK);
  ASSERT_EQ(r.read_i32(parent), CHUNK_OK);
  ASSERT_EQ(r.read_string(text), CHUNK_OK);
  EXPECT_EQ(flags & DOCUMENT_FILE_FOLDER, DOCUMENT_FILE_FOLDER);
  EXPECT_EQ(parent, -1);
  EXPECT_EQ(text, "Pictures");
  ASSERT_EQ(r.open_chunk(), CHUNK_END);  // nothing follows a folder's name
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);

  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  ASSERT_EQ(r.read_u32(flags), CHUNK_OK);
  ASSERT_EQ(r.read_i32(parent), CHUNK_OK);
  // A file entry has a class id between parent and name, which the folder entry lacks.
  ASSERT_EQ(r.read_class_id(id), CHUNK_OK);
  ASSERT_EQ(r.read_string(text), CHUNK_OK);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(parent, 0);
  EXPECT_EQ(id, ClassIdC(0x66600001, 0x10));
  EXPECT_EQ(text, "PNG");
  ASSERT_EQ(r.open_chunk(), CHUNK_OK);  // the importable's own chunk
  ASSERT_EQ(r.read_u32(word), CHUNK_OK);
  EXPECT_EQ(word, 0xCAFEu);
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);
  // CHUNK_END here means only that this entry holds no more chunks; it is still closed before the
  // composition is opened.
  ASSERT_EQ(r.open_chunk(), CHUNK_END);
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);

  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  EXPECT_EQ(r.get_chunk_id(), DOCUMENT_CHUNK_COMPOSITION);
  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  ASSERT_EQ(r.read_u32(word), CHUNK_OK);
  EXPECT_EQ(word, 0xBEEFu);
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);
  EXPECT_EQ(r.open_chunk(), CHUNK_END);  // the end of the data is sticky from here
}
