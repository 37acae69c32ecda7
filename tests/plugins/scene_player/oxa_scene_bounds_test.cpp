// What a stored scene stream may make the player hold: a stream past the cap,
// or one whose buffer cannot be had, leaves that entry without a scene.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "engine/foundation/node.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tests/support/address_space_limit.h"

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class SceneBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }

  // The stream chunk's data (behind its size word) of a saved scene of two nodes.
  static std::vector<uint8_t> GoodStream() {
    RefPtr<Node> root = new Node();
    root->AttachChild(new Node());
    return StreamOf(root);
  }

  // The stream chunk's data (behind its size word) of the saved scene.
  static std::vector<uint8_t> StreamOf(Node* root) {
    ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
    importer->set_root(root, "good.oxa");
    MemoryChunkWriterC writer;
    EXPECT_EQ(importer->save(&writer), 0);
    const std::vector<uint8_t>& saved = writer.get_data();
    const size_t stream_chunk = saved[8] | saved[9] << 8;  // behind chunk 0x1000
    return std::vector<uint8_t>(saved.begin() + static_cast<std::ptrdiff_t>(stream_chunk + 16), saved.end());
  }

  // A file of the importer's chunks: the header naming huge.oxa, then a stream
  // chunk that stores stream_size bytes beginning with prefix (the rest reads
  // as zeros and takes no disk space).
  static std::string SparseEntry(const std::vector<uint8_t>& prefix, uint32_t stream_size) {
    static int counter = 0;
    const std::string path =
        testing::TempDir() + "scene_bounds_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".dmo";
    std::vector<uint8_t> head(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    const std::string name = "huge.oxa";
    put_u32(head, OxaSceneImporterC::CHUNK_HEADER);
    put_u32(head, OxaSceneImporterC::CHUNK_VERSION);
    put_u32(head, static_cast<uint32_t>(12 + 2 + name.size() + 16));
    head.push_back(static_cast<uint8_t>(name.size()));
    head.push_back(0);
    for (char c : name) head.push_back(static_cast<uint8_t>(c));
    for (uint32_t word : {30u, 0u, 0u, 60u}) put_u32(head, word);
    put_u32(head, OxaSceneImporterC::CHUNK_STREAM);
    put_u32(head, OxaSceneImporterC::CHUNK_VERSION);
    put_u32(head, 12 + 4 + stream_size);
    put_u32(head, stream_size);
    head.insert(head.end(), prefix.begin(), prefix.end());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {};
    std::fwrite(head.data(), 1, head.size(), file);
    const long rest = static_cast<long>(stream_size - prefix.size());
    if (rest > 0) {
      std::fseek(file, rest - 1, SEEK_CUR);
      std::fputc(0, file);
    }
    std::fclose(file);
    return path;
  }

  static int LoadFile(const std::string& path, OxaSceneImporterC& importer) {
    ChunkReaderC reader;
    if (reader.open(path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != 0) return -1;
    return importer.load(&reader);
  }
};

TEST_F(SceneBoundsTest, StreamsPastTheCapAreLeftOut) {
  const std::vector<uint8_t> good = GoodStream();
  ASSERT_FALSE(good.empty());
  struct CaseC {
    std::string name;
    uint32_t stream_size;
  };
  // A good stream padded to one byte past the cap, and a 3.75 GB one: the
  // file really holds both, but neither is read.
  const std::vector<CaseC> cases = {
      {"one byte past", OxaSceneImporterC::MAX_STREAM_BYTES + 1},
      {"3.75 GB", 0xF0000000u},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::string path = SparseEntry(good, tc.stream_size);
    ASSERT_FALSE(path.empty());
    platform::DebugOutputCapture debug;
    ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
    EXPECT_EQ(LoadFile(path, *importer), OxaSceneImporterC::LOAD_BAD_STREAM);
    std::remove(path.c_str());
    EXPECT_FALSE(importer->get_root());
    EXPECT_NE(debug.text().find("Scene 'huge.oxa' left out: its stream is larger than 256 MB."), std::string::npos)
        << debug.text();
  }
  // The same stream within the cap loads.
  const std::string path = SparseEntry(good, static_cast<uint32_t>(good.size()));
  ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
  EXPECT_EQ(LoadFile(path, *importer), 0);
  std::remove(path.c_str());
  ASSERT_TRUE(importer->get_root());
  EXPECT_EQ(importer->get_root()->GetQuantity(), 1);
}

TEST_F(SceneBoundsTest, AStreamThatCannotBeHadIsLeftOut) {
  if (!test_support::kAllocationFailuresObservable) GTEST_SKIP() << "the sanitizer runtime dies on a failed allocation";
  const std::string path = SparseEntry(GoodStream(), 200u << 20);
  ASSERT_FALSE(path.empty());
  const int exit_code = test_support::run_with_address_space_headroom(size_t{64} << 20, [&] {
    ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
    if (LoadFile(path, *importer) != OxaSceneImporterC::LOAD_BAD_STREAM) return 1;
    return importer->get_root() ? 2 : 0;
  });
  std::remove(path.c_str());
  EXPECT_EQ(exit_code, 0);
}

TEST_F(SceneBoundsTest, ASceneThatCannotBeBuiltIsLeftOut) {
  if (!test_support::kAllocationFailuresObservable) GTEST_SKIP() << "the sanitizer runtime dies on a failed allocation";
  // A mesh of 40 MB of vertices: its stream can be had within the limit, the
  // stream and the scene built from it cannot.
  const int vertex_count = (40 << 20) / 12;
  RefPtr<Node> root = new Node();
  root->AttachChild(new TriMesh(vertex_count, new SmartVector3fDataContainer(vertex_count), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
  const std::vector<uint8_t> stream = StreamOf(root);
  const std::string entry = SparseEntry(stream, static_cast<uint32_t>(stream.size()));
  const std::string scene_file = testing::TempDir() + "scene_bounds_" + std::to_string(::getpid()) + ".oxa";
  {
    Stream out;
    out.AddTopLevel(root.Get());
    ASSERT_TRUE(out.SaveToFile(scene_file));
  }
  root = nullptr;
  struct CaseC {
    const char* name;
    bool (*load)(OxaSceneImporterC& importer, const std::string& entry, const std::string& scene_file);
    const char* file_name;
  };
  const CaseC cases[] = {
      {"document entry",
       [](OxaSceneImporterC& importer, const std::string& path, const std::string&) {
         return LoadFile(path, importer) == OxaSceneImporterC::LOAD_BAD_STREAM;
       },
       "huge.oxa"},
      {"scene file",
       [](OxaSceneImporterC& importer, const std::string&, const std::string& path) {
         return !importer.load_file(path.c_str(), nullptr);
       },
       nullptr},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::string named = tc.file_name != nullptr ? tc.file_name : scene_file;
    const int exit_code = test_support::run_with_address_space_headroom(size_t{64} << 20, [&] {
      platform::DebugOutputCapture debug;
      ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
      if (!tc.load(*importer, entry, scene_file)) return 1;
      if (importer->get_root()) return 2;
      const std::string line = "Scene '" + named + "' left out: not enough memory to build it.";
      return debug.text().find(line) != std::string::npos ? 0 : 3;
    });
    EXPECT_EQ(exit_code, 0);
  }
  std::remove(entry.c_str());
  std::remove(scene_file.c_str());
}

}  // namespace
