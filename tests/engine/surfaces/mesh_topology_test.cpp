/*
 * Checks the connectivity bookkeeping of a mesh topology by comparing it with what the inserted
 * triangles themselves imply. One helper rebuilds the expected vertices, edges and triangles from
 * a plain set of keys and compares both ways, and a recording subclass turns notifications into
 * text so that their order can be tested too. The remaining tests use small hand-numbered meshes
 * for key ordering, duplicates, reversed winding, components, statistics and the text dump. Much
 * of it turns on one distinction: equality of triangle keys ignores orientation, while their
 * ordering does not.
 */
#include "engine/surfaces/mesh_topology/mesh_topology.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Triangle = std::array<int, 3>;

// The faces are wound alike: each of the six edges is run once in either direction, for example 0
// to 2 in the first face and 2 to 0 in the third. The closed and manifold checks rely on this.
std::vector<Triangle> Tetrahedron() {
  return {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
}

// A 3 x 3 grid of vertices: 8 triangles, counter-clockwise.
std::vector<Triangle> Grid() {
  std::vector<Triangle> t;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      // v is the corner of the cell with the smallest index; the cell at x = 1, y = 1 has v = 4
      // and gives (4, 5, 8) and (4, 8, 7). Both triangles share the diagonal from v to v + 4.
      const int v = x + 3 * y;
      t.push_back({v, v + 1, v + 4});
      t.push_back({v, v + 4, v + 3});
    }
  }
  return t;
}

// Every adjacency the topology holds is exactly the one the triangles imply.
void ExpectConsistent(const MeshTopology& topology, const std::set<TriangleKey>& expected) {
  std::set<TriangleKey> held;
  topology.CollectTriangles(held);
  // Set equality uses the keys' ==, so a triangle held with the opposite winding would still pass
  // here. A failing ASSERT leaves only this helper; the calling test goes on with its next step.
  ASSERT_EQ(expected, held);
  std::set<EdgeKey> edges;
  std::set<int> vertices;
  for (const TriangleKey& t : expected) {
    for (int k = 0; k < 3; ++k) {
      // The modulo closes the loop: k = 2 pairs the last corner with the first. EdgeKey puts the
      // smaller index in a, so both neighbours of an edge arrive at the same key.
      const EdgeKey e(t[k], t[(k + 1) % 3]);
      edges.insert(e);
      vertices.insert(t[k]);
      const UniqueSet<TriangleKey>* at_edge = topology.GetEdgeTriangles(e.a, e.b);
      ASSERT_NE(nullptr, at_edge);
      EXPECT_TRUE(at_edge->Contains(t));
      const UniqueSet<TriangleKey>* at_vertex = topology.GetVertexTriangles(t[k]);
      ASSERT_NE(nullptr, at_vertex);
      EXPECT_TRUE(at_vertex->Contains(t));
      EXPECT_TRUE(topology.GetVertexEdges(e.a)->Contains(e));
      EXPECT_TRUE(topology.GetVertexEdges(e.b)->Contains(e));
    }
  }
  // The loop above showed that nothing is missing. Equal sizes, together with the reverse lookups
  // below, show that nothing is left over from removed triangles.
  ASSERT_EQ(edges.size(), topology.GetEdges().size());
  ASSERT_EQ(vertices.size(), topology.GetVertices().size());
  for (const auto& e : topology.GetEdges()) {
    EXPECT_TRUE(edges.count(e.first));
    for (const TriangleKey& t : e.second.triangles) EXPECT_TRUE(expected.count(t));
  }
  for (const auto& v : topology.GetVertices()) {
    for (const EdgeKey& e : v.second.edges) EXPECT_TRUE(edges.count(e));
    for (const TriangleKey& t : v.second.triangles) EXPECT_TRUE(expected.count(t));
    // A vertex has to disappear with its last triangle instead of staying behind with an empty
    // set.
    EXPECT_FALSE(v.second.triangles.IsEmpty());
  }
}

struct MeshCase {
  const char* name;
  std::vector<Triangle> triangles;
};

TEST(MeshTopologyTest, InvariantsHoldAfterEveryInsertAndRemove) {
  const MeshCase cases[] = {{"tetrahedron", Tetrahedron()}, {"grid", Grid()}};
  for (const MeshCase& mesh : cases) {
    SCOPED_TRACE(mesh.name);
    MeshTopology topology;
    std::set<TriangleKey> expected;
    for (const Triangle& t : mesh.triangles) {
      topology.InsertTriangle(t[0], t[1], t[2]);
      expected.insert(TriangleKey(t[0], t[1], t[2]));
      ExpectConsistent(topology, expected);
    }
    // Remove every other triangle first, then the rest, starting from another rotation.
    std::vector<Triangle> order;
    // Even positions go first. In the grid these are the (v, v + 1, v + 4) halves of the cells, so
    // their diagonals must outlive the first pass.
    for (std::size_t i = 0; i < mesh.triangles.size(); i += 2) order.push_back(mesh.triangles[i]);
    for (std::size_t i = 1; i < mesh.triangles.size(); i += 2) order.push_back(mesh.triangles[i]);
    for (const Triangle& t : order) {
      topology.RemoveTriangle(t[1], t[2], t[0]);
      expected.erase(TriangleKey(t[0], t[1], t[2]));
      ExpectConsistent(topology, expected);
    }
    EXPECT_TRUE(topology.GetVertices().empty());
  }
}

TEST(MeshTopologyTest, KeysRotateToTheSmallestIndexAndKeepOrientation) {
  // Rotation keeps the cyclic order: (5, 2, 7) becomes (2, 7, 5), while the reversed (5, 7, 2)
  // becomes (2, 5, 7).
  const TriangleKey k(5, 2, 7);
  EXPECT_EQ(2, k.t0);
  EXPECT_EQ(7, k.t1);
  EXPECT_EQ(5, k.t2);
  const TriangleKey reversed(5, 7, 2);
  EXPECT_TRUE(k == reversed);                 // sets treat them alike
  EXPECT_TRUE(k < reversed || reversed < k);  // maps do not
  EXPECT_EQ(EdgeKey(3, 1), EdgeKey(1, 3));
  EXPECT_TRUE(EdgeKey(0, 2) < EdgeKey(1, 3));
  EXPECT_TRUE(EdgeKey(2, 3) < EdgeKey(0, 4));  // by b first
}

// Records every notification as text.
class RecordingTopology : public MeshTopology {
 public:
  std::vector<std::string> log;

  void OnVertexInserted(int v, bool created, TopologyAttribute*) override { Log("+v", v, created); }
  void OnVertexRemoved(int v, bool gone, TopologyAttribute) override { Log("-v", v, gone); }
  void OnEdgeInserted(const EdgeKey& e, bool created, TopologyAttribute*) override {
    // Indices are packed as decimal digits, so ids are unambiguous only for vertices below 10. A
    // leading 0 vanishes: edge (0, 2) is logged as 2 and triangle (0, 1, 2) as 12.
    Log("+e", e.a * 10 + e.b, created);
  }
  void OnEdgeRemoved(const EdgeKey& e, bool gone, TopologyAttribute) override { Log("-e", e.a * 10 + e.b, gone); }
  void OnTriangleInserted(const TriangleKey& t, bool created, TopologyAttribute*) override {
    Log("+t", t.t0 * 100 + t.t1 * 10 + t.t2, created);
  }
  void OnTriangleRemoved(const TriangleKey& t, bool gone, TopologyAttribute) override {
    Log("-t", t.t0 * 100 + t.t1 * 10 + t.t2, gone);
  }

 private:
  // The "!" marks the first appearance or the final disappearance of an element; without it, the
  // element existed before or still exists afterwards.
  void Log(const char* what, int id, bool flag) {
    log.push_back(std::string(what) + std::to_string(id) + (flag ? "!" : ""));
  }
};

TEST(MeshTopologyTest, NotificationsTellNewAndVanishedElements) {
  RecordingTopology topology;
  topology.InsertTriangle(0, 1, 2);
  EXPECT_EQ((std::vector<std::string>{"+v0!", "+v1!", "+v2!", "+e1!", "+e12!", "+e2!", "+t12!"}), topology.log);

  topology.log.clear();
  topology.InsertTriangle(1, 2, 0);  // the same triangle
  // Vertices and edges in the order of the given corners.
  EXPECT_EQ((std::vector<std::string>{"+v1", "+v2", "+v0", "+e12", "+e2", "+e1", "+t12"}), topology.log);
  // Inserting it again notifies but adds no second entry and no count, which is why the single
  // removal further down makes everything vanish.
  EXPECT_EQ(1u, topology.GetTriangles().size());

  topology.log.clear();
  topology.RemoveTriangle(0, 2, 1);  // the reverse is not present
  EXPECT_TRUE(topology.log.empty());

  topology.RemoveTriangle(2, 0, 1);
  EXPECT_EQ((std::vector<std::string>{"-v2!", "-v0!", "-v1!", "-e2!", "-e1!", "-e12!", "-t12!"}), topology.log);
  EXPECT_TRUE(topology.GetEdges().empty());

  // A shared edge survives the removal of one of its triangles.
  topology.InsertTriangle(0, 1, 2);
  topology.InsertTriangle(0, 3, 1);
  topology.log.clear();
  topology.RemoveTriangle(0, 3, 1);
  // The key (0, 3, 1) prints as 31. Vertices 0 and 1 and edge (0, 1) lack the mark because (0, 1,
  // 2) still uses them.
  EXPECT_EQ((std::vector<std::string>{"-v0", "-v3!", "-v1", "-e3!", "-e13!", "-e1", "-t31!"}), topology.log);
}

TEST(MeshTopologyTest, ReversedTriangleGetsItsOwnEntryButSharesTheSets) {
  MeshTopology topology;
  topology.InsertTriangle(0, 1, 2);
  topology.InsertTriangle(0, 2, 1);
  EXPECT_EQ(2u, topology.GetTriangles().size());
  // The triangle map is ordered by <, which separates the two windings, but the adjacency sets
  // compare with == and refuse the second one.
  EXPECT_EQ(1, topology.GetEdgeTriangles(0, 1)->GetCount());
  EXPECT_EQ(1, topology.GetVertexTriangles(2)->GetCount());
  EXPECT_EQ(1, (*topology.GetVertexTriangles(2))[0].t1);  // the first orientation
}

TEST(MeshTopologyTest, UniqueSetGrowsByEightAndRefusesDuplicates) {
  UniqueSet<EdgeKey> set;
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(set.Insert(EdgeKey(i, 100)));
  EXPECT_EQ(8, set.GetCapacity());
  // (100, 3) is the stored (3, 100). The set is full at this point, so the duplicate must be found
  // before any growth.
  EXPECT_FALSE(set.Insert(EdgeKey(100, 3)));
  EXPECT_EQ(8, set.GetCapacity());
  EXPECT_TRUE(set.Insert(EdgeKey(8, 100)));
  EXPECT_EQ(16, set.GetCapacity());
  EXPECT_TRUE(set.Remove(EdgeKey(0, 100)));
  EXPECT_FALSE(set.Remove(EdgeKey(0, 100)));
  // Removing the front entry moves its successor up; filling the gap with the last entry would
  // give (8, 100) here.
  EXPECT_EQ(EdgeKey(1, 100), set[0]);
}

TEST(MeshTopologyTest, ComponentsAndConnectivity) {
  MeshTopology topology;
  EXPECT_TRUE(topology.IsConnected());
  // The separate triangle goes in first on purpose: components come out by smallest key, not by
  // order of insertion.
  topology.InsertTriangle(5, 6, 7);
  topology.InsertTriangle(0, 1, 2);
  topology.InsertTriangle(0, 2, 3);
  EXPECT_FALSE(topology.IsConnected());
  std::vector<std::unique_ptr<MeshTopology>> components;
  topology.GetComponents(components);
  ASSERT_EQ(2u, components.size());
  EXPECT_EQ(2u, components[0]->GetTriangles().size());  // holds (0, 1, 2), the smaller key
  EXPECT_EQ(1u, components[1]->GetTriangles().size());

  std::vector<int> offsets, indices;
  topology.GetComponentIndices(offsets, indices);
  // Offsets count indices and have one entry more than there are components: component 0 spans 0
  // to 6, component 1 spans 6 to 9.
  EXPECT_EQ((std::vector<int>{0, 6, 9}), offsets);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3, 5, 6, 7}), indices);

  EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}), topology.ExtractComponent());
  // Extraction takes the component's two triangles out of the topology, unlike the two queries
  // before it.
  EXPECT_EQ(1u, topology.GetTriangles().size());
  EXPECT_TRUE(topology.IsConnected());
}

TEST(MeshTopologyTest, ConsistentComponentsReverseWronglyOrientedTriangles) {
  MeshTopology topology;
  // A grid whose second triangle of each cell is wound the wrong way.
  for (const Triangle& t : Grid()) topology.InsertTriangle(t[0], t[1], t[2]);
  // Only the first cell is changed: its (0, 4, 3) is replaced by (0, 3, 4), which runs the
  // diagonal in the same direction as its neighbour.
  topology.RemoveTriangle(0, 4, 3);
  topology.InsertTriangle(0, 3, 4);
  std::vector<std::unique_ptr<MeshTopology>> components;
  // Besides filling the list, the call turns the triangle inside this topology, which is where the
  // keys below are read from.
  ASSERT_TRUE(topology.GetConsistentComponents(components));
  ASSERT_EQ(1u, components.size());
  std::set<TriangleKey> expected;
  for (const Triangle& t : Grid()) expected.insert(TriangleKey(t[0], t[1], t[2]));
  std::set<TriangleKey> held;
  topology.CollectTriangles(held);
  // Reversed back (set comparison by the map's order, which tells orientations apart).
  EXPECT_TRUE(std::equal(held.begin(), held.end(), expected.begin(), expected.end(),
                         [](const TriangleKey& a, const TriangleKey& b) { return !(a < b) && !(b < a); }));

  MeshTopology fan;
  fan.InsertTriangle(0, 1, 2);
  fan.InsertTriangle(1, 0, 3);
  fan.InsertTriangle(0, 1, 4);  // a third triangle on edge (0, 1)
  EXPECT_FALSE(fan.IsManifold());
  components.clear();
  EXPECT_FALSE(fan.GetConsistentComponents(components));
  EXPECT_TRUE(components.empty());
  // The refused call leaves this triangle in place.
  EXPECT_TRUE(fan.HasTriangle(0, 1, 4));
}

TEST(MeshTopologyTest, ClosedManifoldAndStatistics) {
  MeshTopology empty;
  const TopologyStatistics none = empty.GetStatistics();
  EXPECT_EQ(0, none.vertices);
  // With no vertices or edges the averages are 0 instead of a division by zero.
  EXPECT_EQ(0.0f, none.average_edges_per_vertex);
  EXPECT_EQ(0.0f, none.average_triangles_per_edge);

  MeshTopology tetrahedron;
  for (const Triangle& t : Tetrahedron()) tetrahedron.InsertTriangle(t[0], t[1], t[2]);
  EXPECT_TRUE(tetrahedron.IsClosed());
  EXPECT_TRUE(tetrahedron.IsManifold());
  const TopologyStatistics s = tetrahedron.GetStatistics();
  EXPECT_EQ(4, s.vertices);
  EXPECT_EQ(6, s.edges);
  EXPECT_EQ(4, s.triangles);
  EXPECT_EQ(3, s.max_edges_per_vertex);
  // Four triangles with three corners each make 12 uses: 12 / 4 vertices = 3, and 12 / 6 edges =
  // 2.
  EXPECT_FLOAT_EQ(3.0f, s.average_triangles_per_vertex);
  EXPECT_FLOAT_EQ(2.0f, s.average_triangles_per_edge);

  std::unique_ptr<MeshTopology> reversed = tetrahedron.GetReversedCopy();
  EXPECT_TRUE(reversed->HasTriangle(0, 1, 2));
  EXPECT_FALSE(reversed->HasTriangle(0, 2, 1));
}

TEST(MeshTopologyTest, PrintWritesTheTextDump) {
  MeshTopology topology;
  topology.InsertTriangle(0, 1, 2);
  const std::string path = ::testing::TempDir() + "topology_dump.txt";
  ASSERT_TRUE(topology.Print(path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Edges within a vertex line follow insertion order, hence <1,2> before <0,2> at vertex 2, while
  // the edge section follows key order.
  EXPECT_EQ(
      "vertex quantity = 3\n"
      "v<0> : e <0,1> <0,2> : t <0,1,2> \n"
      "v<1> : e <0,1> <1,2> : t <0,1,2> \n"
      "v<2> : e <1,2> <0,2> : t <0,1,2> \n\n"
      "edge quantity = 3\n"
      "e<0,1> : t <0,1,2> \n"
      "e<0,2> : t <0,1,2> \n"
      "e<1,2> : t <0,1,2> \n\n"
      "triangle quantity = 1\n"
      "t<0,1,2>\n\n",
      text.str());
  std::remove(path.c_str());
  EXPECT_FALSE(topology.Print("/nonexistent-folder/dump.txt"));
}

}  // namespace
