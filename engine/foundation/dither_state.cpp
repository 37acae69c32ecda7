/*
 * Implements the dithering state, a single flag that is off by default. The flag follows the
 * RenderState part in the stream, so Load and Save must both call the base first. It is also
 * entered as user data under its parameter ID.
 */
#include "engine/foundation/dither_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord DitherState::TYPE("QsgDitherState", &RenderState::TYPE);

DitherState::DitherState() : enabled(false) {
  InsertUserData(1324, &enabled);
}

int DitherState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &DitherState::CreateFromStream, nullptr);
}

Object* DitherState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<DitherState>();
}

int DitherState::RegisterDefaultState() {
  // The default instance is a plain new state, so the constructor's values are also the defaults
  // of the kind.
  return render_state_detail::InstallDefault(new DitherState());
}

void DitherState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_DITHER);
}

void DitherState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(enabled);
}

void DitherState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
}

StringTree* DitherState::BuildStringTree(bool full) const {
  // The short form defers the description; the flag is formatted only when the full tree is asked
  // for.
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int DitherState::GetMemorySize() const {
  // The difference of the sizes counts this class's own part, including any padding.
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(DitherState) - sizeof(RenderState));
}

int DitherState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
