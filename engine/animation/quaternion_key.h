#pragma once

#include <cstdint>

#include "engine/foundation/quaternion.h"
#include "engine/foundation/vector3.h"

class Stream;

// One key of a quaternion key track: the rotation at a tick time, its squad
// control points and axis-angle form (computed by the track), the spin
// count and five shape values.
class QuaternionKey {
 public:
  // Bytes of the key's record in streams and host chunks.
  static constexpr int RECORD_SIZE = 44;

  const Quaternion& GetValue() const { return m_value; }
  void SetValue(const Quaternion& value) { m_value = value; }
  const Quaternion& GetIncoming() const { return m_incoming; }
  void SetIncoming(const Quaternion& q) { m_incoming = q; }
  const Quaternion& GetOutgoing() const { return m_outgoing; }
  void SetOutgoing(const Quaternion& q) { m_outgoing = q; }
  const Vector3& GetAxis() const { return m_axis; }
  void SetAxis(const Vector3& axis) { m_axis = axis; }
  float GetAngle() const { return m_angle; }
  void SetAngle(float angle) { m_angle = angle; }
  int32_t GetSpinCount() const { return m_spins; }
  void SetSpinCount(int32_t spins) { m_spins = spins; }
  int32_t GetTime() const { return m_time; }
  void SetTime(int32_t time) { m_time = time; }
  float GetEaseIn() const { return m_ease_in; }
  float GetEaseOut() const { return m_ease_out; }
  float GetTension() const { return m_tension; }
  float GetContinuity() const { return m_continuity; }
  float GetBias() const { return m_bias; }
  void SetEaseIn(float v) { m_ease_in = v; }
  void SetEaseOut(float v) { m_ease_out = v; }
  void SetTension(float v) { m_tension = v; }
  void SetContinuity(float v) { m_continuity = v; }
  void SetBias(float v) { m_bias = v; }

  // Value, time, the five shape values, spin count.
  void Write(Stream& stream) const;
  bool Read(Stream& stream);
  void WriteBytes(uint8_t* record) const;
  void ReadBytes(const uint8_t* record);

 private:
  Quaternion m_value{1.0f, 0.0f, 0.0f, 0.0f};
  Quaternion m_incoming{1.0f, 0.0f, 0.0f, 0.0f};
  Quaternion m_outgoing{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 m_axis{0.0f, 0.0f, 0.0f};
  float m_angle = 0.0f;
  int32_t m_spins = 0;
  float m_ease_in = 0.0f;
  float m_ease_out = 0.0f;
  float m_tension = 0.0f;
  float m_continuity = 0.0f;
  float m_bias = 0.0f;
  int32_t m_time = 0;
};
