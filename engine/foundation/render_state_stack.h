#pragma once

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"

// Working record of one render-state propagation: per kind a column whose
// entry 0 is the default and entries 1..depth the states pushed along the
// current root-to-node path. It holds no references. A push onto a full column
// is dropped and counted, so that the pop pairing with it removes nothing.
class RenderStateStack {
 public:
  static constexpr int COLUMN_SIZE = 128;
  static constexpr int MAX_DEPTH = COLUMN_SIZE - 1;

  // Column entry 0 = the kind's default, depth 0.
  void Init();
  void Push(RenderState* state);
  void Pop(RenderState* state);
  // Fills a Geometry's 14 resolved states; an unchanged entry keeps its count.
  void Resolve(RefPtr<RenderState> resolved[RS_QUANTITY]) const;

  int GetDepth(int kind) const { return m_depths[kind]; }
  RenderState* GetEntry(int kind, int index) const { return m_columns[kind][index]; }

 private:
  RenderState* m_columns[RS_QUANTITY][COLUMN_SIZE];
  int m_depths[RS_QUANTITY] = {};
  int m_dropped[RS_QUANTITY] = {};
};
