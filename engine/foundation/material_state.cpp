/*
 * Holds the lighting colours, shininess and alpha of a surface as a render state, starting as a
 * grey that emits nothing. The constructor enters each value under its parameter ID, and Load and
 * Save move the same six values through a stream. The type adds no links to other objects, so it
 * leaves Link and Register to its base.
 */
#include "engine/foundation/material_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord MaterialState::TYPE("QsgMaterialState", &RenderState::TYPE);

MaterialState::MaterialState()
    : emissive(ColorRGB(0.0f, 0.0f, 0.0f)),
      ambient(ColorRGB(0.2f, 0.2f, 0.2f)),
      diffuse(ColorRGB(0.8f, 0.8f, 0.8f)),
      specular(ColorRGB(0.0f, 0.0f, 0.0f)),
      shininess(1.0f),
      alpha(1.0f) {
  InsertUserData(1077, &emissive);
  InsertUserData(1075, &ambient);
  InsertUserData(1074, &diffuse);
  InsertUserData(1076, &specular);
  InsertUserData(1078, &shininess);
  InsertUserData(1079, &alpha);
}

int MaterialState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &MaterialState::CreateFromStream, nullptr);
}

Object* MaterialState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<MaterialState>();
}

// The default is a freshly built material, so it carries the constructor's values.
int MaterialState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new MaterialState());
}

void MaterialState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_MATERIAL);
}

// The values carry no tags in the stream, so this order must match Save exactly; two colours
// swapped here would load without an error and trade places.
void MaterialState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(emissive);
  stream.Read(ambient);
  stream.Read(diffuse);
  stream.Read(specular);
  stream.Read(shininess);
  stream.Read(alpha);
}

void MaterialState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(emissive);
  stream.Write(ambient);
  stream.Write(diffuse);
  stream.Write(specular);
  stream.Write(shininess);
  stream.Write(alpha);
}

StringTree* MaterialState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatColorRGB("emissive =", emissive));
  tree->AddString(FormatColorRGB("ambient =", ambient));
  tree->AddString(FormatColorRGB("diffuse =", diffuse));
  tree->AddString(FormatColorRGB("specular =", specular));
  tree->AddString(FormatFloat("shininess =", shininess));
  tree->AddString(FormatFloat("alpha =", alpha));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int MaterialState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(MaterialState) - sizeof(RenderState));
}

// STREAM_SIZE is 56: four colours of three floats take 48 bytes, the two single floats 8. A field
// added to Save must be counted there too.
int MaterialState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
