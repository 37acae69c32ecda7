/*
 * Builds the moment that stamps compare: the current top pass and the time's bits, copied
 * unchanged by memcpy.
 */
#include "engine/foundation/update_stamp.h"

#include <cstring>

#include "engine/foundation/player_context_stack.h"

UpdateStamp::Moment UpdateStamp::Now(float time) {
  Moment moment{PlayerContextStack::Instance().GetTopPass(), 0};
  static_assert(sizeof moment.time_bits == sizeof time, "float size");
  std::memcpy(&moment.time_bits, &time, sizeof time);
  return moment;
}
