/*
 * Moves a Particles object and grows its sizes over time. SetObject sizes the per-point arrays to
 * the attached particles, and Update then applies the system-wide motion followed by the motion of
 * each point. Arrays made by ResizePointArrays are charged to the scene budget, and moving the
 * points also draws on the frame's work budget. Because SetObject resets all rates, they have to
 * be set after the object is attached.
 */
#include "engine/animation/particle_controller.h"

#include <algorithm>
#include <new>

#include "engine/animation/particles.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ParticleController::TYPE("QsgParticleController", &Controller::TYPE);

ParticleController::ParticleController() = default;
ParticleController::~ParticleController() = default;

int ParticleController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ParticleController::CreateFromStream, nullptr);
}

Object* ParticleController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ParticleController>();
}

Particles* ParticleController::GetParticles() const {
  return GetObject() != nullptr ? GetObject()->CastTo<Particles>() : nullptr;
}

void ParticleController::SetObject(Object* object) {
  // The base class stores the object first, since GetParticles reads it back to find the new point
  // count.
  Controller::SetObject(object);
  const Particles* particles = GetParticles();
  ResizePointArrays(particles != nullptr ? particles->GetVertexQuantity() : 0);
}

// Clears all motion and rates, even for an unchanged count. The old storage is freed and its
// charge released before the new one is requested, so the two are never counted together.
void ParticleController::ResizePointArrays(int count) {
  m_motion = PointMotion();
  m_system_size_rate = 0.0f;
  std::vector<float>().swap(m_size_rates);
  m_arrays_charge.Release();
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0u;
  // Two speeds, two axes and a size rate per point.
  if (!m_arrays_charge.Hold(ChargeBytes(n, 3 * sizeof(float) + 2 * sizeof(Vector3)))) return;
  try {
    m_motion.Reset(count);
    m_size_rates.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    m_motion = PointMotion();
    std::vector<float>().swap(m_size_rates);
    m_arrays_charge.Release();
  }
}

bool ParticleController::Update(float time) {
  if (!IsActive()) return false;
  const float t = GetControlTime(time);
  UpdateSystemMotion(t);
  UpdatePointMotion(t);
  return false;
}

void ParticleController::UpdateSystemMotion(float t) {
  Particles* particles = GetParticles();
  if (particles == nullptr) return;
  // The change is added to the current value, so repeated calls accumulate. The result stops at
  // zero: an adjust of 1 with a rate of -0.5 and t = 3 would give -0.5 and becomes 0.
  const float adjust = particles->GetSizeAdjust() + t * m_system_size_rate;
  particles->SetSizeAdjust(adjust < 0.0f ? 0.0f : adjust);
  m_motion.ApplySystem(*particles, t);
}

void ParticleController::UpdatePointMotion(float t) {
  Particles* particles = GetParticles();
  if (particles == nullptr) return;
  // The work is taken for all usable particles at once; if it is refused, this step moves none of
  // them.
  if (!SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(particles->GetUsableQuantity()))) return;
  // There may be fewer rates than particles, for instance none after a refused resize. The usable
  // quantity never exceeds the number of sizes, so both indexes stay in range.
  const int n = std::min(particles->GetUsableQuantity(), static_cast<int>(m_size_rates.size()));
  std::vector<float>& sizes = particles->GetSizes();
  for (int i = 0; i < n; ++i) sizes[static_cast<std::size_t>(i)] += t * m_size_rates[static_cast<std::size_t>(i)];
  m_motion.ApplyPoints(*particles, particles->GetUsableQuantity(), t);
}

// Save and both size methods take the count from here, so they agree on the number of records.
// Attached particles decide it; without them the motion's own count does.
int ParticleController::SavedPointCount() const {
  const Particles* particles = GetParticles();
  return particles != nullptr ? std::max(particles->GetVertexQuantity(), 0) : m_motion.GetPointCount();
}

void ParticleController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  // The arrays follow the stored points.
  m_arrays_charge.Release();
  m_motion.Load(stream);
  // The point count is known only after the motion has been read, and it tells how many size rates
  // follow further on.
  m_size_rates.assign(static_cast<std::size_t>(m_motion.GetPointCount()), 0.0f);
  stream.Read(m_system_size_rate);
  if (stream.GetVersion().GetNumber() < SIZE_RATE_PAD_BELOW_VERSION) {
    uint8_t pad[4];
    // The bytes are read and dropped so that the size rates after them are read from the right
    // position.
    stream.Read(pad, sizeof pad);
  }
  for (float& rate : m_size_rates) stream.Read(rate);
}

void ParticleController::Save(Stream& stream) const {
  Controller::Save(stream);
  const int n = SavedPointCount();
  m_motion.Save(stream, n);
  stream.Write(m_system_size_rate);
  for (int i = 0; i < n; ++i) {
    // Points without a rate are written as 0, because Load expects one rate for every saved point.
    stream.Write(i < static_cast<int>(m_size_rates.size()) ? m_size_rates[static_cast<std::size_t>(i)] : 0.0f);
  }
}

StringTree* ParticleController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Controller::BuildStringTree(true));
  return tree;
}

int ParticleController::GetMemorySize() const {
  return Controller::GetMemorySize() + 40 + (PointMotion::POINT_STREAM_SIZE + 4) * SavedPointCount();
}

int ParticleController::GetStreamSize() const {
  return Controller::GetStreamSize() + PointMotion::SYSTEM_STREAM_SIZE + 4 +
         (PointMotion::POINT_STREAM_SIZE + 4) * SavedPointCount();
}
