/*
 * Adds up what an update would cost by walking the same states, effects and controllers without
 * updating them. The sets of visited objects last as long as the instance and are never cleared,
 * so one instance serves one sample time and a new time needs a new instance.
 */
#include "engine/render/effects/rewind_work.h"

#include "engine/foundation/controller.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"

void RewindWork::Add(const Spatial& spatial) {
  const int entries = spatial.GetRenderStateCount();
  // A spatial with 3 entries adds 4 units, even if entries are null or repeat.
  AddUnits(SaturatingAdd(1, static_cast<std::size_t>(entries)));
  const RenderState* previous = nullptr;
  for (int i = 0; i < entries; ++i) {
    const RenderState* state = spatial.GetRenderStateAt(i);
    // A run of one state's names is looked up once.
    if (state != nullptr && state != previous) AddState(*state);
    previous = state;
  }
  AddEffects(spatial.GetEffects());
  AddChain(spatial.GetFirstController(), true);
  if (const Geometry* geometry = spatial.CastTo<Geometry>()) {
    for (const Object* constants : {geometry->GetVertexShaderConstants(), geometry->GetPixelShaderConstants()}) {
      if (constants != nullptr) AddChain(constants->GetFirstController(), false);
    }
  }
}

void RewindWork::AddUnits(std::size_t units) {
  m_work = SaturatingAdd(m_work, units);
}

bool RewindWork::Reach(const Object* object) {
  return m_reached.insert(object).second;
}

void RewindWork::AddState(const RenderState& state) {
  // Leaving here also skips the state's textures and lights, which were counted when it was first
  // reached.
  if (!Reach(&state)) return;
  AddUnits(1);
  AddChain(state.GetFirstController(), false);
  if (const TextureState* textures = state.CastTo<TextureState>()) {
    for (int unit = 0; unit < TextureState::MAX_TEXTURES; ++unit) {
      const Texture* texture = textures->GetTexture(unit);
      // A texture met again skips its image too, as the image was visited along with it.
      if (texture == nullptr || !Reach(texture)) continue;
      AddUnits(1);
      AddChain(texture->GetFirstController(), false);
      const Image* image = texture->GetImage();
      if (image == nullptr || !Reach(image)) continue;
      AddUnits(1);
      AddChain(image->GetFirstController(), false);
    }
  } else if (const LightState* lights = state.CastTo<LightState>()) {
    // Each slot updates its light.
    for (int index = 0; index < LightState::MAX_LIGHTS; ++index) {
      const Light* light = lights->GetLight(index);
      if (light == nullptr) continue;
      // Lights bypass Reach: one light in two slots costs two units, while AddChain still counts
      // its controllers once.
      AddUnits(1);
      AddChain(light->GetFirstController(), false);
    }
  }
}

void RewindWork::AddEffects(const EffectState* first) {
  // The update walk ends at an effect updated before.
  for (const EffectState* e = first; e != nullptr && Reach(e); e = e->GetNext()) {
    AddUnits(1);
    // The held effect still costs its unit, and the walk goes on to the effects behind it.
    if (e != m_held) AddChain(e->GetFirstController(), false);
  }
}

void RewindWork::AddChain(const Controller* first, bool transform_walk) {
  // Set 1 serves the spatials' own chains and set 0 all others, so a controller met in both ways
  // counts twice. Stopping at a known controller loses nothing, because the rest of its chain was
  // walked then.
  std::unordered_set<const Controller*>& walked = m_walked[transform_walk ? 1 : 0];
  for (const Controller* c = first; c != nullptr && walked.insert(c).second; c = c->GetNextController()) {
    AddUnits(c->GetUpdateWork());
  }
}
