#include "engine/foundation/update_stamp.h"

#include <cstring>

#include "engine/foundation/player_context_stack.h"

UpdateStamp::Moment UpdateStamp::Now(float time) {
  Moment moment{PlayerContextStack::Instance().GetTopPass(), 0};
  static_assert(sizeof moment.time_bits == sizeof time, "float size");
  std::memcpy(&moment.time_bits, &time, sizeof time);
  return moment;
}

bool UpdateStamp::Claim(const Moment& moment, std::uint8_t kind) {
  if (moment.pass == 0) return true;
  if (m_pass != moment.pass || m_time_bits != moment.time_bits) {
    m_pass = moment.pass;
    m_time_bits = moment.time_bits;
    m_kinds = kind;
    return true;
  }
  if ((m_kinds & kind) != 0) return false;
  m_kinds = static_cast<std::uint8_t>(m_kinds | kind);
  return true;
}
