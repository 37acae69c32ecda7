/*
 * Draws threads of camera-facing quads whose places come from a seeded random sequence and whose
 * travel comes from the time stored by Update. Draw first pays the frame for the flares and their
 * controllers, then reseeds the generator, so that each frame repeats the same random numbers. For
 * each flare it runs the attribute controllers at a time set by the flare's place along the
 * length, then reads the scale and colour fields. Finished flares gather in a batch, which
 * DrawFlares pays for by covered pixels and sends to OpenGL.
 */
#include "engine/render/effects/effect_stream.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"
#include "platform/random.h"

namespace {

// One offset per thread, row t for thread t, scaled by radius / 100 in Draw: with radius 10, row 1
// lies at x = 1.8. The table needs MAX_THREADS rows.
const float kLayout[EffectStream::MAX_THREADS][3] = {
    {-4, 0, -3}, {18, 0, 0},    {-22, 0, -6}, {-2, 0, -18}, {1, 0, 8},     {-11, 0, 17}, {10, 0, 29},  {24, 0, -18},
    {-31, 0, 8}, {-15, 0, -23}, {-9, 0, 34},  {30, 0, -6},  {-29, 0, -21}, {27, 0, 20},  {-24, 0, 18}, {2, 0, -31}};

constexpr float kInverseRandomMax = 1.0f / 32767.0f;

// One flare as drawn: its corners and colour.
struct Flare {
  // Corner k takes texture coordinate k of DrawFlares, going round the quad from (0,0) to (0,1).
  Vector3 corners[4];
  float rgba[4];
};

// Flares worked out before they are drawn, so that the attribute
// controllers never run between glBegin and glEnd.
constexpr std::size_t kFlaresPerBatch = 256;

// Draws a batch of flares once the frame has paid for the pixels they may
// cover; false, drawing nothing, when it has no room for them.
bool DrawFlares(GlApi& gl, const ScreenFill& fill, const Vector3& normal, const std::vector<Flare>& flares) {
  // An empty batch counts as success, so Draw can flush the last batch without checking it.
  if (flares.empty()) return true;
  double pixels = 0.0;
  for (std::size_t i = 0; i < flares.size(); ++i) {
    const Vector3* c = flares[i].corners;
    pixels += fill.QuadPixels(c[0], c[1], c[2], c[3]);
  }
  // Payment comes before glBegin, so a refused batch leaves no half-drawn primitive behind.
  if (!SceneBudget::Current()->TakeFrameWork(fill.WorkOfDraw(pixels))) return false;
  const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const GlBeginScope quads(GL_QUADS);
  for (const Flare& flare : flares) {
    gl.Normal3f(normal.x, normal.y, normal.z);
    gl.Color4f(flare.rgba[0], flare.rgba[1], flare.rgba[2], flare.rgba[3]);
    for (int k = 0; k < 4; ++k) {
      gl.TexCoord2f(st[k][0], st[k][1]);
      gl.Vertex3f(flare.corners[k].x, flare.corners[k].y, flare.corners[k].z);
    }
  }
  return true;
}

// trunc(value) as an integer; values beyond 2^62 (and NaN) are clamped.
int64_t Truncate(float value) {
  constexpr float kLimit = 4.6116860e18f;
  // Converting a float outside the integer's range is undefined, hence the test before the cast.
  // NaN fails both comparisons here and both below, and ends as 0; -3.7 becomes -3.
  if (value > -kLimit && value < kLimit) return static_cast<int64_t>(value);
  return value > 0.0f ? int64_t(1) << 62 : (value < 0.0f ? -(int64_t(1) << 62) : 0);
}

}  // namespace

const TypeRecord EffectStream::TYPE("QsgEffectStream", &EffectState::TYPE);

// The seed is drawn once per object, so two effects normally get different layouts while each
// keeps its own from frame to frame.
EffectStream::EffectStream() : m_seed(platform::random_next()) {
  InsertUserData(10240, &flares);
  InsertUserData(10241, &speed);
  InsertUserData(10242, &size_x);
  InsertUserData(10243, &size_y);
  InsertUserData(10244, &length);
  InsertUserData(10245, &radius);
  InsertUserData(10246, &threads);
  InsertUserData(10247, &angle);
  InsertUserData(10248, &time_scale);
  InsertUserData(10249, &time_shift);
  // Draw looks up controllers for keys 10250 to 10254 by adding 0 to 4, so these five parameters
  // must keep consecutive keys.
  InsertUserData(10250, &width_scale);
  InsertUserData(10251, &height_scale);
  InsertUserData(10252, &wobble_scale);
  InsertUserData(10253, &colour);
  InsertUserData(10254, &alpha);
}

int EffectStream::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectStream::CreateFromStream, &EffectStream::CreateDefault);
}

Object* EffectStream::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectStream>();
}

Object* EffectStream::CreateDefault() {
  return new EffectStream();
}

void EffectStream::Load(Stream& stream, StreamLink& link) {
  // The field order here is the stream format and must match Save: flares, five floats, threads,
  // six floats, colour, alpha.
  EffectState::Load(stream, link);
  stream.Read(flares);
  for (float* f : {&speed, &size_x, &size_y, &length, &radius}) stream.Read(*f);
  stream.Read(threads);
  for (float* f : {&angle, &time_scale, &time_shift, &width_scale, &height_scale, &wobble_scale}) stream.Read(*f);
  stream.Read(colour);
  stream.Read(alpha);
}

void EffectStream::Save(Stream& stream) const {
  EffectState::Save(stream);
  stream.Write(flares);
  for (float f : {speed, size_x, size_y, length, radius}) stream.Write(f);
  stream.Write(threads);
  for (float f : {angle, time_scale, time_shift, width_scale, height_scale, wobble_scale}) stream.Write(f);
  stream.Write(colour);
  stream.Write(alpha);
}

StringTree* EffectStream::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("flares =", flares));
  tree->AddString(FormatFloat("speed =", speed));
  tree->AddString(FormatFloat("size x =", size_x));
  tree->AddString(FormatFloat("size y =", size_y));
  tree->AddString(FormatFloat("length =", length));
  tree->AddString(FormatFloat("radius =", radius));
  tree->AddString(FormatInt("threads =", threads));
  tree->AddString(FormatFloat("angle =", angle));
  tree->AddString(FormatFloat("time scale =", time_scale));
  tree->AddString(FormatFloat("time shift =", time_shift));
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectStream::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectStream::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

bool EffectStream::Update(float time) {
  EffectState::Update(time);
  // Only the time is kept; positions are worked out in Draw, so skipped updates leave no state
  // behind to catch up.
  m_time = time;
  return true;
}

bool EffectStream::Draw() {
  // The length later divides the distance travelled, so zero has to leave before anything is
  // computed.
  if (length == 0.0f) return false;
  Spatial* owner = GetOwner();
  if (owner == nullptr) return false;
  // A wrap length whose hundredfold truncates to 0 has no remainder.
  const int64_t b = Truncate(length * 100.0f);
  // The wrap works in hundredths and takes a remainder by b, so a length of 0.005, which truncates
  // to 0, is refused as well.
  if (b == 0) return false;
  // Negative counts become 0 and large ones are capped. The default 8 threads of 100 flares make
  // 800, charged as 3200 units when no controller is attached.
  const std::size_t flare_total = static_cast<std::size_t>(std::max(0, std::min<int>(threads, MAX_THREADS))) *
                                  static_cast<std::size_t>(std::max(0, std::min<int>(flares, MAX_FLARES)));
  SceneBudget& budget = *SceneBudget::Current();
  // A spent frame refuses the flares before their controllers are looked up.
  if (budget.IsFrameSpent()) return false;
  // Each flare runs the attribute controllers at a time of its own; the look-ups
  // walk the chain once a pass (Object::FindControllerByParamId).
  Controller* attributes[5] = {};
  std::size_t per_flare = 4;  // vertices
  for (int k = 0; k < 5 && flare_total > 0; ++k) {
    attributes[k] = FindControllerByParamId(10250 + k);
    // A controller runs once per flare, so its update work is part of the price of each flare.
    if (attributes[k] != nullptr) per_flare = SaturatingAdd(per_flare, attributes[k]->GetUpdateWork());
  }
  // The frame pays for every flare before any is drawn.
  if (!budget.TakeFrameWork(ChargeBytes(flare_total, per_flare))) return false;
  std::vector<Flare> batch;
  batch.reserve(std::min(flare_total, kFlaresPerBatch));
  GlApi& gl = RenderRegistry::Gl();
  const GlAttribScope pushed(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT);
  float m[16] = {};
  gl.GetFloatv(GL_MODELVIEW_MATRIX, m);
  // OpenGL matrices are stored by column, so these picks are the first two rows: the eye's right
  // and up axes in model space. Quads built on them face the camera.
  Vector3 right(m[0], m[4], m[8]), up(m[1], m[5], m[9]);
  const Vector3 normal = right.Cross(up);
  if (angle != 0.0f) {
    // Half the angle in radians, as the quaternion needs. The rotation is about the quad normal,
    // so the flares turn in their own plane and the normal stays valid.
    const float h = angle * 0.01745329252f * 0.5f;
    const float s = std::sin(h);
    const Matrix3 rot = Quaternion::ToRotationMatrix(Quaternion(std::cos(h), s * normal.x, s * normal.y, s * normal.z));
    right = Matrix3::MultiplyVector(rot, right);
    up = Matrix3::MultiplyVector(rot, up);
  }
  const float hw = size_x * 0.5f, hh = size_y * 0.5f;
  // White leaves the effect's own colour unchanged when the owner has no material.
  ColorRGB base(1.0f, 1.0f, 1.0f);
  RefPtr<RenderState> state = owner->GetRenderState(RS_MATERIAL);
  if (const MaterialState* material = state ? state->CastTo<MaterialState>() : nullptr) base = material->diffuse;

  gl.Enable(GL_COLOR_MATERIAL);
  gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const ScreenFill fill(gl);
  // Restarting the sequence gives each flare the same numbers as last frame. Three are used per
  // flare, so changing the flare count shifts the numbers of the later threads.
  platform::random_seed(static_cast<unsigned int>(m_seed));
  const float scale = radius * 0.01f;
  const float p = time_scale * m_time + time_shift;
  const int thread_count = std::min<int>(threads, MAX_THREADS);
  const int flare_count = std::min<int>(flares, MAX_FLARES);
  for (int t = 0; t < thread_count; ++t) {
    for (int j = 0; j < flare_count; ++j) {
      // Maps 0..32767 onto -radius..radius: with radius 10, 0 gives -10 and 32767 gives 10. The
      // next line does the same for y.
      const float jx = static_cast<float>(platform::random_next()) * radius * 2.0f * kInverseRandomMax - radius;
      const float jy = static_cast<float>(platform::random_next()) * radius * 2.0f * kInverseRandomMax - radius;
      const float c = static_cast<float>(platform::random_next()) * length * kInverseRandomMax;
      const float wx = jx + std::sin(c + p);
      // Adding pi per flare flips the sign of the cosine, so odd flares swing opposite to even
      // ones in y.
      const float wy = jy + std::cos(static_cast<float>(j) * 3.14159274f + p);
      // With length 100, c = 30, speed 20 and p = 4.5 the distance is 120, so a = 12000, b = 10000
      // and d = 20. A negative distance keeps its sign through the remainder.
      const int64_t a = Truncate((c + speed * p) * 100.0f);
      const float d = static_cast<float>(a % b) * 0.01f;
      // The flare's fraction of the length, clamped because a negative d or length could leave
      // 0..1.
      const float u = std::min(std::max(d / length, 0.0f), 1.0f);
      for (Controller* controller : attributes) {
        if (controller == nullptr) continue;
        // Maps that fraction onto the controller's time span. This must run before the scale,
        // wobble and colour fields are read below, as they are the parameters looked up.
        controller->Update(controller->GetMinTime() + u * (controller->GetMaxTime() - controller->GetMinTime()));
      }
      const Vector3 pos(kLayout[t][0] * scale + wobble_scale * wx, kLayout[t][1] * scale + wobble_scale * wy,
                        kLayout[t][2] * scale + d);
      const Vector3 r = right * (hw * width_scale);
      const Vector3 v = up * (hh * height_scale);
      batch.push_back(Flare{{pos - r - v, pos + r - v, pos + r + v, pos - r + v},
                            {base.r * colour.r, base.g * colour.g, base.b * colour.b, alpha}});
      if (batch.size() == kFlaresPerBatch) {
        // Returns true because earlier batches may already be on screen; the remaining flares are
        // dropped for this frame.
        if (!DrawFlares(gl, fill, normal, batch)) return true;
        batch.clear();
      }
    }
  }
  // Flushes the remainder: 800 flares leave 32 after three full batches. Nothing follows, so a
  // refusal needs no handling.
  DrawFlares(gl, fill, normal, batch);
  return true;
}
