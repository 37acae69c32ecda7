/*
 * Registers the ambient light with the stream factory and describes it in the string tree. It has
 * no fields of its own to stream, so loading and saving are left to Light.
 */
#include "engine/foundation/ambient_light.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord AmbientLight::TYPE("QsgAmbientLight", &Light::TYPE);

int AmbientLight::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &AmbientLight::CreateFromStream, nullptr);
}

Object* AmbientLight::CreateFromStream(Stream& stream) {
  return stream.LoadNew<AmbientLight>();
}

StringTree* AmbientLight::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Light::BuildStringTree(true));
  return tree;
}
