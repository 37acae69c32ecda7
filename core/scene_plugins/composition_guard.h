#pragma once
// Marks a nested composition as being drawn for as long as the guard lives, so that a composition
// that shows itself (directly or through others) is drawn once and not again inside itself.

class SceneC;

class CompositionGuardC {
 public:
  // Compositions drawn inside each other at once, at most. Documents can chain any number of
  // compositions, each showing the next; deeper ones are not drawn, so the stack stays bounded.
  static constexpr int MAX_DEPTH = 64;

  // Enters the composition unless it is being drawn already or MAX_DEPTH are being drawn.
  explicit CompositionGuardC(const SceneC* scene);
  ~CompositionGuardC();
  CompositionGuardC(const CompositionGuardC&) = delete;
  CompositionGuardC& operator=(const CompositionGuardC&) = delete;

  // False when the composition was not entered: draw nothing then.
  bool entered() const { return m_entered; }

  static bool is_active(const SceneC* scene);

 private:
  const SceneC* m_scene;
  bool m_entered;
};
