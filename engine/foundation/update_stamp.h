#pragma once

#include <cstdint>

// When an object last ran: the pass (PlayerContextStack::GetTopPass, one push
// of a player context per rendered frame of a scene) and the bits of the
// time, with the kinds of run (bits its owner chooses) made then. Work that
// belongs to one object runs once per pass and time however many references
// reach it: every later claim of the same kind in that pass at that time is
// refused, and the values the first run wrote stand. Outside a pass (pass 0)
// nothing is recorded and every run is new.
class UpdateStamp {
 public:
  // A pass and a time, read once by a walk that claims many stamps.
  struct Moment {
    std::uint64_t pass;
    std::uint32_t time_bits;
  };
  static Moment Now(float time);

  // True when no run of that kind was recorded in the moment's pass at its
  // time (always outside a pass), and records it.
  bool Claim(const Moment& moment, std::uint8_t kind = 1) {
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
  bool Claim(float time, std::uint8_t kind = 1) { return Claim(Now(time), kind); }

 private:
  std::uint64_t m_pass = 0;
  std::uint32_t m_time_bits = 0;
  std::uint8_t m_kinds = 0;
};
