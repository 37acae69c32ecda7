/*
 * Keeps the results of parameter look-ups on a controller chain. An answer counts only while both
 * the pass and the shared epoch in the engine state match the values stored with it, so Advance
 * outdates every table by moving that one number.
 */
#include "engine/foundation/controller_lookup.h"

#include "engine/foundation/engine_state.h"

bool ControllerLookup::IsCurrent(std::uint64_t pass) const {
  return pass != 0 && m_pass == pass && m_epoch == GetEngineState().controller_chain_epoch;
}

bool ControllerLookup::Get(std::uint64_t pass, int param_id, Controller*& found) const {
  if (!IsCurrent(pass)) return false;
  for (int i = 0; i < m_count; ++i) {
    if (m_answers[i].param_id == param_id) {
      found = m_answers[i].found;
      return true;
    }
  }
  return false;
}

void ControllerLookup::Keep(std::uint64_t pass, int param_id, Controller* found) {
  if (pass == 0) return;
  // The first answer of a new pass or epoch empties the table, so old controller pointers are not
  // handed out under the new stamp.
  if (!IsCurrent(pass)) {
    m_pass = pass;
    m_epoch = GetEngineState().controller_chain_epoch;
    m_count = 0;
  }
  if (m_count < MAX_KEPT) m_answers[m_count++] = Answer{param_id, found};
}

void ControllerLookup::Advance() {
  ++GetEngineState().controller_chain_epoch;
}
