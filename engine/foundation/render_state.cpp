#include "engine/foundation/render_state.h"

#include "engine/foundation/controller.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord RenderState::TYPE("QsgRenderState", &Object::TYPE);

RenderState* DefaultRenderStates[RS_QUANTITY] = {};

int RenderState::RegisterStreamFactory() {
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
  for (Controller* c = GetFirstController(); c != nullptr; c = c->GetNextController()) c->Update(time);
}

namespace render_state_detail {

int InstallDefault(RefPtr<RenderState>& holder, RenderState* state) {
  holder = state;
  const int kind = state->GetKind();
  if (kind >= 0 && kind < RS_QUANTITY) DefaultRenderStates[kind] = state;
  return kind;
}

void ReleaseDefault(RefPtr<RenderState>& holder) {
  if (holder) {
    const int kind = holder->GetKind();
    if (kind >= 0 && kind < RS_QUANTITY && DefaultRenderStates[kind] == holder.Get())
      DefaultRenderStates[kind] = nullptr;
  }
  holder = nullptr;
}

}  // namespace render_state_detail
