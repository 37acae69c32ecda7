/*
 * Keeps one column of pushed states per kind during a scene-graph walk and resolves each column to
 * the state a leaf uses.
 */
#include "engine/foundation/render_state_stack.h"

void RenderStateStack::Init() {
  for (int k = 0; k < RS_QUANTITY; ++k) {
    m_columns[k][0] = DefaultRenderStates[k];
    m_depths[k] = 0;
    m_dropped[k] = 0;
  }
}

void RenderStateStack::Push(RenderState* state) {
  if (state == nullptr) return;
  const int k = state->GetKind();
  if (k < 0 || k >= RS_QUANTITY) return;
  if (m_depths[k] < MAX_DEPTH) {
    m_columns[k][++m_depths[k]] = state;
  } else {
    ++m_dropped[k];
  }
}

void RenderStateStack::Pop(RenderState* state) {
  if (state == nullptr) return;
  const int k = state->GetKind();
  if (k < 0 || k >= RS_QUANTITY) return;
  // Pops arrive in reverse order, so dropped pushes are paid off first: after 129 pushes, two pops
  // only lower the count and the third clears entry 127.
  if (m_dropped[k] > 0) {
    --m_dropped[k];
  } else if (m_depths[k] > 0) {
    m_columns[k][m_depths[k]--] = nullptr;
  }
}

void RenderStateStack::Resolve(RefPtr<RenderState> resolved[RS_QUANTITY]) const {
  for (int k = 0; k < RS_QUANTITY; ++k) {
    RenderState* s = DefaultRenderStates[k];
    // The default instance is asked so that its kind's SelectFromStack override decides; without a
    // default, the nearest pushed state wins.
    if (m_depths[k] > 0) s = s != nullptr ? s->SelectFromStack(m_depths[k], m_columns[k]) : m_columns[k][m_depths[k]];
    if (s != resolved[k].Get()) resolved[k] = s;
  }
}
