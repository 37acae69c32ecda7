#pragma once

#include <cstdint>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/update_stamp.h"

// Kinds of render state: index of DefaultRenderStates, of the stack columns
// and of a Geometry's resolved states.
enum RenderStateKind : int32_t {
  RS_ALPHA = 0,
  RS_BLENDING = 1,
  RS_DITHER = 2,
  RS_CULL = 3,
  RS_FOG = 4,
  RS_LIGHT = 5,
  RS_MATERIAL = 6,
  RS_POLYGONOFFSET = 7,
  RS_SHADE = 8,
  RS_TEXTURE = 9,
  RS_VERTEXCOLOR = 10,
  RS_WIREFRAME = 11,
  RS_ZBUFFER = 12,
  RS_CGFX = 13,
  RS_QUANTITY = 14
};

// Abstract base of the fixed-function drawing settings attached to scene-graph
// nodes. States are plain data; the renderer applies them.
class RenderState : public Object {
 public:
  static const TypeRecord TYPE;
  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  Object* Clone() const override { return nullptr; }

  virtual RenderStateKind GetKind() const = 0;
  // The state a leaf uses, given the states pushed for the kind (column entry
  // 0 is the default, 1..depth the pushed ones): the nearest one here.
  virtual RenderState* SelectFromStack(int depth, RenderState* const* column) const;
  // Runs the state's controllers, first to last.
  virtual void Update(float time);
  // Update, once per pass and time however many lists name the state (every
  // call outside a pass); false when it had run already.
  bool UpdateOnce(float time);

 protected:
  ~RenderState() override = default;
  RenderState() = default;

 private:
  UpdateStamp m_update_stamp;
};

// The default instance of each kind (plain pointers; each kind's unit holds the
// counted reference from start-up to exit).
// Held by the engine state (engine_state.h).
extern RenderState* (&DefaultRenderStates)[RS_QUANTITY];

// Shared helpers of the state classes.
namespace render_state_detail {
// Stores value when 0 <= value < count, else the fallback.
inline int32_t CheckedEnum(int32_t value, int32_t count, int32_t fallback) {
  return value >= 0 && value < count ? value : fallback;
}
// Holds a kind's default instance in the engine state and enters it in the table; returns the kind.
int InstallDefault(RenderState* state);
void ReleaseDefault(RenderStateKind kind);
}  // namespace render_state_detail
