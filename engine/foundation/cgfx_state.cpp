#include "engine/foundation/cgfx_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord CgFXState::TYPE("QsgCgFXState", &RenderState::TYPE);

int CgFXState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &CgFXState::CreateFromStream, nullptr);
}

Object* CgFXState::CreateFromStream(Stream& stream) {
  CgFXState* state = new CgFXState();
  state->Load(stream, stream.CreateLink(state));
  return state;
}

int CgFXState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new CgFXState());
}

void CgFXState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_CGFX);
}

StringTree* CgFXState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}
