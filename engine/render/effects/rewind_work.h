#pragma once

#include <cstddef>
#include <unordered_set>

class Controller;
class EffectState;
class Object;
class RenderState;
class Spatial;

// The frame units that bringing spatials to one new time in a pass may do
// (Spatial::UpdateWorldState, and a geometry's constants objects): for each
// spatial a unit and a check per render-state entry; once per state, effect,
// texture and image reached, a unit for its update; a unit per light a light
// state names; and the Controller::GetUpdateWork of each controller the
// update walks reach, once per walk filter as the pass walks them. What one
// time's updates do once is counted once, so adding a spatial is linear in
// what it adds and costs no more than updating it.
class RewindWork {
 public:
  // The held effect (a trail while it rewinds) does not update: it is
  // reached, and its controllers are not.
  explicit RewindWork(const EffectState* held = nullptr) : m_held(held) {}

  void Add(const Spatial& spatial);
  std::size_t Get() const { return m_work; }

 private:
  void AddUnits(std::size_t units);
  // False when the object was reached before.
  bool Reach(const Object* object);
  void AddState(const RenderState& state);
  void AddEffects(const EffectState* first);
  // The chain from first, walked with the transform filter or with none,
  // up to the first controller walked so before.
  void AddChain(const Controller* first, bool transform_walk);

  const EffectState* m_held;
  std::size_t m_work = 0;
  std::unordered_set<const Object*> m_reached;
  std::unordered_set<const Controller*> m_walked[2];
};
