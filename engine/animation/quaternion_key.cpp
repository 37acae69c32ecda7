#include "engine/animation/quaternion_key.h"

#include <cstring>

#include "engine/foundation/stream.h"

void QuaternionKey::WriteBytes(uint8_t* record) const {
  const float head[4] = {m_value.w, m_value.x, m_value.y, m_value.z};
  const float shape[5] = {m_ease_in, m_ease_out, m_tension, m_continuity, m_bias};
  std::memcpy(record, head, sizeof head);
  std::memcpy(record + 16, &m_time, 4);
  std::memcpy(record + 20, shape, sizeof shape);
  std::memcpy(record + 40, &m_spins, 4);
}

void QuaternionKey::ReadBytes(const uint8_t* record) {
  float head[4];
  float shape[5];
  std::memcpy(head, record, sizeof head);
  std::memcpy(&m_time, record + 16, 4);
  std::memcpy(shape, record + 20, sizeof shape);
  std::memcpy(&m_spins, record + 40, 4);
  m_value = Quaternion(head[0], head[1], head[2], head[3]);
  m_ease_in = shape[0];
  m_ease_out = shape[1];
  m_tension = shape[2];
  m_continuity = shape[3];
  m_bias = shape[4];
}

void QuaternionKey::Write(Stream& stream) const {
  uint8_t record[RECORD_SIZE];
  WriteBytes(record);
  stream.Write(record, sizeof record);
}

bool QuaternionKey::Read(Stream& stream) {
  uint8_t record[RECORD_SIZE];
  if (!stream.Read(record, sizeof record)) return false;
  ReadBytes(record);
  return true;
}
