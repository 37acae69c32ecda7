// Whichever one allocation of a scene entry's load fails, the entry is left out
// and everything the load made is freed: no exception leaves the importer, and
// the live allocations and engine objects return to what they were. Under
// LeakSanitizer a leak check after each walk also sees memory the engine's
// counts miss.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tests/support/sanitizer_build.h"
#include "tools/demo_scene_3d.h"
#include "tools/demo_scene_flight.h"
#include "tools/demo_scene_hall.h"
#include "tools/demo_scene_machine.h"
#include "tools/demo_scene_sparks.h"

#ifdef SF_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The failure points: while armed, every operator new is one point, and the
// one numbered fail_at (from 0) fails; the others succeed. Live blocks are
// counted all the time.
struct AllocationPoints {
  std::atomic<bool> armed{false};
  std::atomic<long> counted{0};
  std::atomic<long> fail_at{-1};
  std::atomic<long> live{0};
};

AllocationPoints& Points() {
  static AllocationPoints points;
  return points;
}

// True when this allocation is the point that fails.
bool FailsHere() {
  AllocationPoints& points = Points();
  if (!points.armed.load(std::memory_order_relaxed)) return false;
  return points.counted.fetch_add(1, std::memory_order_relaxed) == points.fail_at.load(std::memory_order_relaxed);
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (FailsHere()) return nullptr;
  if (size == 0) size = 1;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block != nullptr) Points().live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  Points().live.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
  Free(block);
}
void operator delete[](void* block) noexcept {
  Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  Free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  Free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  Free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  Free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Free(block);
}

namespace {

// Counts the allocations of what runs inside it, failing the one numbered
// fail_at (-1: none).
class ArmedPoints {
 public:
  explicit ArmedPoints(long fail_at) {
    Points().counted = 0;
    Points().fail_at = fail_at;
    Points().armed = true;
  }
  ~ArmedPoints() { Points().armed = false; }
  ArmedPoints(const ArmedPoints&) = delete;
  ArmedPoints& operator=(const ArmedPoints&) = delete;
  long GetCounted() const { return Points().counted; }
};

// A document entry of the scene importer: its header chunk and its stream chunk.
std::vector<uint8_t> EntryOf(const std::string& file_name, const std::vector<uint8_t>& stream) {
  MemoryChunkWriterC writer;
  writer.write(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
  writer.begin_chunk(OxaSceneImporterC::CHUNK_HEADER, OxaSceneImporterC::CHUNK_VERSION);
  writer.write_name(file_name.c_str());
  for (int32_t word : {30, 0, 0, 300}) writer.write_i32(word);
  writer.end_chunk();
  writer.begin_chunk(OxaSceneImporterC::CHUNK_STREAM, OxaSceneImporterC::CHUNK_VERSION);
  writer.write_u32(static_cast<uint32_t>(stream.size()));
  writer.write(stream.data(), stream.size());
  writer.end_chunk();
  return writer.get_data();
}

std::vector<uint8_t> StreamOf(const RefPtr<Node>& root) {
  Stream out;
  out.AddTopLevel(root.Get());
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(out.SaveToBuffer(bytes));
  return bytes;
}

// A stream of the scene-graph fuzzer's corpus, whole; empty when it cannot be read.
std::vector<uint8_t> CorpusStream(const char* name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct LoadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> stream;
  // Whether the whole load gives a scene (the cycle streams are refused).
  bool has_scene;
  // Every stride-th failure point is tried, from the first.
  long stride;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

struct Outcome {
  int result = -1;
  bool threw = false;
  bool has_root = false;
  std::string output;
  // Allocations and engine objects the load left behind.
  long kept_blocks = 0;
  int kept_objects = 0;
};

class DemoSceneLoadFailuresTest : public ::testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override { StartEngine(); }
  void TearDown() override { StopEngine(); }

  // Loads the entry with the allocation numbered fail_at failing; counts the
  // load's allocations into points.
  static Outcome Load(const std::vector<uint8_t>& entry, long fail_at, long* points) {
    Outcome outcome;
    // Room for the output, so that taking it keeps nothing new.
    outcome.output.reserve(4096);
    const long live_blocks = Points().live;
    const int live_objects = Object::GetLiveObjectCount();
    {
      platform::DebugOutputCapture debug;
      ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
      MemoryChunkReaderC reader;
      if (reader.open_memory(entry.data(), entry.size(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK) {
        return outcome;
      }
      {
        const ArmedPoints armed(fail_at);
        try {
          outcome.result = importer->load(&reader);
        } catch (...) {
          outcome.threw = true;
        }
        if (points != nullptr) *points = armed.GetCounted();
      }
      outcome.has_root = static_cast<bool>(importer->get_root());
      importer.reset();
      outcome.output = debug.text().substr(0, outcome.output.capacity());
    }
    outcome.kept_blocks = Points().live - live_blocks;
    outcome.kept_objects = Object::GetLiveObjectCount() - live_objects;
    return outcome;
  }
};

TEST_P(DemoSceneLoadFailuresTest, AnyFailedAllocationLeavesTheEntryOutAndFreesTheLoad) {
  const LoadCase& c = GetParam();
  const std::string file_name = std::string(c.name) + ".oxa";
  const std::vector<uint8_t> stream = c.stream();
  ASSERT_FALSE(stream.empty());
  const std::vector<uint8_t> entry = EntryOf(file_name, stream);

  // A first load makes whatever the engine keeps from one load to the next.
  long points = 0;
  const Outcome whole = Load(entry, -1, &points);
  ASSERT_FALSE(whole.threw);
  ASSERT_EQ(whole.has_root, c.has_scene);
  ASSERT_GT(points, 0);
  const Outcome again = Load(entry, -1, nullptr);
  ASSERT_EQ(again.result, whole.result);
  ASSERT_EQ(again.kept_blocks, 0) << "a whole load keeps memory";
  ASSERT_EQ(again.kept_objects, 0);

  int failed = 0;
  for (long at = 0; at < points && failed < 5; at += c.stride) {
    const Outcome outcome = Load(entry, at, nullptr);
    const bool left_out = !outcome.has_root && outcome.result == OxaSceneImporterC::LOAD_BAD_STREAM;
    // A load may do without what it could not have and go on.
    const bool went_on = outcome.result == whole.result && !outcome.threw;
    if (outcome.threw || !(left_out || went_on) || outcome.kept_blocks != 0 || outcome.kept_objects != 0) {
      ++failed;
      ADD_FAILURE() << "allocation " << at << " of " << points << ": threw " << outcome.threw << ", result "
                    << outcome.result << ", root " << outcome.has_root << ", " << outcome.kept_blocks << " blocks and "
                    << outcome.kept_objects << " objects kept\n"
                    << outcome.output;
    }
  }
#ifdef SF_TEST_ASAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// The small scenes and the two cycle streams at every point; the large scenes
// at a stride that keeps the walk short.
INSTANTIATE_TEST_SUITE_P(
    Show, DemoSceneLoadFailuresTest,
    ::testing::Values(LoadCase{"forge", [] { return StreamOf(demo_scene_3d::build_forge()); }, true, 1},
                      LoadCase{"sparks", [] { return StreamOf(demo_scene_sparks::build_sparks()); }, true, 1},
                      LoadCase{"hall", [] { return StreamOf(demo_scene_hall::build_hall()); }, true, 5},
                      LoadCase{"flight", [] { return StreamOf(demo_scene_flight::build_flight()); }, true, 13},
                      LoadCase{"machine", [] { return StreamOf(demo_scene_machine::build_machine()); }, true, 61},
                      LoadCase{"morph_controller_cycle", [] { return CorpusStream("morph_controller_cycle"); }, false,
                               1},
                      LoadCase{"ik_controller_cycle", [] { return CorpusStream("ik_controller_cycle"); }, false, 1}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
