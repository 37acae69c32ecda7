/*
 * Feeds the combined result of child controllers into a vector field that belongs to the
 * controlled object. Update runs the children first, then looks the field up by parameter id and
 * size and overwrites it with GetResult. Load and Save each handle the base part before the
 * components, and the two orders must stay alike.
 */
#include "engine/animation/ivector3_veld_controller.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/vector3.h"

const TypeRecord IVector3VeldController::TYPE("QsgIVector3VeldController", &VeldController::TYPE);

IVector3VeldController::IVector3VeldController() = default;

int IVector3VeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &IVector3VeldController::CreateFromStream, nullptr);
}

Object* IVector3VeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<IVector3VeldController>();
}

void IVector3VeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  LoadComponents(stream);
}

void IVector3VeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  SaveComponents(stream);
}

StringTree* IVector3VeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int IVector3VeldController::GetStreamSize() const {
  // The 12 bytes stand for what SaveComponents appends after the base part.
  return VeldController::GetStreamSize() + 12;
}

bool IVector3VeldController::Update(float time) {
  if (!GetHostLink() || !UpdateChildren(time)) return false;
  Object* object = GetObject();
  if (object == nullptr) return false;
  auto* field = static_cast<Vector3*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::OTHER, sizeof(Vector3)));
  // Without a matching field the result is dropped, and the return value is the same.
  if (field != nullptr) *field = GetResult();
  return false;
}
