/*
 * Builds a quad facing the viewer around each centre of the owner mesh and draws them all in one
 * batch. The first Draw gathers the centres and sizes the buffer; later ones keep both and only
 * refill the vertices. FillQuads gets the axes from ViewAxes once per draw and has WriteQuad
 * append each quad, so the buffer needs FLOATS_PER_CENTRE floats for each centre.
 */
#include "engine/render/effects/effect_billboard.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/matrix3.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/quad_buffer.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

const TypeRecord EffectBillboard::TYPE("QsgEffectBillboard", &EffectState::TYPE);

EffectBillboard::EffectBillboard() {
  InsertUserData(10240, &size_x);
  InsertUserData(10241, &size_y);
  InsertUserData(10242, &angle);
}

int EffectBillboard::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectBillboard::CreateFromStream, &EffectBillboard::CreateDefault);
}

Object* EffectBillboard::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectBillboard>();
}

Object* EffectBillboard::CreateDefault() {
  return new EffectBillboard();
}

void EffectBillboard::Load(Stream& stream, StreamLink& link) {
  EffectState::Load(stream, link);
  // The order of these reads is the stream's layout, and Save has to write the same fields in the
  // same order.
  stream.Read(size_x);
  stream.Read(size_y);
  stream.Read(angle);
}

void EffectBillboard::Save(Stream& stream) const {
  EffectState::Save(stream);
  stream.Write(size_x);
  stream.Write(size_y);
  stream.Write(angle);
}

StringTree* EffectBillboard::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatFloat("size x =", size_x));
  tree->AddString(FormatFloat("size y =", size_y));
  tree->AddString(FormatFloat("angle =", angle));
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectBillboard::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectBillboard::GetStreamSize() const {
  return Object::GetStreamSize() + 20;
}

void EffectBillboard::ViewAxes(const float* m, float angle_degrees, Vector3& right, Vector3& up, Vector3& normal) {
  // In a column-major matrix these elements form the first row, which is the eye's x axis seen
  // from model space. The identity gives right (1, 0, 0), up (0, 1, 0) and normal (0, 0, 1). The
  // rows keep the matrix's scale; the normal is normalised, as the rotation below needs a unit
  // axis.
  right = Vector3(m[0], m[4], m[8]);
  up = Vector3(m[1], m[5], m[9]);
  normal = Vector3::NormalizedCross(right, up);
  if (angle_degrees != 0.0f) {
    // Degrees become radians and are halved, since a quaternion holds half the angle: 90 degrees
    // give h = 0.785 and both sine and cosine 0.707.
    const float h = angle_degrees * 0.01745329252f * 0.5f;
    const float s = std::sin(h);
    const Matrix3 rot = Quaternion::ToRotationMatrix(Quaternion(std::cos(h), s * normal.x, s * normal.y, s * normal.z));
    right = Matrix3::MultiplyVector(rot, right);
    up = Matrix3::MultiplyVector(rot, up);
  }
}

float* EffectBillboard::WriteQuad(float* out, const Vector3& p, const Vector3& r, const Vector3& u,
                                  const Vector3& normal) {
  // The corners run round the outline, as a quad needs; another order would cross its edges.
  static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& corner : kCorners) {
    const Vector3 q = p + r * corner[0] + u * corner[1];
    // Two texture coordinates, three for the normal, three for the position: 8 floats a vertex, so
    // 32 a quad. Corner (-1, 1) gets texture coordinates (0, 1).
    const float vertex[8] = {
        corner[0] > 0 ? 1.0f : 0.0f, corner[1] > 0 ? 1.0f : 0.0f, normal.x, normal.y, normal.z, q.x, q.y, q.z};
    out = std::copy(vertex, vertex + 8, out);
  }
  return out;
}

int EffectBillboard::FillQuads(const TriMesh& mesh) {
  float modelview[16] = {};
  // The axes come from the matrix current in GL, so the mesh's own transform must be loaded before
  // this runs.
  RenderRegistry::Gl().GetFloatv(GL_MODELVIEW_MATRIX, modelview);
  Vector3 right, up, normal;
  ViewAxes(modelview, angle, right, up, normal);
  // Corners lie at plus and minus one half axis, so a size of 100 reaches 50 to each side.
  const Vector3 r = right * (size_x * 0.5f);
  const Vector3 u = up * (size_y * 0.5f);
  float* out = m_buffer.data();
  int written = 0;
  for (int c = 0; c < m_centres.GetCount(); ++c) {
    Vector3 centre;
    // A skipped centre does not advance the output, so the quads stay packed and the returned
    // count covers just those written.
    if (!m_centres.GetPosition(mesh, c, centre)) continue;
    out = WriteQuad(out, centre, r, u, normal);
    written += 4;
  }
  return written;
}

bool EffectBillboard::Draw() {
  TriMesh* mesh = EffectCentres::OwnerMesh(GetOwner());
  if (!m_has_buffer) {
    if (mesh != nullptr) m_centres.Build(*mesh);
    ResizeCharged(m_buffer, static_cast<size_t>(m_centres.GetCount()) * FLOATS_PER_CENTRE, m_buffer_charge);
    // Set whatever came of the build, so a missing mesh or a refused buffer is not tried again on
    // later draws.
    m_has_buffer = true;
  }
  m_buffer_vertex_count = 0;
  // Without its buffer nothing is drawn; with it, the frame pays for four
  // vertices a centre before any is written.
  const size_t centres = static_cast<size_t>(m_centres.GetCount());
  // The frame's work is asked for last, so a draw that fails an earlier test takes nothing from
  // it.
  if (mesh == nullptr || centres == 0 || m_buffer.size() != centres * FLOATS_PER_CENTRE ||
      !SceneBudget::Current()->TakeFrameWork(4 * centres)) {
    return true;
  }
  m_buffer_vertex_count = FillQuads(*mesh);
  QuadBuffer::Draw(m_buffer.data(), m_buffer_vertex_count);
  return true;
}
