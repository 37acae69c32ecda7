/*
 * Keeps the adjacency of a triangle mesh in three maps, keyed by vertex index, edge and oriented
 * triangle, that are updated together. Inserting a triangle links it into its corners and edges
 * first and then calls the notifications; removing one unlinks it, then reports its elements and
 * erases those that lost their last user. The flood fill and the component functions walk from
 * triangle to triangle through the set stored at each edge, so triangles that merely touch at a
 * corner do not connect. Attribute words belong to subclasses: they are stored and passed on, but
 * what they point to is not freed here.
 */
#include "engine/surfaces/mesh_topology/mesh_topology.h"

#include <algorithm>
#include <cstdio>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// True when the triangle holds the directed edge from a to b.
bool HasDirectedEdge(const TriangleKey& t, int a, int b) {
  for (int j = 0; j < 3; ++j) {
    if (t[j] == a && t[(j + 1) % 3] == b) return true;
  }
  return false;
}

}  // namespace

MeshTopology::~MeshTopology() {
  m_triangles.clear();
  m_edges.clear();
  m_vertices.clear();
}

std::unique_ptr<MeshTopology> MeshTopology::Create() const {
  return std::make_unique<MeshTopology>();
}

void MeshTopology::OnVertexInserted(int, bool, TopologyAttribute*) {}
void MeshTopology::OnVertexRemoved(int, bool, TopologyAttribute) {}
void MeshTopology::OnEdgeInserted(const EdgeKey&, bool, TopologyAttribute*) {}
void MeshTopology::OnEdgeRemoved(const EdgeKey&, bool, TopologyAttribute) {}
void MeshTopology::OnTriangleInserted(const TriangleKey&, bool, TopologyAttribute*) {}
void MeshTopology::OnTriangleRemoved(const TriangleKey&, bool, TopologyAttribute) {}

void MeshTopology::InsertTriangle(const TriangleKey& triangle) {
  InsertTriangle(triangle.t0, triangle.t1, triangle.t2);
}

// Adding a key that is already stored changes no map entry or set, yet the notifications still
// run, with created false.
void MeshTopology::InsertTriangle(int a, int b, int c) {
  const TriangleKey key(a, b, c);
  const EdgeKey e[3] = {EdgeKey(a, b), EdgeKey(b, c), EdgeKey(c, a)};
  const auto triangle = m_triangles.emplace(key, nullptr);

  const int corners[3] = {a, b, c};
  // Row i holds the two edges that meet at corner i: a lies on ab and ca, b on ab and bc, c on bc
  // and ca.
  const EdgeKey touching[3][2] = {{e[0], e[2]}, {e[0], e[1]}, {e[1], e[2]}};
  std::pair<VertexMap::iterator, bool> vertex[3];
  for (int i = 0; i < 3; ++i) {
    vertex[i] = m_vertices.emplace(corners[i], TopologyVertex());
    TopologyVertex& entry = vertex[i].first->second;
    entry.edges.Insert(touching[i][0]);
    entry.edges.Insert(touching[i][1]);
    entry.triangles.Insert(key);
  }
  std::pair<EdgeMap::iterator, bool> edge[3];
  for (int i = 0; i < 3; ++i) {
    edge[i] = m_edges.emplace(e[i], TopologyEdge());
    edge[i].first->second.triangles.Insert(key);
  }

  // Notifications may change the maps only through their own entries' words.
  for (int i = 0; i < 3; ++i) {
    // The address points into a std::map node, which stays put while other entries come and go, so
    // a subclass may write through it until the entry is erased.
    OnVertexInserted(corners[i], vertex[i].second, &m_vertices.find(corners[i])->second.attribute);
  }
  for (int i = 0; i < 3; ++i) OnEdgeInserted(e[i], edge[i].second, &m_edges.find(e[i])->second.attribute);
  OnTriangleInserted(key, triangle.second, &m_triangles.find(key)->second);
}

void MeshTopology::RemoveTriangle(const TriangleKey& triangle) {
  RemoveTriangle(triangle.t0, triangle.t1, triangle.t2);
}

// Works in stages so that notifications see settled adjacency: the triangle leaves its edge and
// vertex sets, unused edges leave their end points, and then elements are reported and erased. The
// lookup respects orientation, so the reverse of a stored triangle counts as missing and nothing
// happens.
void MeshTopology::RemoveTriangle(int a, int b, int c) {
  const TriangleKey key(a, b, c);
  const auto triangle = m_triangles.find(key);
  if (triangle == m_triangles.end()) return;
  const EdgeKey e[3] = {EdgeKey(a, b), EdgeKey(b, c), EdgeKey(c, a)};
  const int corners[3] = {a, b, c};
  for (const EdgeKey& edge : e) {
    const auto it = m_edges.find(edge);
    if (it != m_edges.end()) it->second.triangles.Remove(key);
  }
  for (int v : corners) {
    const auto it = m_vertices.find(v);
    if (it != m_vertices.end()) it->second.triangles.Remove(key);
  }
  const int ends[3][2] = {{a, b}, {b, c}, {a, c}};
  for (int i = 0; i < 3; ++i) {
    const auto it = m_edges.find(e[i]);
    if (it == m_edges.end() || !it->second.triangles.IsEmpty()) continue;
    for (int v : ends[i]) {
      const auto vertex = m_vertices.find(v);
      if (vertex != m_vertices.end()) vertex->second.edges.Remove(e[i]);
    }
  }
  for (int v : corners) {
    const auto it = m_vertices.find(v);
    if (it == m_vertices.end()) continue;
    // Both sets were updated above, so the answer is final. Removing (0, 1, 3) next to (0, 1, 2)
    // erases vertex 3 but keeps 0 and 1.
    const bool gone = it->second.edges.IsEmpty() && it->second.triangles.IsEmpty();
    OnVertexRemoved(v, gone, it->second.attribute);
    if (gone) m_vertices.erase(v);
  }
  for (const EdgeKey& edge : e) {
    const auto it = m_edges.find(edge);
    if (it == m_edges.end()) continue;
    const bool gone = it->second.triangles.IsEmpty();
    OnEdgeRemoved(edge, gone, it->second.attribute);
    if (gone) m_edges.erase(edge);
  }
  // The triangle's own entry goes last, so HasTriangle still answers true during the vertex and
  // edge notifications.
  const auto still = m_triangles.find(key);
  if (still == m_triangles.end()) return;
  OnTriangleRemoved(key, true, still->second);
  m_triangles.erase(key);
}

void MeshTopology::RemoveAllTriangles() {
  while (!m_triangles.empty()) {
    // Copied because removal destroys the map node that holds the key.
    const TriangleKey key = m_triangles.begin()->first;
    RemoveTriangle(key.t0, key.t1, key.t2);
  }
}

TopologyAttribute MeshTopology::FindTriangle(int a, int b, int c) const {
  const auto it = m_triangles.find(TriangleKey(a, b, c));
  return it == m_triangles.end() ? nullptr : it->second;
}

bool MeshTopology::HasTriangle(int a, int b, int c) const {
  return m_triangles.count(TriangleKey(a, b, c)) != 0;
}

TopologyAttribute MeshTopology::GetVertexAttribute(int v) const {
  const auto it = m_vertices.find(v);
  return it == m_vertices.end() ? nullptr : it->second.attribute;
}

// Points into the stored entry: later inserts and removals show through it, and it dangles once
// the vertex is erased.
const UniqueSet<EdgeKey>* MeshTopology::GetVertexEdges(int v) const {
  const auto it = m_vertices.find(v);
  return it == m_vertices.end() ? nullptr : &it->second.edges;
}

const UniqueSet<TriangleKey>* MeshTopology::GetVertexTriangles(int v) const {
  const auto it = m_vertices.find(v);
  return it == m_vertices.end() ? nullptr : &it->second.triangles;
}

TopologyAttribute MeshTopology::GetEdgeAttribute(int a, int b) const {
  return GetEdgeAttribute(EdgeKey(a, b));
}

TopologyAttribute MeshTopology::GetEdgeAttribute(const EdgeKey& edge) const {
  const auto it = m_edges.find(edge);
  return it == m_edges.end() ? nullptr : it->second.attribute;
}

const UniqueSet<TriangleKey>* MeshTopology::GetEdgeTriangles(int a, int b) const {
  const auto it = m_edges.find(EdgeKey(a, b));
  return it == m_edges.end() ? nullptr : &it->second.triangles;
}

bool MeshTopology::IsManifold() const {
  return std::all_of(m_edges.begin(), m_edges.end(),
                     [](const EdgeMap::value_type& e) { return e.second.triangles.GetCount() <= 2; });
}

// Stricter than IsManifold: a lone triangle fails with one triangle per edge, while a tetrahedron
// passes with two on each edge. An empty topology passes both tests.
bool MeshTopology::IsClosed() const {
  return std::all_of(m_edges.begin(), m_edges.end(),
                     [](const EdgeMap::value_type& e) { return e.second.triangles.GetCount() == 2; });
}

// Needs visited to list the triangles that may be entered, marked false; a key absent from it is
// treated as off limits.
template <class Visit>
void MeshTopology::FloodFill(const TriangleKey& start, std::map<TriangleKey, bool>& visited, Visit visit) const {
  std::vector<TriangleKey> stack{start};
  visited[start] = true;
  while (!stack.empty()) {
    const TriangleKey t = stack.back();
    stack.pop_back();
    visit(t);
    for (int k = 0; k < 3; ++k) {
      const UniqueSet<TriangleKey>* neighbours = GetEdgeTriangles(t[k], t[(k + 1) % 3]);
      if (neighbours == nullptr) continue;
      for (const TriangleKey& u : *neighbours) {
        const auto it = visited.find(u);
        if (it == visited.end() || it->second) continue;
        // Marked when pushed, not when popped; otherwise a triangle reached over two edges could
        // be visited twice.
        it->second = true;
        stack.push_back(u);
      }
    }
  }
}

bool MeshTopology::IsConnected() const {
  if (m_triangles.empty()) return true;
  std::map<TriangleKey, bool> visited;
  for (const auto& t : m_triangles) visited.emplace(t.first, false);
  std::size_t reached = 0;
  // Triangles (0, 1, 2) and (2, 3, 4) share a vertex but no edge, so the fill reaches 1 of 2 and
  // the result is false.
  FloodFill(m_triangles.begin()->first, visited, [&reached](const TriangleKey&) { ++reached; });
  return reached == m_triangles.size();
}

void MeshTopology::GetComponents(std::vector<std::unique_ptr<MeshTopology>>& components) const {
  std::map<TriangleKey, bool> visited;
  for (const auto& t : m_triangles) visited.emplace(t.first, false);
  for (const auto& entry : visited) {
    if (entry.second) continue;
    std::unique_ptr<MeshTopology> component = Create();
    // The component gets attributes of its own through its notifications; those of this topology
    // are not copied.
    FloodFill(entry.first, visited, [&component](const TriangleKey& t) { component->InsertTriangle(t); });
    components.push_back(std::move(component));
  }
}

bool MeshTopology::GetConsistentComponents(std::vector<std::unique_ptr<MeshTopology>>& components) {
  // Checked before anything is changed, since the loop below pairs triangles across an edge and
  // needs at most two of them there.
  if (!IsManifold()) return false;
  std::map<TriangleKey, bool> visited;
  for (const auto& t : m_triangles) visited.emplace(t.first, false);
  for (;;) {
    // The search restarts from the beginning because reversals erase and add keys in visited,
    // which could make a running iteration lose its place.
    const auto first = std::find_if(visited.begin(), visited.end(), [](const auto& e) { return !e.second; });
    if (first == visited.end()) break;
    std::unique_ptr<MeshTopology> component = Create();
    std::vector<TriangleKey> stack{first->first};
    first->second = true;
    while (!stack.empty()) {
      const TriangleKey t = stack.back();
      stack.pop_back();
      component->InsertTriangle(t);
      for (int k = 0; k < 3; ++k) {
        const int a = t[k];
        const int b = t[(k + 1) % 3];
        const UniqueSet<TriangleKey>* pair = GetEdgeTriangles(a, b);
        if (pair == nullptr || pair->GetCount() != 2) continue;
        TriangleKey u = (*pair)[0] == t ? (*pair)[1] : (*pair)[0];
        auto it = visited.find(u);
        if (it == visited.end() || it->second) continue;
        // Neighbours agree when they run along their shared edge in opposite directions. With t =
        // (0, 1, 2) and u = (0, 1, 3), both run from 0 to 1, so u is reinserted as (1, 0, 3),
        // stored as key (0, 3, 1).
        if (HasDirectedEdge(u, a, b)) {
          // Wrongly oriented: reverse it in place.
          visited.erase(it);
          // The old triangle must go first: the adjacency sets hold a triangle and its reverse
          // equal and would refuse the new one. Notifications run for both steps, and elements
          // used by no other triangle are erased and created anew with null attributes.
          RemoveTriangle(u.t0, u.t1, u.t2);
          InsertTriangle(u.t1, u.t0, u.t2);
          u = TriangleKey(u.t1, u.t0, u.t2);
          it = visited.emplace(u, false).first;
        }
        // A marked triangle is not turned again, so the loop ends even on a surface without a
        // consistent orientation, such as a Möbius strip.
        it->second = true;
        stack.push_back(u);
      }
    }
    components.push_back(std::move(component));
  }
  return true;
}

void MeshTopology::GetComponentIndices(std::vector<int>& offsets, std::vector<int>& indices) const {
  offsets.clear();
  indices.clear();
  if (m_triangles.empty()) return;
  indices.reserve(3 * m_triangles.size());
  std::map<TriangleKey, bool> visited;
  for (const auto& t : m_triangles) visited.emplace(t.first, false);
  for (const auto& entry : visited) {
    if (entry.second) continue;
    // Collecting in a set puts each component's triangles in key order instead of fill order.
    std::set<TriangleKey> component;
    FloodFill(entry.first, visited, [&component](const TriangleKey& t) { component.insert(t); });
    offsets.push_back(static_cast<int>(indices.size()));
    for (const TriangleKey& t : component) indices.insert(indices.end(), {t.t0, t.t1, t.t2});
  }
  // Component i spans offsets[i] to offsets[i + 1]: components of two and one triangles give 0, 6,
  // 9.
  offsets.push_back(static_cast<int>(indices.size()));
}

std::vector<int> MeshTopology::ExtractComponent() {
  std::vector<int> indices;
  if (m_triangles.empty()) return indices;
  std::set<TriangleKey> front{m_triangles.begin()->first};
  while (!front.empty()) {
    const TriangleKey t = *front.begin();
    for (int k = 0; k < 3; ++k) {
      const UniqueSet<TriangleKey>* neighbours = GetEdgeTriangles(t[k], t[(k + 1) % 3]);
      if (neighbours == nullptr) continue;
      for (const TriangleKey& u : *neighbours) {
        if (u != t) front.insert(u);
      }
    }
    indices.insert(indices.end(), {t.t0, t.t1, t.t2});
    front.erase(front.begin());
    RemoveTriangle(t);
  }
  return indices;
}

std::unique_ptr<MeshTopology> MeshTopology::GetReversedCopy() const {
  std::unique_ptr<MeshTopology> copy = Create();
  // Swapping the last two indices turns the cyclic order: (0, 1, 2) becomes (0, 2, 1). Attributes
  // are not carried over.
  for (const auto& t : m_triangles) copy->InsertTriangle(t.first.t0, t.first.t2, t.first.t1);
  return copy;
}

void MeshTopology::CollectTriangles(std::set<TriangleKey>& triangles) const {
  triangles.clear();
  for (const auto& t : m_triangles) triangles.insert(t.first);
}

void MeshTopology::AssignVertices(const MeshTopology& other) {
  // Replaces the vertex map alone, attribute words included, so both topologies then share what
  // those words point to. No notification runs, and edges and triangles stay as they were.
  m_vertices = other.m_vertices;
}

void MeshTopology::AssignEdges(const MeshTopology& other) {
  m_edges = other.m_edges;
}

TopologyStatistics MeshTopology::GetStatistics() const {
  TopologyStatistics s;
  s.vertices = static_cast<int>(m_vertices.size());
  s.edges = static_cast<int>(m_edges.size());
  s.triangles = static_cast<int>(m_triangles.size());
  // Two triangles sharing one edge have 4 vertices and 5 edges: the edge counts sum to 10 and
  // average 2.5, the triangle counts sum to 6 and average 1.5, and triangles per edge average 6 /
  // 5 = 1.2.
  float edge_sum = 0.0f;
  float triangle_sum = 0.0f;
  for (const auto& v : m_vertices) {
    s.max_edges_per_vertex = std::max(s.max_edges_per_vertex, v.second.edges.GetCount());
    s.max_triangles_per_vertex = std::max(s.max_triangles_per_vertex, v.second.triangles.GetCount());
    edge_sum += static_cast<float>(v.second.edges.GetCount());
    triangle_sum += static_cast<float>(v.second.triangles.GetCount());
  }
  float per_edge_sum = 0.0f;
  for (const auto& e : m_edges) {
    s.max_triangles_per_edge = std::max(s.max_triangles_per_edge, e.second.triangles.GetCount());
    per_edge_sum += static_cast<float>(e.second.triangles.GetCount());
  }
  // Averages of an empty topology stay 0.
  if (s.vertices > 0) {
    s.average_edges_per_vertex = edge_sum / static_cast<float>(s.vertices);
    s.average_triangles_per_vertex = triangle_sum / static_cast<float>(s.vertices);
  }
  if (s.edges > 0) s.average_triangles_per_edge = per_edge_sum / static_cast<float>(s.edges);
  return s;
}

bool MeshTopology::Print(const std::string& path) const {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
  if (!file) return false;
  std::FILE* f = file.get();
  auto print_triangles = [f](const UniqueSet<TriangleKey>& set) {
    for (const TriangleKey& t : set) std::fprintf(f, "<%d,%d,%d> ", t.t0, t.t1, t.t2);
  };
  std::fprintf(f, "vertex quantity = %d\n", static_cast<int>(m_vertices.size()));
  // Lines follow map order, but the sets within a line keep insertion order, so equal meshes built
  // in a different order can print differently.
  for (const auto& v : m_vertices) {
    std::fprintf(f, "v<%d> : e ", v.first);
    for (const EdgeKey& e : v.second.edges) std::fprintf(f, "<%d,%d> ", e.a, e.b);
    std::fprintf(f, ": t ");
    print_triangles(v.second.triangles);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\n");
  std::fprintf(f, "edge quantity = %d\n", static_cast<int>(m_edges.size()));
  for (const auto& e : m_edges) {
    std::fprintf(f, "e<%d,%d> : t ", e.first.a, e.first.b);
    print_triangles(e.second.triangles);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\n");
  std::fprintf(f, "triangle quantity = %d\n", static_cast<int>(m_triangles.size()));
  for (const auto& t : m_triangles) std::fprintf(f, "t<%d,%d,%d>\n", t.first.t0, t.first.t1, t.first.t2);
  std::fprintf(f, "\n");
  return std::ferror(f) == 0;
}
