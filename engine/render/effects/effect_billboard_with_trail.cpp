#include "engine/render/effects/effect_billboard_with_trail.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/emitter_offset.h"
#include "engine/render/effects/quad_buffer.h"
#include "engine/render/effects/rewind_work.h"
#include "engine/render/effects/trail_rewind_cache.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/scoped_value.h"
#include "engine/render/screen_fill.h"

const TypeRecord EffectBillboardWithTrail::TYPE("QsgEffectBillboardWithTrail", &EffectState::TYPE);

namespace {

// The parameters the emitter's controllers drive: phase offset, speed, radius.
constexpr int kEmitterParamIds[] = {10249, 10250, 10251};

// The world state of a node as it was drawn, put back after the trail's rewinds.
struct DrawnState {
  explicit DrawnState(Spatial& s)
      : node(&s),
        world_rotate(s.world_rotate),
        world_translate(s.world_translate),
        world_scale(s.world_scale),
        world_matrix(s.world_matrix),
        world_matrix_with_offset(s.world_matrix_with_offset),
        bound(s.bound) {}

  void Restore() const {
    node->world_rotate = world_rotate;
    node->world_translate = world_translate;
    node->world_scale = world_scale;
    node->world_matrix = world_matrix;
    node->world_matrix_with_offset = world_matrix_with_offset;
    node->bound = bound;
  }

  Spatial* node;
  Matrix3 world_rotate;
  Vector3 world_translate;
  float world_scale;
  Matrix4 world_matrix;
  Matrix4 world_matrix_with_offset;
  BoundingSphere bound;
};

// Puts the world states back as drawn on leaving, also when an exception leaves.
class RestoreDrawnStates {
 public:
  explicit RestoreDrawnStates(const std::vector<DrawnState>& drawn) : m_drawn(drawn) {}
  ~RestoreDrawnStates() {
    for (const DrawnState& state : m_drawn) state.Restore();
  }
  RestoreDrawnStates(const RestoreDrawnStates&) = delete;
  RestoreDrawnStates& operator=(const RestoreDrawnStates&) = delete;

 private:
  const std::vector<DrawnState>& m_drawn;
};

}  // namespace

EffectBillboardWithTrail::EffectBillboardWithTrail() {
  InsertUserData(10240, &centre_mode);
  InsertUserData(10241, &size_x);
  InsertUserData(10242, &size_y);
  InsertUserData(10243, &angle);
  InsertUserData(10244, &trail_colour);
  InsertUserData(10245, &line_width);
  InsertUserData(10246, &trail_steps);
  InsertUserData(10247, &trail_span);
  InsertUserData(10248, &emitter_shape);
  InsertUserData(10249, &emitter_phase_offset);
  InsertUserData(10250, &emitter_speed);
  InsertUserData(10251, &emitter_radius);
}

EffectBillboardWithTrail::~EffectBillboardWithTrail() {
  // The shared rewinds may hold this trail's scene: it lets go of it with the scene.
  TrailRewindCache::Shared().Forget();
}

int EffectBillboardWithTrail::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectBillboardWithTrail::CreateFromStream,
                                 &EffectBillboardWithTrail::CreateDefault);
}

Object* EffectBillboardWithTrail::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectBillboardWithTrail>();
}

Object* EffectBillboardWithTrail::CreateDefault() {
  return new EffectBillboardWithTrail();
}

void EffectBillboardWithTrail::Load(Stream& stream, StreamLink& link) {
  EffectState::Load(stream, link);
  stream.Read(centre_mode);
  stream.Read(size_x);
  stream.Read(size_y);
  stream.Read(angle);
  stream.Read(trail_colour);
  stream.Read(line_width);
  stream.Read(trail_steps);
  stream.Read(trail_span);
  stream.Read(emitter_shape);
  stream.Read(emitter_phase_offset);
  stream.Read(emitter_speed);
  stream.Read(emitter_radius);
}

void EffectBillboardWithTrail::Save(Stream& stream) const {
  EffectState::Save(stream);
  stream.Write(centre_mode);
  stream.Write(size_x);
  stream.Write(size_y);
  stream.Write(angle);
  stream.Write(trail_colour);
  stream.Write(line_width);
  stream.Write(trail_steps);
  stream.Write(trail_span);
  stream.Write(emitter_shape);
  stream.Write(emitter_phase_offset);
  stream.Write(emitter_speed);
  stream.Write(emitter_radius);
}

StringTree* EffectBillboardWithTrail::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectBillboardWithTrail::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectBillboardWithTrail::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

bool EffectBillboardWithTrail::Update(float time) {
  if (m_trail_busy) return true;
  TrailRewindCache::Shared().OnTrailUpdate(GetOwner());
  EffectState::Update(time);
  m_time = time;
  return true;
}

std::vector<Vector3> EffectBillboardWithTrail::CurrentCentres(const TriMesh& mesh) const {
  std::vector<Vector3> centres;
  if (m_origin_centre) {
    centres.emplace_back(0.0f, 0.0f, 0.0f);
    return centres;
  }
  centres.reserve(static_cast<size_t>(m_centres.GetCount()));
  for (int i = 0; i < m_centres.GetCount(); ++i) {
    Vector3 p;
    if (m_centres.GetPosition(mesh, i, p)) centres.push_back(p);
  }
  return centres;
}

bool EffectBillboardWithTrail::FillQuads(const std::vector<Vector3>& centres) {
  float modelview[16] = {};
  RenderRegistry::Gl().GetFloatv(GL_MODELVIEW_MATRIX, modelview);
  Vector3 right, up, normal;
  EffectBillboard::ViewAxes(modelview, angle, right, up, normal);
  const Vector3 r = right * (size_x * 0.5f);
  const Vector3 u = up * (size_y * 0.5f);
  const Vector3 offset = EmitterOffset(emitter_shape, m_time * emitter_speed + emitter_phase_offset, emitter_radius);
  m_buffer_vertex_count = 0;
  if (!ResizeCharged(m_buffer, centres.size() * EffectBillboard::FLOATS_PER_CENTRE, m_buffer_charge)) return false;
  float* out = m_buffer.data();
  for (const Vector3& c : centres) out = EffectBillboard::WriteQuad(out, c + offset, r, u, normal);
  m_buffer_vertex_count = static_cast<int>(centres.size()) * 4;
  return true;
}

void EffectBillboardWithTrail::RewindAncestor(Spatial& ancestor, float time) {
  // A billboard node places itself only when drawn: it keeps that turn and
  // follows its rewound parent.
  if (ancestor.IsDerived(BillboardNode::TYPE)) {
    static_cast<BillboardNode&>(ancestor).PlaceWithLastTurn();
  } else {
    ancestor.Spatial::UpdateWorldState(time);
  }
}

bool EffectBillboardWithTrail::TakeFrameWork(const TriMesh& mesh, size_t centres,
                                             const EmitterControllers& emitter) const {
  SceneBudget& budget = *SceneBudget::Current();
  // A spent frame refuses anything: no need to measure the rewinds.
  if (budget.IsFrameSpent()) return budget.TakeFrameWork(0);
  // Four vertices a quad; a trail step draws two a centre, rewinds the mesh
  // and its ancestors and runs the emitter's controllers; the rewinds and
  // the controllers run once more after the steps, back to the frame's time.
  const size_t steps = trail_steps < 1 ? 0 : static_cast<size_t>(std::min<int>(trail_steps, MAX_TRAIL_STEPS));
  size_t rewind = 0;
  size_t emitter_work = 0;
  if (steps > 0) {
    // This trail holds still while it rewinds; its emitter's controllers are counted apart.
    RewindWork work(this);
    work.Add(mesh);
    for (const Spatial* s = mesh.GetParent(); s != nullptr; s = s->GetParent()) work.Add(*s);
    rewind = work.Get();
    emitter_work = EmitterControllerWork(emitter);
  }
  const size_t per_time = SaturatingAdd(rewind, emitter_work);
  const size_t per_step = SaturatingAdd(2 * centres, per_time);
  return budget.TakeFrameWork(SaturatingAdd(4 * centres + per_time, ChargeBytes(steps, per_step)));
}

EffectBillboardWithTrail::EmitterControllers EffectBillboardWithTrail::FindEmitterControllers() const {
  EmitterControllers found{};
  for (size_t k = 0; k < found.size(); ++k) found[k] = FindControllerByParamId(kEmitterParamIds[k]);
  return found;
}

void EffectBillboardWithTrail::RunEmitterControllers(const EmitterControllers& emitter, float time) {
  for (Controller* controller : emitter) {
    if (controller != nullptr) controller->Update(time);
  }
}

size_t EffectBillboardWithTrail::EmitterControllerWork(const EmitterControllers& emitter) {
  size_t work = 0;
  for (const Controller* controller : emitter) {
    if (controller != nullptr) work = SaturatingAdd(work, controller->GetUpdateWork());
  }
  return work;
}

void EffectBillboardWithTrail::DrawTrail(TriMesh& mesh, const std::vector<Vector3>& centres,
                                         const EmitterControllers& emitter) {
  if (trail_steps < 1) return;
  const int steps = std::min<int>(trail_steps, MAX_TRAIL_STEPS);
  GlApi& gl = RenderRegistry::Gl();
  const float dt = trail_span / static_cast<float>(steps);
  // The ancestors, root first; those shared with the last trail drawn for the
  // same times are not rewound again.
  std::vector<Spatial*> path;
  for (Spatial* s = mesh.GetParent(); s != nullptr; s = s->GetParent()) path.push_back(s);
  std::reverse(path.begin(), path.end());
  TrailRewindCache& rewinds = TrailRewindCache::Shared();
  const int shared = rewinds.Adopt(path, m_time, dt, steps);
  const int depth = static_cast<int>(path.size());
  // What the rewinds change, to be put back as drawn.
  std::vector<DrawnState> drawn;
  drawn.emplace_back(mesh);
  for (int d = std::max(shared - 1, 0); d < depth; ++d) drawn.emplace_back(*path[static_cast<size_t>(d)]);
  // One step's segments, gathered before they are drawn: only vertex calls
  // run between glBegin and glEnd.
  std::vector<Vector3> ends(2 * centres.size());
  float modelview[16] = {};
  gl.GetFloatv(GL_MODELVIEW_MATRIX, modelview);
  Vector3 right, up, normal;
  EffectBillboard::ViewAxes(modelview, 0.0f, right, up, normal);

  const ScopedValue<bool> busy(m_trail_busy, true);
  const TrailRewindCache::Rewinding rewinding(rewinds);
  const RestoreDrawnStates restore(drawn);
  {
    const GlAttribScope attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT);
    // Under the camera's view alone: the trail is given in world coordinates.
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
    gl.PushMatrix();
    Matrix4 w_prev = mesh.world_matrix_with_offset;
    float t = m_time;
    float phase_prev = t * emitter_speed + emitter_phase_offset;
    float radius_prev = emitter_radius;
    gl.Enable(GL_COLOR_MATERIAL);
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Disable(GL_TEXTURE_2D);
    gl.LineWidth(line_width);
    const ScreenFill fill(gl);
    for (int i = 0; i < steps; ++i) {
      t -= dt;
      if (shared > 0) rewinds.Apply(shared - 1, i, *path[static_cast<size_t>(shared - 1)]);
      for (int d = shared; d < depth; ++d) {
        RewindAncestor(*path[static_cast<size_t>(d)], t);
        rewinds.Store(d, i, *path[static_cast<size_t>(d)]);
      }
      mesh.UpdateWorldState(t);
      mesh.ComputeWorldBound();
      const Matrix4 w_cur = mesh.world_matrix_with_offset;
      RunEmitterControllers(emitter, t);
      const float phase_cur = t * emitter_speed + emitter_phase_offset;
      const float radius_cur = emitter_radius;
      const Vector3 e_prev = EmitterOffset(emitter_shape, phase_prev, radius_prev);
      const Vector3 e_cur = EmitterOffset(emitter_shape, phase_cur, radius_cur);
      for (size_t c = 0; c < centres.size(); ++c) {
        ends[2 * c] = Matrix4::TransformPoint(w_prev, centres[c] + e_prev);
        ends[2 * c + 1] = Matrix4::TransformPoint(w_cur, centres[c] + e_cur);
      }
      // Each step's lines pay for the pixels they may cover before they are drawn.
      double pixels = 0.0;
      for (size_t c = 0; c < centres.size(); ++c) {
        pixels += fill.LinePixels(ends[2 * c], ends[2 * c + 1]);
      }
      if (!SceneBudget::Current()->TakeFrameWork(fill.WorkOfDraw(pixels))) break;
      {
        const GlBeginScope lines(GL_LINES);
        gl.Normal3f(normal.x, normal.y, normal.z);
        gl.Color4f(trail_colour.r, trail_colour.g, trail_colour.b,
                   1.0f - static_cast<float>(i) / static_cast<float>(steps));
        for (const Vector3& p : ends) gl.Vertex3f(p.x, p.y, p.z);
      }
      w_prev = w_cur;
      phase_prev = phase_cur;
      radius_prev = radius_cur;
    }
    gl.LoadMatrixf(modelview);
  }
  // Back to the frame's time (animated fields, controllers) where this trail
  // rewound, and every world state as it was drawn, so that nothing drawn
  // later shows a past state.
  for (int d = shared; d < depth; ++d) RewindAncestor(*path[static_cast<size_t>(d)], m_time);
  mesh.UpdateWorldState(m_time);
  mesh.ComputeWorldBound();
  RunEmitterControllers(emitter, m_time);
}

bool EffectBillboardWithTrail::Draw() {
  TriMesh* mesh = EffectCentres::OwnerMesh(GetOwner());
  std::vector<Vector3> centres;
  if (mesh != nullptr) {
    if (m_built_mode != centre_mode && (centre_mode == 0 || centre_mode == 1)) {
      m_origin_centre = centre_mode == 0;
      if (centre_mode == 1) m_centres.Build(*mesh);
      m_built_mode = centre_mode;
    }
    centres = CurrentCentres(*mesh);
    m_buffer_vertex_count = 0;
    // Only a trail runs the emitter's controllers; a spent frame draws nothing.
    EmitterControllers emitter{};
    if (trail_steps >= 1 && !SceneBudget::Current()->IsFrameSpent()) emitter = FindEmitterControllers();
    // Past the scene's bytes or the frame's vertices neither quads nor trail are drawn.
    if (!TakeFrameWork(*mesh, centres.size(), emitter) || !FillQuads(centres)) return true;
    DrawTrail(*mesh, centres, emitter);
  }
  QuadBuffer::Draw(m_buffer.data(), m_buffer_vertex_count);
  return true;
}
