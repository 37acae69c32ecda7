/*
 * Carries one streamed value, the shade mode, through construction, load, save and text output,
 * with the base class handling its own part first in loading and saving. The default instance is
 * installed and released through the shared render state helpers.
 */
#include "engine/foundation/shade_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ShadeState::TYPE("QsgShadeState", &RenderState::TYPE);
// Indexed by mode, so the order must follow ShadeValue.
const char* const ShadeState::SHADE_NAMES[2] = {"FLAT", "SMOOTH"};

ShadeState::ShadeState() : mode(1) {
  InsertUserData(1474, &mode);
}

int ShadeState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ShadeState::CreateFromStream, nullptr);
}

Object* ShadeState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ShadeState>();
}

int ShadeState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new ShadeState());
}

void ShadeState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_SHADE);
}

void ShadeState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(mode);
  // The number comes straight from the stream, so it passes through the check before later use; 2
  // is the count of shade values and 1 is SHADE_SMOOTH, as in the constructor.
  mode = render_state_detail::CheckedEnum(mode, 2, 1);
}

void ShadeState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(mode);
}

StringTree* ShadeState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  // Since mode is a public field, it is tested again before indexing: 1 prints SMOOTH, 2 prints
  // UNKNOWN.
  tree->AddString(FormatText("mode =", mode >= 0 && mode < 2 ? SHADE_NAMES[mode] : "UNKNOWN"));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int ShadeState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(ShadeState) - sizeof(RenderState));
}

int ShadeState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
