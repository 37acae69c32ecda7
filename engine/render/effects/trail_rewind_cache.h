#pragma once

#include <vector>

#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/weak_link.h"

class Spatial;

// The world states that the ancestors of the last trail drawn took at that
// trail's sample times. A trail that samples the same times for the same
// player takes the states of the ancestors it shares with the last one
// instead of rewinding them again, so that in a frame each ancestor goes back
// to each time once, however many trails lie below it. A billboard node is
// shared only with the turn its states were made with. The states are held
// from the budget of the scene drawn; a trail going (with its scene) drops
// them, so the store never keeps a gone scene's budget.
class TrailRewindCache {
 public:
  static TrailRewindCache& Shared();

  // Makes the path (root first) the one held, for the times start - dt,
  // start - 2 dt, ... (steps of them); returns the number of its leading
  // nodes whose states at those times are held already. When the scene has
  // no room for the states, nothing is held and the answer is 0.
  int Adopt(const std::vector<Spatial*>& path, float start, float dt, int steps);
  // Keeps the node's world state as that of the path entry at the step
  // (nothing when no states are held).
  void Store(int depth, int step, const Spatial& node);
  // Gives the node the world state held for the path entry at the step.
  void Apply(int depth, int step, Spatial& node) const;

  // Marks the rewinds of one trail as running for as long as it lives; when
  // an exception ends them, the states held (perhaps half made) are dropped.
  class Rewinding {
   public:
    explicit Rewinding(TrailRewindCache& cache);
    ~Rewinding();
    Rewinding(const Rewinding&) = delete;
    Rewinding& operator=(const Rewinding&) = delete;

   private:
    TrailRewindCache& m_cache;
    const bool m_was_rewinding;
    const int m_exceptions;
  };
  // Drops every state held and gives their bytes back to their scene.
  void Forget();
  // An update of the trail on that owner, outside a rewind: the update pass
  // of a new frame, or the draw of its nearest billboard or LOD node, which
  // places that node's subtree anew. Drops the states from there down.
  void OnTrailUpdate(const Spatial* owner);

 private:
  // What a child's world state is composed from.
  struct Placement {
    Matrix3 rotate;
    Vector3 translate;
    float scale = 1.0f;
    Matrix4 matrix;
  };

  // The path and, for its billboard nodes, their turns.
  std::vector<WeakLink<Spatial>> m_path;
  std::vector<Matrix3> m_turns;
  const void* m_registry = nullptr;
  unsigned m_start_bits = 0;
  unsigned m_dt_bits = 0;
  int m_steps = 0;
  size_t IndexOf(int depth, int step) const;
  int AdoptPath(const std::vector<Spatial*>& path, float start, float dt, int steps);

  // Indexed by depth x steps + step.
  std::vector<Placement> m_states;
  SceneCharge m_charge;
  bool m_rewinding = false;
};
