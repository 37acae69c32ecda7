/*
 * Prices a render state in work units by its kind and contents, and charges units to the current
 * scene's frame. Callers price a step with OfState and pay through Take, whose result tells them
 * whether to go on.
 */
#include "engine/foundation/draw_work.h"

#include <algorithm>

#include "engine/foundation/light_state.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"

std::size_t DrawWork::OfState(const RenderState* state, int texture_units) {
  if (state == nullptr) return 0;
  switch (state->GetKind()) {
    case RS_LIGHT: {
      const LightState& lights = static_cast<const LightState&>(*state);
      std::size_t set = 0;
      for (int i = 0; i < LightState::MAX_LIGHTS; ++i) set += lights.GetLight(i) != nullptr ? 1 : 0;
      // Empty slots are free: three lights cost 2 + 4 * 3 = 14.
      return STATE + LIGHT * set;
    }
    case RS_TEXTURE: {
      // A unit without a picture is only switched off.
      const TextureState& textures = static_cast<const TextureState&>(*state);
      std::size_t set = 0;
      // At least one unit is examined even for a count of 0, and never more than the state has
      // slots.
      for (int u = 0; u < std::min(std::max(texture_units, 1), TextureState::MAX_TEXTURES); ++u) {
        const Texture* texture = textures.GetTexture(u);
        set += texture != nullptr && texture->GetImage() != nullptr ? 1 : 0;
      }
      // Two units with pictures cost 2 + 512 * 2 = 1,026.
      return STATE + TEXTURE_UNIT * set;
    }
    default:
      return STATE;
  }
}

bool DrawWork::Take(std::size_t units) {
  return SceneBudget::Current()->TakeFrameWork(units);
}
