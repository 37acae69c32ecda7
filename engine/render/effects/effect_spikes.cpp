/*
 * Draws three crossed textured quads at each distinct vertex position of the owner mesh. The first
 * Draw that finds a mesh calls BuildSpikes, which merges vertices sharing a position into a list
 * and sizes a float buffer to match; later draws keep that list. FillSpikes then rewrites the
 * buffer from the mesh's current vertices, and QuadBuffer::Draw gets the number of vertices
 * written. The list, the buffer and the scene charge change together, so a failed build leaves an
 * empty list that Draw skips.
 */
#include "engine/render/effects/effect_spikes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/foundation/matrix3.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_centres.h"
#include "engine/render/effects/quad_buffer.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

namespace {

// Vertices with both a position and a normal.
int UsableVertices(const TriMesh& mesh) {
  const SmartVector3fDataContainer* vertices = mesh.GetVertices();
  const SmartVector3fDataContainer* normals = mesh.GetNormals();
  if (vertices == nullptr || normals == nullptr) return 0;
  // The smallest of the three counts bounds each index used below: 24 vertices with 20 normals
  // give 20. The outer max turns a negative count into 0, which callers take as nothing to do.
  return std::max(0, std::min({mesh.GetVertexQuantity(), vertices->GetElementCount(), normals->GetElementCount()}));
}

// Dereferences the container unchecked, so callers first need a count above 0 from UsableVertices,
// which rules out null containers.
const Vector3* Elements(const SmartVector3fDataContainer* container) {
  return static_cast<const Vector3*>(container->GetData());
}

}  // namespace

const TypeRecord EffectSpikes::TYPE("QsgEffectSpikes", &EffectState::TYPE);

EffectSpikes::EffectSpikes() {
  // Four consecutive keys go to each quad in the order a, b, c, so b.size_x is 10244 and c.flip_y
  // is 10251, just below the fixed keys that follow.
  int key = 10240;
  for (Quad* quad : {&a, &b, &c}) {
    InsertUserData(key++, &quad->size_x);
    InsertUserData(key++, &quad->size_y);
    InsertUserData(key++, &quad->flip_x);
    InsertUserData(key++, &quad->flip_y);
  }
  InsertUserData(10252, &angle);
  InsertUserData(10253, &smooth_normals);
}

int EffectSpikes::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectSpikes::CreateFromStream, &EffectSpikes::CreateDefault);
}

Object* EffectSpikes::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectSpikes>();
}

Object* EffectSpikes::CreateDefault() {
  return new EffectSpikes();
}

void EffectSpikes::Load(Stream& stream, StreamLink& link) {
  // The base part comes first, then the fields in exactly the order Save writes them; a change to
  // one needs the same change to the other.
  EffectState::Load(stream, link);
  for (Quad* quad : {&a, &b, &c}) {
    stream.Read(quad->size_x);
    stream.Read(quad->size_y);
    stream.Read(quad->flip_x);
    stream.Read(quad->flip_y);
  }
  stream.Read(angle);
  stream.Read(smooth_normals);
}

void EffectSpikes::Save(Stream& stream) const {
  EffectState::Save(stream);
  for (const Quad* quad : {&a, &b, &c}) {
    stream.Write(quad->size_x);
    stream.Write(quad->size_y);
    stream.Write(quad->flip_x);
    stream.Write(quad->flip_y);
  }
  stream.Write(angle);
  stream.Write(smooth_normals);
}

StringTree* EffectSpikes::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatUInt("spikes count =", static_cast<unsigned>(m_spikes.size())));
  const char* names[3] = {"A", "B", "C"};
  const Quad* quads[3] = {&a, &b, &c};
  for (int q = 0; q < 3; ++q) {
    const std::string n = names[q];
    tree->AddString(FormatFloat((n + " size x =").c_str(), quads[q]->size_x));
    tree->AddString(FormatFloat((n + " size y =").c_str(), quads[q]->size_y));
    tree->AddString(FormatBool((n + " flip x =").c_str(), quads[q]->flip_x != 0));
    tree->AddString(FormatBool((n + " flip y =").c_str(), quads[q]->flip_y != 0));
  }
  tree->AddString(FormatFloat("angle =", angle));
  tree->AddString(FormatBool("smooth normals =", smooth_normals != 0));
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectSpikes::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectSpikes::GetStreamSize() const {
  // Starts from Object's size and not EffectState's, so STREAM_SIZE has to cover what EffectState
  // adds as well.
  return Object::GetStreamSize() + STREAM_SIZE;
}

void EffectSpikes::BuildSpikes(const TriMesh& mesh) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
  // after the charge is released.
  std::vector<Spike>().swap(m_spikes);
  std::vector<float>().swap(m_buffer);
  m_charge.Release();
  const int count = UsableVertices(mesh);
  if (count == 0) return;
  const Vector3* positions = Elements(mesh.GetVertices());
  const Vector3* normals = Elements(mesh.GetNormals());
  // The sorted order, the list and its buffer, held while they are built.
  const size_t per_vertex = sizeof(int) + sizeof(Spike) + FLOATS_PER_SPIKE * sizeof(float);
  if (!m_charge.Hold(ChargeBytes(static_cast<size_t>(count), per_vertex))) return;
  try {
    const std::vector<int> order = EffectCentres::OrderByPosition(positions, count);
    // Counting the runs first lets the list reserve its exact length. Sorted positions P, P, P, Q
    // make two runs, one starting at index 0 and one at index 3.
    size_t runs = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      runs += k == 0 || !EffectCentres::SamePosition(positions[order[k - 1]], positions[order[k]]);
    }
    m_spikes.reserve(runs);
    // Each run is one position, its vertices in index order: the first names
    // the spike and the normals add up in vertex order.
    for (size_t k = 0; k < order.size(); ++k) {
      const int i = order[k];
      if (k > 0 && EffectCentres::SamePosition(positions[order[k - 1]], positions[i])) {
        m_spikes.back().smoothed_normal = m_spikes.back().smoothed_normal + normals[i];
      } else {
        m_spikes.push_back(Spike{i, normals[i]});
      }
    }
    // The runs came out in position order; sorting by first vertex puts the spikes back in mesh
    // order, which is the order FillSpikes writes them.
    std::sort(m_spikes.begin(), m_spikes.end(), [](const Spike& x, const Spike& y) { return x.vertex < y.vertex; });
    // 96 floats a spike are three quads of four vertices with eight floats each, the amount
    // FillSpikes may write at most.
    m_buffer.assign(m_spikes.size() * FLOATS_PER_SPIKE, 0.0f);
  } catch (const std::bad_alloc&) {
    std::vector<Spike>().swap(m_spikes);
    std::vector<float>().swap(m_buffer);
    m_charge.Release();
    return;
  }
  for (Spike& spike : m_spikes) spike.smoothed_normal.NormalizeAbove(1e-6f);
  // The sorted order is gone by now, so the charge is restated for what stays: one Spike and its
  // floats per distinct position, not per vertex.
  if (!m_charge.Hold(ChargeBytes(m_spikes.size(), sizeof(Spike) + FLOATS_PER_SPIKE * sizeof(float)))) {
    std::vector<Spike>().swap(m_spikes);
    std::vector<float>().swap(m_buffer);
  }
}

// Returns the vertices written, which is below twelve per spike when some are skipped. Positions
// and plain normals are read afresh, while smoothed normals remain those of the build.
int EffectSpikes::FillSpikes(const TriMesh& mesh) {
  const int count = UsableVertices(mesh);
  const Vector3* positions = count > 0 ? Elements(mesh.GetVertices()) : nullptr;
  const Vector3* normals = count > 0 ? Elements(mesh.GetNormals()) : nullptr;
  float* out = m_buffer.data();
  int written = 0;
  const auto put = [&out, &written](float s, float t, const Vector3& normal, const Vector3& p) {
    const float vertex[8] = {s, t, normal.x, normal.y, normal.z, p.x, p.y, p.z};
    out = std::copy(vertex, vertex + 8, out);
    ++written;
  };
  const auto quad = [&put](const Quad& q, const Vector3& normal, const Vector3& p, const Vector3& x_axis,
                           const Vector3& y_axis) {
    // A flip swaps the two texture coordinates of its axis: flip_x set gives s0 = 1 and s1 = 0,
    // and the corners stay where they are.
    const float s0 = q.flip_x != 0 ? 1.0f : 0.0f, s1 = 1.0f - s0;
    const float t0 = q.flip_y != 0 ? 1.0f : 0.0f, t1 = 1.0f - t0;
    const Vector3 x = x_axis * (q.size_x * 0.5f), y = y_axis * (q.size_y * 0.5f);
    put(s0, t0, normal, p - x - y);
    put(s1, t0, normal, p + x - y);
    put(s1, t1, normal, p + x + y);
    put(s0, t1, normal, p - x + y);
  };
  for (const Spike& spike : m_spikes) {
    // Containers may have shrunk since the list was built.
    if (spike.vertex >= count) continue;
    const Vector3 n = smooth_normals != 0 ? spike.smoothed_normal : normals[spike.vertex];
    const Vector3& p = positions[spike.vertex];
    // The cross product with z gives an axis perpendicular to the normal. A normal along z yields
    // zero, so x stands in: n = (0,0,1) gives u = (1,0,0) and v = (0,-1,0).
    Vector3 u = n.Cross(Vector3(0, 0, 1));
    u.Normalize();
    if (u == Vector3(0, 0, 0)) u = Vector3(1, 0, 0);
    if (angle != 0.0f) {
      // Degrees become radians and are halved, as a rotation quaternion takes half the angle.
      // Turning u about n before v is derived turns the whole cross.
      const float h = angle * 0.01745329252f * 0.5f;
      const float s = std::sin(h);
      u = Matrix3::MultiplyVector(Quaternion::ToRotationMatrix(Quaternion(std::cos(h), s * n.x, s * n.y, s * n.z)), u);
    }
    Vector3 v = u.Cross(n);
    v.Normalize();
    // The normal and the two axes trade places, so the quads lie in the three planes spanned by n,
    // u and v, each centred on the vertex.
    quad(a, n, p, u, v);
    quad(b, u, p, n, v);
    quad(c, v, p, u, n);
  }
  return written;
}

bool EffectSpikes::Draw() {
  TriMesh* mesh = EffectCentres::OwnerMesh(GetOwner());
  if (mesh == nullptr) return true;
  if (!m_has_buffer) {
    BuildSpikes(*mesh);
    // Set even when the build produced nothing, so a failed or refused build is not tried again on
    // each frame.
    m_has_buffer = true;
  }
  // Twelve vertices a spike; the frame pays for them before any is written.
  if (m_spikes.empty() || !SceneBudget::Current()->TakeFrameWork(12 * m_spikes.size())) return true;
  // FillSpikes writes in place and never resizes the buffer, so the data pointer holds whichever
  // argument is evaluated first.
  QuadBuffer::Draw(m_buffer.data(), FillSpikes(*mesh));
  return true;
}
