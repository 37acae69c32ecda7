/*
 * Builds random spline curves through TCBCurve, samples them into point arrays and draws those as
 * line strips that fade along their length. Draw compares the current parameters with those of the
 * last build and the last sampling, pays the frame for the work needed, and then runs BuildCurves,
 * Sample and DrawStrips in that order. The two subclasses differ in DrawStrips:
 * EffectTCBCurveField draws each curve, EffectTCBCurveMorph one blend of two neighbouring curves.
 * Both rely on DrawFadingStrip, which pays for pixels separately.
 */
#include "engine/render/effects/effect_tcb_curves.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/foundation/material_state.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"
#include "platform/random.h"

EffectTCBCurves::EffectTCBCurves() {
  // Keys run without a gap up to 10253; EffectTCBCurveMorph continues at 10254, so a parameter
  // added here must not take that key.
  InsertUserData(10240, &curve_mode);
  InsertUserData(10241, &curve_count);
  InsertUserData(10242, &segments);
  InsertUserData(10243, &size_x);
  InsertUserData(10244, &size_y);
  InsertUserData(10245, &size_z);
  InsertUserData(10246, &tension);
  InsertUserData(10247, &continuity);
  InsertUserData(10248, &bias);
  InsertUserData(10249, &seed);
  InsertUserData(10250, &samples);
  InsertUserData(10251, &start_parameter);
  InsertUserData(10252, &end_parameter);
  InsertUserData(10253, &line_width);
}

void EffectTCBCurves::Load(Stream& stream, StreamLink& link) {
  // Reads in the order Save writes. EffectTCBCurveMorph appends its own field after these, so the
  // shared part has to stay in front.
  EffectState::Load(stream, link);
  for (int32_t* i : {&curve_mode, &curve_count, &segments}) stream.Read(*i);
  for (float* f : {&size_x, &size_y, &size_z, &tension, &continuity, &bias}) stream.Read(*f);
  stream.Read(seed);
  stream.Read(samples);
  for (float* f : {&start_parameter, &end_parameter, &line_width}) stream.Read(*f);
}

void EffectTCBCurves::Save(Stream& stream) const {
  EffectState::Save(stream);
  for (int32_t i : {curve_mode, curve_count, segments}) stream.Write(i);
  for (float f : {size_x, size_y, size_z, tension, continuity, bias}) stream.Write(f);
  stream.Write(seed);
  stream.Write(samples);
  for (float f : {start_parameter, end_parameter, line_width}) stream.Write(f);
}

StringTree* EffectTCBCurves::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  // Takes the name from the virtual type record, so each subclass appears under its own name.
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectTCBCurves::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

bool EffectTCBCurves::Update(float time) {
  EffectState::Update(time);
  m_time = time;
  return true;
}

bool EffectTCBCurves::Settings::operator==(const Settings& o) const {
  // Compares what shapes the curves or sizes their arrays. The start and end parameters are left
  // out because Draw checks them separately and then only resamples; the line width needs neither
  // step.
  return mode == o.mode && count == o.count && segments == o.segments && seed == o.seed && samples == o.samples &&
         size_x == o.size_x && size_y == o.size_y && size_z == o.size_z && tension == o.tension &&
         continuity == o.continuity && bias == o.bias;
}

EffectTCBCurves::Settings EffectTCBCurves::CurrentSettings() const {
  return Settings{curve_mode, curve_count, segments, seed, samples, size_x, size_y, size_z, tension, continuity, bias};
}

std::size_t EffectTCBCurves::PlannedCurves() const {
  // Both Draw and BuildCurves ask here, so the work paid for and the curves built agree. At least
  // three segments are needed, which leaves two or more keys between the end points.
  if (curve_count <= 0 || segments <= 2) return 0;
  // Counts beyond the limits, fewer than two samples, or other modes give no curves.
  if (curve_count > MAX_CURVES || segments > MAX_SEGMENTS || samples < 2 || samples > MAX_SAMPLES ||
      int64_t(curve_count) * samples > MAX_POINTS || curve_mode < 0 || curve_mode > 3) {
    return 0;
  }
  return static_cast<std::size_t>(curve_count);
}

void EffectTCBCurves::FreeCurves() {
  // Frees the capacity along with the elements, so that the released charge matches the memory
  // given back.
  std::vector<std::unique_ptr<TCBCurve>>().swap(m_curves);
  std::vector<std::vector<Vector3>>().swap(m_samples);
  m_charge.Release();
}

void EffectTCBCurves::BuildCurves(const TriMesh* mesh) {
  // The old curves go before the new ones are charged, so the two sets are never held together. A
  // build that stops early therefore leaves no curves.
  FreeCurves();
  ++m_build_count;
  // The same seed and settings give the same curves on each rebuild.
  platform::random_seed(static_cast<unsigned int>(seed));
  const std::size_t count = PlannedCurves();
  if (count == 0) return;
  // A curve holds its key times, points, tensions, continuities, biases and
  // four coefficients per key; its samples come beside it.
  const std::size_t keys = static_cast<std::size_t>(segments) + 1;
  // Per key this counts four floats and five vectors. With 10 segments there are 11 keys, so 44
  // floats and 55 vectors a curve, besides the samples and the objects themselves.
  const std::size_t per_curve = sizeof(std::unique_ptr<TCBCurve>) + sizeof(TCBCurve) +
                                keys * (4 * sizeof(float) + 5 * sizeof(Vector3)) + sizeof(std::vector<Vector3>) +
                                static_cast<std::size_t>(samples) * sizeof(Vector3);
  const std::size_t bytes = ChargeBytes(count, per_curve);
  const bool between_centres = curve_mode == 2 || curve_mode == 3;
  // The centre positions are copied while the curves are built.
  const std::size_t copy =
      between_centres ? ChargeBytes(static_cast<std::size_t>(m_centres.GetCount()), sizeof(Vector3)) : 0;
  // Asks for the peak, curves plus temporary centre copy; the call at the end restates it without
  // the copy once that is gone.
  if (!m_charge.Hold(bytes + copy)) return;
  try {
    std::vector<Vector3> centres;
    if (between_centres) {
      centres.reserve(static_cast<std::size_t>(m_centres.GetCount()));
      for (int i = 0; mesh != nullptr && i < m_centres.GetCount(); ++i) {
        Vector3 p;
        // Centres whose position cannot be had are left out, so the list can be shorter than
        // GetCount().
        if (m_centres.GetPosition(*mesh, i, p)) centres.push_back(p);
      }
      // MakeCurves indexes the centres and takes remainders by their number, so an empty list must
      // not reach it in modes 2 and 3.
      if (centres.empty()) {
        FreeCurves();
        return;
      }
    }
    MakeCurves(centres);
  } catch (const std::bad_alloc&) {
    FreeCurves();
    return;
  }
  if (!m_charge.Hold(bytes)) FreeCurves();
}

void EffectTCBCurves::MakeCurves(const std::vector<Vector3>& centres) {
  const bool between_centres = curve_mode == 2 || curve_mode == 3;
  const int n_centres = static_cast<int>(centres.size());
  // Returns a value in -s/2..s/2: for s = 10, a random 0 gives -5 and 32767 gives 5.
  const auto r = [](float s) { return static_cast<float>(platform::random_next()) * (1.0f / 32767.0f) * s - s / 2; };
  const float step = 1.0f / static_cast<float>(segments);
  const std::size_t keys = static_cast<std::size_t>(segments) + 1;
  m_curves.reserve(static_cast<std::size_t>(curve_count));
  for (int c = 0; c < curve_count; ++c) {
    std::vector<float> times, tensions, continuities, biases;
    std::vector<Vector3> points;
    for (std::vector<float>* v : {&times, &tensions, &continuities, &biases}) v->reserve(keys);
    points.reserve(keys);
    float t = 0.0f;
    for (int k = 0; k <= segments; ++k) {
      // Key times add up from 0 to about 1: four segments give 0, 0.25, 0.5, 0.75 and 1.
      if (k > 0) t += step;
      times.push_back(t);
      tensions.push_back(tension);
      continuities.push_back(continuity);
      biases.push_back(bias);
      // Mode 2 gives each curve the same start, mode 3 moves on by one centre per curve. With 7
      // curves and 5 centres, mode 2 uses centre 2 throughout, while curve 4 in mode 3 starts at
      // centre 4. The max avoids a remainder by zero in the modes without centres.
      const int j = curve_mode == 2 ? curve_count % std::max(n_centres, 1) : c % std::max(n_centres, 1);
      if (between_centres && k == 0) {
        points.push_back(centres[static_cast<size_t>(j)]);
      } else if (between_centres && k == segments) {
        // The last key sits on the following centre, wrapping round: from centre 4 of 5 the curve
        // ends at centre 0. With one centre it ends where it began.
        points.push_back(centres[static_cast<size_t>((j + 1) % n_centres)]);
      } else {
        // In mode 1 the spread grows with the key time, so the curves leave the origin together
        // and fan out; other modes use the full size throughout.
        const float scale = curve_mode == 1 ? t : 1.0f;
        // Separate statements fix the order z, y, x in which random numbers are used. Drawn inside
        // the call's arguments, the order would be unspecified and a seed could give other curves.
        const float z = r(scale * size_z);
        const float y = r(scale * size_y);
        const float x = r(scale * size_x);
        points.emplace_back(x, y, z);
      }
    }
    m_curves.push_back(std::make_unique<TCBCurve>(std::move(times), std::move(points), std::move(tensions),
                                                  std::move(continuities), std::move(biases)));
  }
  // One array per curve, already at full length, because Sample writes through data() and takes
  // the number of points from size().
  m_samples.assign(m_curves.size(), std::vector<Vector3>(static_cast<size_t>(samples)));
}

void EffectTCBCurves::Sample() {
  for (size_t i = 0; i < m_curves.size(); ++i) {
    std::vector<Vector3>& points = m_samples[i];
    // Overwrites the points in place, so a change of the parameter range needs no new memory and
    // no rebuild.
    m_curves[i]->SamplePositions(start_parameter, end_parameter, static_cast<int>(points.size()), points.data());
  }
}

bool EffectTCBCurves::Draw() {
  Spatial* owner = GetOwner();
  TriMesh* mesh = EffectCentres::OwnerMesh(owner);
  // The centres are collected once, at the first draw that has a mesh, and before BuildCurves,
  // which reads them.
  if (!m_centres_built && mesh != nullptr) {
    m_centres.Build(*mesh);
    m_centres_built = true;
  }
  const Settings settings = CurrentSettings();
  const bool rebuild = !(settings == m_built);
  // A rebuild replaces the sample arrays with fresh ones, so it forces resampling even when the
  // range is unchanged.
  const bool resample = rebuild || start_parameter != m_sampled_start || end_parameter != m_sampled_end;
  // The frame pays for the keys built, the points sampled and the points
  // drawn before any of them; refused, nothing changes and nothing is drawn.
  const std::size_t curves = rebuild ? PlannedCurves() : m_curves.size();
  const std::size_t points =
      rebuild ? static_cast<std::size_t>(std::max(samples, 0)) : (m_samples.empty() ? 0 : m_samples.front().size());
  std::size_t work = StripCount(curves) * points;
  // For 20 curves of 10 segments and 100 samples a rebuild adds 220 keys here and 2000 samples
  // below, on top of the points drawn.
  if (rebuild) work += curves * (static_cast<std::size_t>(segments) + 1);
  if (resample) work += curves * points;
  // Leaving before m_built and the sampled range are updated means the same work is asked for
  // again next frame.
  if (!SceneBudget::Current()->TakeFrameWork(work)) return true;
  if (rebuild) {
    BuildCurves(mesh);
    // Recorded even if the build gave no curves, so a failed one is not repeated until a setting
    // changes.
    m_built = settings;
  }
  if (resample) {
    Sample();
    m_sampled_start = start_parameter;
    m_sampled_end = end_parameter;
  }
  GlApi& gl = RenderRegistry::Gl();
  const GlAttribScope pushed(GL_ENABLE_BIT | GL_LINE_BIT);
  if (owner != nullptr) {
    RefPtr<RenderState> state = owner->GetRenderState(RS_MATERIAL);
    // The colour is a member that DrawFadingStrip reads; without a material it keeps its last
    // value.
    if (const MaterialState* material = state ? state->CastTo<MaterialState>() : nullptr) m_colour = material->diffuse;
  }
  gl.Enable(GL_COLOR_MATERIAL);
  gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  gl.LineWidth(line_width);
  DrawStrips(ScreenFill(gl));
  return true;
}

// Returns false only when the frame refuses the pixels, which tells the caller to stop. A strip
// that is too short, or whose partner has another length, is skipped with true so that the next
// can still be drawn.
bool EffectTCBCurves::DrawFadingStrip(const ScreenFill& fill, const std::vector<Vector3>& a,
                                      const std::vector<Vector3>* b, float blend) const {
  const size_t n = a.size();
  if (n <= 1 || (b != nullptr && b->size() != n)) return true;
  // Blends point by point: a blend of 0.25 takes three quarters of a and one quarter of b. With no
  // b the points of a are used unchanged.
  const auto point = [&a, b, blend](size_t i) { return b != nullptr ? a[i] * (1.0f - blend) + (*b)[i] * blend : a[i]; };
  double pixels = 0.0;
  for (size_t i = 1; i < n; ++i) pixels += fill.LinePixels(point(i - 1), point(i));
  if (!SceneBudget::Current()->TakeFrameWork(fill.WorkOfDraw(pixels))) return false;
  GlApi& gl = RenderRegistry::Gl();
  const GlBeginScope strip(GL_LINE_STRIP);
  float alpha = 1.0f;
  // Alpha drops by 1/n per point: four points get 1, 0.75, 0.5 and 0.25, so the last one is still
  // faintly visible.
  const float fade = 1.0f / static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    gl.Color4f(m_colour.r, m_colour.g, m_colour.b, alpha);
    const Vector3 p = point(i);
    gl.Vertex3f(p.x, p.y, p.z);
    alpha -= fade;
  }
  return true;
}

const TypeRecord EffectTCBCurveField::TYPE("QsgEffectTCBCurveField", &EffectState::TYPE);

int EffectTCBCurveField::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectTCBCurveField::CreateFromStream, &EffectTCBCurveField::CreateDefault);
}

Object* EffectTCBCurveField::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectTCBCurveField>();
}

Object* EffectTCBCurveField::CreateDefault() {
  return new EffectTCBCurveField();
}

int EffectTCBCurveField::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

void EffectTCBCurveField::DrawStrips(const ScreenFill& fill) {
  for (const std::vector<Vector3>& points : GetSamples()) {
    // Stops at the first refusal; strips drawn before it stay on screen.
    if (!DrawFadingStrip(fill, points, nullptr, 0.0f)) return;
  }
}

const TypeRecord EffectTCBCurveMorph::TYPE("QsgEffectTCBCurveMorph", &EffectState::TYPE);

EffectTCBCurveMorph::EffectTCBCurveMorph() {
  InsertUserData(10254, &morph_position);
}

int EffectTCBCurveMorph::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectTCBCurveMorph::CreateFromStream, &EffectTCBCurveMorph::CreateDefault);
}

Object* EffectTCBCurveMorph::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectTCBCurveMorph>();
}

Object* EffectTCBCurveMorph::CreateDefault() {
  return new EffectTCBCurveMorph();
}

void EffectTCBCurveMorph::Load(Stream& stream, StreamLink& link) {
  EffectTCBCurves::Load(stream, link);
  // Must follow the shared fields, as Save writes it last.
  stream.Read(morph_position);
}

void EffectTCBCurveMorph::Save(Stream& stream) const {
  EffectTCBCurves::Save(stream);
  stream.Write(morph_position);
}

int EffectTCBCurveMorph::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

// Turns an unbounded position into two neighbouring curves and a blend, so the morph can run on in
// a loop. The whole part picks the first curve and the fraction leads to the next: 5.25 with 4
// curves gives 1, 2 and 0.25.
void EffectTCBCurveMorph::MorphPair(float position, int count, int& first, int& second, float& blend) {
  first = second = 0;
  blend = 0.0f;
  // With no curves, or with NaN or infinity, the outputs keep the zeros set above.
  if (count <= 0 || !std::isfinite(position)) return;
  const double whole = std::floor(static_cast<double>(position));
  // The remainder is taken in double before the cast, since a huge position would not fit an int.
  double index = std::fmod(whole, static_cast<double>(count));
  // fmod keeps the sign of its first argument. Position -0.5 with 4 curves has the floor -1, which
  // becomes index 3; the second curve is then 0 and the blend 0.5.
  if (index < 0) index += count;
  first = static_cast<int>(index);
  second = first + 1 < count ? first + 1 : 0;
  blend = static_cast<float>(static_cast<double>(position) - whole);
}

void EffectTCBCurveMorph::DrawStrips(const ScreenFill& fill) {
  const std::vector<std::vector<Vector3>>& arrays = GetSamples();
  // MorphPair returns index 0 for an empty set, which must not be used to index the arrays.
  if (arrays.empty()) return;
  int first = 0, second = 0;
  float blend = 0.0f;
  MorphPair(morph_position, static_cast<int>(arrays.size()), first, second, blend);
  // MakeCurves gives the arrays one common length, so the pair passes the size check. With a
  // single curve it is blended with itself.
  DrawFadingStrip(fill, arrays[static_cast<size_t>(first)], &arrays[static_cast<size_t>(second)], blend);
}
