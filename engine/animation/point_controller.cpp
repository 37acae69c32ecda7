#include "engine/animation/point_controller.h"

#include <algorithm>

#include "engine/foundation/polypoint.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord PointController::TYPE("QsgPointController", &Controller::TYPE);

PointController::PointController() = default;
PointController::~PointController() = default;

int PointController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &PointController::CreateFromStream, nullptr);
}

Object* PointController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PointController>();
}

Polypoint* PointController::GetPoints() const {
  return GetObject() != nullptr ? GetObject()->CastTo<Polypoint>() : nullptr;
}

void PointController::SetObject(Object* object) {
  Controller::SetObject(object);
  const Polypoint* points = GetPoints();
  ResizePointArrays(points != nullptr ? points->GetVertexQuantity() : 0);
}

void PointController::ResizePointArrays(int count) {
  m_motion.Reset(count);
}

bool PointController::Update(float time) {
  if (!IsActive()) return false;
  const float t = GetControlTime(time);
  UpdateSystemMotion(t);
  UpdatePointMotion(t);
  return false;
}

std::size_t PointController::GetUpdateWork() const {
  const Polypoint* points = GetPoints();
  return 1 + (points != nullptr ? static_cast<std::size_t>(std::max(points->GetVertexQuantity(), 0)) : 0);
}

void PointController::UpdateSystemMotion(float t) {
  if (Polypoint* points = GetPoints()) m_motion.ApplySystem(*points, t);
}

void PointController::UpdatePointMotion(float t) {
  if (Polypoint* points = GetPoints()) m_motion.ApplyPoints(*points, points->GetActiveQuantity(), t);
}

int PointController::SavedPointCount() const {
  const Polypoint* points = GetPoints();
  return points != nullptr ? std::max(points->GetVertexQuantity(), 0) : m_motion.GetPointCount();
}

void PointController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  m_motion.Load(stream);
}

void PointController::Save(Stream& stream) const {
  Controller::Save(stream);
  m_motion.Save(stream, SavedPointCount());
}

StringTree* PointController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Controller::BuildStringTree(true));
  return tree;
}

int PointController::GetMemorySize() const {
  return Controller::GetMemorySize() + 36 + PointMotion::POINT_STREAM_SIZE * SavedPointCount();
}

int PointController::GetStreamSize() const {
  return Controller::GetStreamSize() + PointMotion::SYSTEM_STREAM_SIZE +
         PointMotion::POINT_STREAM_SIZE * SavedPointCount();
}
