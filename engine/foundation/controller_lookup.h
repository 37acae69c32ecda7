#pragma once

#include <cstdint>

class Controller;

// The answers of the look-ups by parameter ID on the chain from one
// controller (Object::FindControllerByParamId), kept for a pass
// (PlayerContextStack::GetTopPass): however many draws and trail steps of a
// pass look a parameter up, they walk the chain for it once. Every change of
// a chain's next links or of a controller's parameter ID drops the answers
// kept anywhere (Advance). Outside a pass (pass 0) nothing is kept.
class ControllerLookup {
 public:
  // Parameter IDs kept for one chain in a pass; look-ups of others walk.
  static constexpr int MAX_KEPT = 8;

  // True, with the controller (null for none), when an answer for the
  // parameter is kept for that pass.
  bool Get(std::uint64_t pass, int param_id, Controller*& found) const;
  // Keeps the answer a walk of the chain gave in that pass.
  void Keep(std::uint64_t pass, int param_id, Controller* found);

  // Drops every answer kept: a next link or a parameter ID changed.
  static void Advance();

 private:
  struct Answer {
    int param_id;
    Controller* found;
  };
  bool IsCurrent(std::uint64_t pass) const;

  std::uint64_t m_pass = 0;
  std::uint64_t m_epoch = 0;
  int m_count = 0;
  Answer m_answers[MAX_KEPT] = {};
};
