/*
 * Describes fog as a render state: an on/off flag, a start and an end, a density, a colour and two
 * selectors. The constructor sets the defaults and ties each field to a parameter ID. Load and
 * Save move the same seven fields in the same order after the base class's part, so a change to
 * one has to be matched in the other and in STREAM_SIZE. RegisterDefaultState installs a default
 * instance, which ReleaseDefaultState lets go by its kind.
 */
#include "engine/foundation/fog_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord FogState::TYPE("QsgFogState", &RenderState::TYPE);
const char* const FogState::DENSITY_NAMES[3] = {"LINEAR", "EXP", "EXPSQR"};
const char* const FogState::APPLY_NAMES[2] = {"VERTEX", "PIXEL"};

FogState::FogState()
    : enabled(false),
      start(0.0f),
      end(1.0f),
      density(1.0f),
      color(ColorRGB(0.0f, 0.0f, 0.0f)),
      density_function(0),
      apply_function(0) {
  // Each ID is paired with the address of this object's own member, not with a copy of its value.
  InsertUserData(1374, &enabled);
  InsertUserData(1375, &start);
  InsertUserData(1376, &end);
  InsertUserData(1377, &density);
  InsertUserData(1378, &color);
  InsertUserData(1379, &density_function);
  InsertUserData(1380, &apply_function);
}

int FogState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &FogState::CreateFromStream, nullptr);
}

Object* FogState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<FogState>();
}

int FogState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new FogState());
}

void FogState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_FOG);
}

void FogState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(enabled);
  stream.Read(start);
  stream.Read(end);
  stream.Read(density);
  stream.Read(color);
  stream.Read(density_function);
  stream.Read(apply_function);
  // The limits 3 and 2 are the sizes of DENSITY_NAMES and APPLY_NAMES, so a new selector value
  // needs its name and its limit changed together.
  density_function = render_state_detail::CheckedEnum(density_function, 3, 0);
  apply_function = render_state_detail::CheckedEnum(apply_function, 2, 0);
}

void FogState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
  stream.Write(start);
  stream.Write(end);
  stream.Write(density);
  stream.Write(color);
  stream.Write(density_function);
  stream.Write(apply_function);
}

StringTree* FogState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  tree->AddString(FormatFloat("start =", start));
  tree->AddString(FormatFloat("end =", end));
  tree->AddString(FormatFloat("density =", density));
  tree->AddString(FormatColorRGB("color =", color));
  // The fields are public and can be set after Load, so the index is tested again before it
  // reaches the name table.
  tree->AddString(FormatText("density function =", density_function >= 0 && density_function < 3
                                                       ? DENSITY_NAMES[density_function]
                                                       : "UNKNOWN"));
  tree->AddString(FormatText("apply function =",
                             apply_function >= 0 && apply_function < 2 ? APPLY_NAMES[apply_function] : "UNKNOWN"));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int FogState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(FogState) - sizeof(RenderState));
}

int FogState::GetStreamSize() const {
  // The 33 bytes are 1 for the flag, 12 for three floats, 12 for the colour and 8 for the two
  // selectors.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
