/*
 * Carries one on/off flag through everything a render state takes part in: the parameter table,
 * the stream, the text tree and the default states. Load and Save both run the base first and then
 * move the flag, so their order must stay the same, and GetStreamSize must grow with whatever Save
 * writes.
 */
#include "engine/foundation/wireframe_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord WireframeState::TYPE("QsgWireframeState", &RenderState::TYPE);

WireframeState::WireframeState() : enabled(false) {
  InsertUserData(1574, &enabled);
}

int WireframeState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &WireframeState::CreateFromStream, nullptr);
}

Object* WireframeState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<WireframeState>();
}

int WireframeState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new WireframeState());
}

void WireframeState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_WIREFRAME);
}

void WireframeState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(enabled);
}

void WireframeState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
}

StringTree* WireframeState::BuildStringTree(bool full) const {
  // A brief request gets a deferred node; the flag and the base's subtree are built for a full
  // one.
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int WireframeState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(WireframeState) - sizeof(RenderState));
}

int WireframeState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
