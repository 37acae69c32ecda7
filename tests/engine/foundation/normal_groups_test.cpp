// The normal-group lists take from the heap no more than the scene's budget is
// charged for them, and a build the budget refuses is walked once however many
// meshes share its data. The heap is measured by counting every block the
// program allocates.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// Every block allocated through operator new: the bytes asked for, summed,
// and the bytes live blocks take from the allocator (with its size word).
struct HeapCount {
  std::atomic<std::size_t> asked{0};
  std::atomic<std::size_t> live{0};
};

HeapCount& Heap() {
  static HeapCount count;
  return count;
}

std::size_t BlockBytes(void* block) {
  return malloc_usable_size(block) + sizeof(std::size_t);
}

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  Heap().asked.fetch_add(size, std::memory_order_relaxed);
  Heap().live.fetch_add(BlockBytes(block), std::memory_order_relaxed);
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  Heap().live.fetch_sub(BlockBytes(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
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

namespace {

struct MeshData {
  RefPtr<SmartVector3fDataContainer> vertices;
  RefPtr<SmartIntDataContainer> indices;
  RefPtr<SmartIntDataContainer> groups;
  int32_t primitive_type;
};

MeshData Data(const std::vector<Vector3>& positions, const std::vector<int32_t>& indices,
              const std::vector<int32_t>& groups, int32_t primitive_type = TriMesh::PT_TRIANGLES) {
  MeshData data{new SmartVector3fDataContainer(static_cast<int>(positions.size())),
                new SmartIntDataContainer(static_cast<int>(indices.size())),
                new SmartIntDataContainer(static_cast<int>(groups.size())), primitive_type};
  data.vertices->GetVector() = positions;
  data.indices->GetVector() = indices;
  data.groups->GetVector() = groups;
  return data;
}

RefPtr<TriMesh> MeshOver(const MeshData& data) {
  const int triangles = static_cast<int>(data.groups->GetVector().size());
  RefPtr<TriMesh> mesh(new TriMesh(data.vertices->GetQuantity(), data.vertices, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, triangles, data.indices, data.groups));
  mesh->SetPrimitiveType(data.primitive_type);
  return mesh;
}

// Every vertex at one position, each triangle naming three neighbours: each
// corner's list names all the vertices.
MeshData Coincident(int vertices, int triangles, int32_t group) {
  std::vector<int32_t> indices;
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) indices.push_back((t + k) % vertices);
  }
  return Data(std::vector<Vector3>(static_cast<std::size_t>(vertices), Vector3(1, 2, 3)), indices,
              std::vector<int32_t>(static_cast<std::size_t>(triangles), group));
}

// A strip over a grid of distinct positions: lists of four entries.
MeshData Strip(int vertices) {
  std::vector<Vector3> grid;
  std::vector<int32_t> indices;
  for (int v = 0; v < vertices; ++v) {
    grid.emplace_back(static_cast<float>(v % 2), static_cast<float>(v / 2), 0.0f);
    indices.push_back(v);
  }
  return Data(grid, indices, std::vector<int32_t>(static_cast<std::size_t>(vertices - 2), 1),
              TriMesh::PT_TRIANGLE_STRIP);
}

std::vector<uint8_t> CorpusFile(const char* name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class NormalGroupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

// What the lists of one mesh take from the heap, against what the budget is
// charged for them while they live.
TEST_F(NormalGroupsTest, TheListsTakeNoMoreThanTheirCharge) {
  std::vector<int32_t> mixed_groups(96);
  for (std::size_t t = 0; t < mixed_groups.size(); ++t) mixed_groups[t] = static_cast<int32_t>(t % 3);
  struct Case {
    const char* what;
    MeshData data;
  };
  const Case cases[] = {
      {"long lists", Coincident(64, 256, 1)},
      {"lists of group 0", Coincident(64, 256, 0)},
      {"a strip", Strip(2000)},
      {"groups 0, 1 and 2",
       Data(Coincident(32, 96, 0).vertices->GetVector(), Coincident(32, 96, 0).indices->GetVector(), mixed_groups)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<TriMesh> mesh = MeshOver(c.data);
    auto budget = std::make_shared<SceneBudget>("lists.oxa");
    const ScopedSceneBudget scope(budget);
    const std::size_t live = Heap().live.load();
    mesh->PrepareNormalGroups();
    ASSERT_EQ(mesh->GetNormalGroupCount(), mesh->GetTriangleQuantity());
    const std::size_t taken = Heap().live.load() - live;
    EXPECT_GT(taken, 0u);
    EXPECT_LE(taken, budget->GetBytesInUse());
    mesh->FreeNormalGroups();
    EXPECT_EQ(Heap().live.load(), live);
    EXPECT_EQ(budget->GetBytesInUse(), 0u);
  }
}

// Meshes sharing their data ask for the same lists: once the budget refuses
// them, the meshes after the first are refused without a walk (nothing more
// is allocated), and each is left without triangles. Moved vertices make a
// new build, which is tried again.
TEST_F(NormalGroupsTest, ARefusedBuildIsWalkedOnceForTheMeshesSharingItsData) {
  const MeshData data = Coincident(512, 4096, 1);
  std::vector<RefPtr<TriMesh>> meshes;
  for (int m = 0; m < 64; ++m) meshes.push_back(MeshOver(data));
  auto budget = std::make_shared<SceneBudget>("refused.oxa");
  budget->SetByteLimit(std::size_t{1} << 20);
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  const std::size_t before = Heap().asked.load();
  meshes[0]->PrepareNormalGroups();
  const std::size_t first = Heap().asked.load() - before;
  EXPECT_GT(first, 512 * sizeof(int32_t)) << "the first build walks the triangles";
  for (std::size_t m = 1; m < meshes.size(); ++m) meshes[m]->PrepareNormalGroups();
  EXPECT_EQ(Heap().asked.load() - before, first);
  for (const RefPtr<TriMesh>& mesh : meshes) {
    EXPECT_EQ(mesh->GetTriangleQuantity(), 0);
    EXPECT_EQ(mesh->GetNormalGroupCount(), 0);
  }
  EXPECT_EQ(budget->GetBytesInUse(), 0u);

  data.vertices->MarkChanged();
  RefPtr<TriMesh> moved = MeshOver(data);
  const std::size_t again = Heap().asked.load();
  moved->PrepareNormalGroups();
  EXPECT_GT(Heap().asked.load() - again, 512 * sizeof(int32_t)) << "a build over moved vertices is walked";
  EXPECT_EQ(moved->GetTriangleQuantity(), 0);
}

// The found streams, loaded as a player loads them. 1,024 meshes sharing
// 40,000 triangles of coincident vertices in one group: the lists are refused
// once, and the load allocates a small multiple of the stream's bytes. 64
// meshes sharing 75,000 triangles: what the load leaves on the heap is what
// the budget is charged plus a small multiple of the stream's bytes.
TEST_F(NormalGroupsTest, FoundNormalStreamsLoadWithinTheirCharge) {
  struct Case {
    const char* name;
    bool refused;
  };
  for (const Case c : {Case{"load_normal_refusals", true}, Case{"load_normal_lists", false}}) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> data = CorpusFile(c.name);
    ASSERT_FALSE(data.empty());
    auto budget = std::make_shared<SceneBudget>(std::string(c.name) + ".oxa");
    platform::DebugOutputCapture capture;
    const std::size_t asked = Heap().asked.load();
    const std::size_t live = Heap().live.load();
    std::vector<RefPtr<Object>> tops;
    {
      const ScopedSceneBudget scope(budget);
      tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    }
    ASSERT_FALSE(tops.empty());
    const std::size_t allocated = Heap().asked.load() - asked;
    const std::size_t kept = Heap().live.load() - live;
    if (c.refused) {
      EXPECT_LE(allocated, 64 * data.size());
    }
    EXPECT_LE(kept, budget->GetBytesInUse() + 16 * data.size());
    EXPECT_LE(budget->GetBytesInUse(), SceneBudget::DEFAULT_BYTE_LIMIT);
  }
}

}  // namespace
