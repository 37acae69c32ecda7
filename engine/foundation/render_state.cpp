/*
 * Provides the behaviour shared by the render-state kinds: debug trees, controller updates, the
 * nearest-wins choice from a stack column, and the entry and removal of each kind's default.
 * Changing a default advances RenderStateEpoch, so subtrees resolved earlier count as out of date.
 */
#include "engine/foundation/render_state.h"

#include "engine/foundation/engine_state.h"

#include "engine/foundation/controller.h"
#include "engine/foundation/render_state_epoch.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord RenderState::TYPE("QsgRenderState", &Object::TYPE);

int RenderState::RegisterStreamFactory() {
  // The class is abstract and has nothing to create, hence the null arguments. The leading ::
  // reaches the global function that this member's name hides.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

StringTree* RenderState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("kind =", GetKind()));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int RenderState::GetMemorySize() const {
  return Object::GetMemorySize();
}

RenderState* RenderState::SelectFromStack(int depth, RenderState* const* column) const {
  return column[depth];
}

void RenderState::Update(float time) {
  Controller::UpdateChain(GetFirstController(), time);
}

bool RenderState::UpdateOnce(float time) {
  if (!m_update_stamp.Claim(time)) return false;
  Update(time);
  return true;
}

namespace render_state_detail {

int InstallDefault(RenderState* state) {
  const int kind = state->GetKind();
  EngineState& engine = GetEngineState();
  if (kind < 0 || kind >= RS_QUANTITY) {
    // Taking and dropping one reference destroys a newly made state that nobody else holds.
    RefPtr<RenderState> discard(state);
    return kind;
  }
  engine.default_state_holders[kind] = state;
  engine.default_render_states[kind] = state;
  RenderStateEpoch::Advance();
  return kind;
}

void ReleaseDefault(RenderStateKind kind) {
  EngineState& engine = GetEngineState();
  // The plain pointer is cleared before the holder lets go, so the table does not name a destroyed
  // state.
  engine.default_render_states[kind] = nullptr;
  engine.default_state_holders[kind] = nullptr;
  RenderStateEpoch::Advance();
}

}  // namespace render_state_detail
