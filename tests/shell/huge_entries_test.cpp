// The embedded demo with one file entry whose stored picture or scene stream
// is 3.75 GB, really held by the (sparse) document file: the player leaves
// that entry out without reading it and plays the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/scene.h"
#include "core/player/player.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "plugins/image/png_importer.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "shell/builtin_classes.h"
#include "tests/shell/shell_test_paths.h"
#include "tests/support/address_space_limit.h"

namespace {

constexpr uint32_t kHugeSize = 0xF0000000u;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t u32_at(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

void put_chunk(std::vector<uint8_t>& out, uint32_t id, uint32_t version, const std::vector<uint8_t>& data) {
  put_u32(out, id);
  put_u32(out, version);
  put_u32(out, static_cast<uint32_t>(12 + data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> string_form(const std::string& text) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(text.size()), 0};
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}

struct HugeEntryC {
  const char* name;
  uint32_t class_word;
  const char* class_name;
  std::vector<uint8_t> leading_chunks;  // the importer's chunks before the huge one
  uint32_t huge_id;
  uint32_t huge_version;
};

// The demo's creator, music and device chunks, the huge entry, then the demo's
// composition. Empty when the demo cannot be read.
std::string write_document(const HugeEntryC& entry) {
  std::ifstream in(shell_test::content_path("demo.dmo"), std::ios::binary);
  const std::vector<uint8_t> demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (demo.size() < DOCUMENT_SIGNATURE_LENGTH) return {};
  std::vector<uint8_t> head(demo.begin(), demo.begin() + DOCUMENT_SIGNATURE_LENGTH);
  std::vector<uint8_t> composition;
  for (size_t at = DOCUMENT_SIGNATURE_LENGTH; at + 12 <= demo.size();) {
    const uint32_t id = u32_at(demo, at), size = u32_at(demo, at + 8);
    if (size < 12 || at + size > demo.size()) return {};
    const auto chunk = demo.begin() + static_cast<std::ptrdiff_t>(at);
    if (id == 0x3000 || id == 0x4000 || id == 0x5000) head.insert(head.end(), chunk, chunk + size);
    if (id == 0x2000) composition.insert(composition.end(), chunk, chunk + size);
    at += size;
  }
  std::vector<uint8_t> pre;
  put_u32(pre, 0);           // flags
  put_u32(pre, 0xFFFFFFFF);  // no parent folder
  put_u32(pre, entry.class_word);
  put_u32(pre, 0x10);
  const auto class_name = string_form(entry.class_name);
  pre.insert(pre.end(), class_name.begin(), class_name.end());
  pre.insert(pre.end(), entry.leading_chunks.begin(), entry.leading_chunks.end());
  put_u32(pre, entry.huge_id);
  put_u32(pre, entry.huge_version);
  put_u32(pre, 16 + kHugeSize);
  put_u32(pre, kHugeSize);
  put_u32(head, 0x1000);
  put_u32(head, 0x10001);
  put_u32(head, static_cast<uint32_t>(12 + pre.size()) + kHugeSize);
  head.insert(head.end(), pre.begin(), pre.end());

  const std::string path =
      testing::TempDir() + "huge_entries_" + std::to_string(::getpid()) + "_" + entry.name + ".dmo";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  std::fwrite(head.data(), 1, head.size(), file);
  std::fseek(file, static_cast<long>(kHugeSize), SEEK_CUR);
  std::fwrite(composition.data(), 1, composition.size(), file);
  std::fclose(file);
  return path;
}

// Loads the document; 0 when the player took it, left the one entry empty,
// said nothing in a message box and named the file on the debug output.
int load_leaving_the_entry_out(const std::string& path, const char* file_name) {
  platform::MessageBoxRecorder boxes;
  platform::DebugOutputCapture debug;
  PlayerC player;
  shell::register_builtin_classes(player);
  if (!player.init(nullptr, false)) return 10;
  if (player.load_document(path.c_str()) != 0) return 11;
  if (!boxes.calls().empty()) return 12;
  if (player.get_file_list()->get_file_count() != 1) return 13;
  ImportableC* importable = player.get_file_list()->get_file(0)->get_importable();
  if (auto* picture = dynamic_cast<PngImporterC*>(importable)) {
    if (picture->get_pixels() != nullptr) return 14;
  } else if (auto* scene = dynamic_cast<OxaSceneImporterC*>(importable)) {
    if (scene->get_root()) return 15;
  } else {
    return 16;
  }
  if (player.get_scene() == nullptr || player.get_scene()->get_end_time() <= 0) return 17;
  if (debug.text().find(std::string("'") + file_name + "' left out") == std::string::npos) return 18;
  return 0;
}

TEST(HugeEntries, AreLeftOutUnreadAndTheShowLoads) {
  std::vector<uint8_t> picture_chunks;
  put_chunk(picture_chunks, 0x1000, 1, string_form("huge.png"));
  put_chunk(picture_chunks, 0x2000, 1, {1});
  std::vector<uint8_t> scene_header = string_form("huge.oxa");
  scene_header.resize(scene_header.size() + 16, 0);
  std::vector<uint8_t> scene_chunks;
  put_chunk(scene_chunks, 0x1000, 104, scene_header);
  const std::vector<HugeEntryC> cases = {
      {"huge.png", 0x66600003, "KVR PNG Image", picture_chunks, 0x3000, 1},
      {"huge.oxa", 0x66600009, "KVR OXA Scene", scene_chunks, 0x2000, 104},
  };
  for (const HugeEntryC& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::string path = write_document(tc);
    ASSERT_FALSE(path.empty());
    // Where a failed allocation can be seen, the load runs with far less
    // memory than the entry claims.
    const int result = test_support::kAllocationFailuresObservable
                           ? test_support::run_with_address_space_headroom(
                                 size_t{1} << 30, [&] { return load_leaving_the_entry_out(path, tc.name); })
                           : load_leaving_the_entry_out(path, tc.name);
    std::remove(path.c_str());
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
