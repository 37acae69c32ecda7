#pragma once
// Marks a nested composition as being drawn for as long as the guard lives, so that a composition
// that shows itself (directly or through others) is drawn once and not again inside itself.

class SceneC;

class CompositionGuardC {
 public:
  // Enters the composition unless it is being drawn already.
  explicit CompositionGuardC(const SceneC* scene);
  ~CompositionGuardC();
  CompositionGuardC(const CompositionGuardC&) = delete;
  CompositionGuardC& operator=(const CompositionGuardC&) = delete;

  // False when the composition was being drawn already: draw nothing then.
  bool entered() const { return entered_; }

  static bool is_active(const SceneC* scene);

 private:
  const SceneC* scene_;
  bool entered_;
};
