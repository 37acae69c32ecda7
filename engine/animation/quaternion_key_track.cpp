#include "engine/animation/quaternion_key_track.h"

#include <algorithm>
#include <cmath>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"

namespace {

Quaternion Scaled(const Quaternion& q, float s) {
  return Quaternion(q.w * s, q.x * s, q.y * s, q.z * s);
}

Quaternion Sum(const Quaternion& a, const Quaternion& b) {
  return Quaternion(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}

// Log of the rotation from a to b, b taken on a's side of the sphere.
Quaternion LogBetween(const Quaternion& from, const Quaternion& to, bool to_is_fixed) {
  const Quaternion& fixed = to_is_fixed ? to : from;
  Quaternion other = to_is_fixed ? from : to;
  if (other.Dot(fixed) < 0.0f) other = Quaternion::Negate(other);
  const Quaternion& a = to_is_fixed ? other : fixed;
  const Quaternion& b = to_is_fixed ? fixed : other;
  return Quaternion::Log(Quaternion::Multiply(Quaternion::Inverse(a), b));
}

}  // namespace

QuaternionKey* QuaternionKeyTrack::GetKey(int index) const {
  return index >= 0 && index < GetKeyCount() ? m_keys[static_cast<std::size_t>(index)].get() : nullptr;
}

std::unique_ptr<QuaternionKey> QuaternionKeyTrack::RemoveKey(int index) {
  if (index < 0 || index >= GetKeyCount()) return nullptr;
  std::unique_ptr<QuaternionKey> key = std::move(m_keys[static_cast<std::size_t>(index)]);
  m_keys.erase(m_keys.begin() + index);
  return key;
}

QuaternionKey* QuaternionKeyTrack::AddKey() {
  m_keys.push_back(std::make_unique<QuaternionKey>());
  return m_keys.back().get();
}

int32_t QuaternionKeyTrack::GetStartTime() const {
  return m_keys.empty() ? 0 : m_keys.front()->GetTime();
}

int32_t QuaternionKeyTrack::GetEndTime() const {
  return m_keys.empty() ? 0 : m_keys.back()->GetTime();
}

void QuaternionKeyTrack::SortKeys() {
  std::stable_sort(m_keys.begin(), m_keys.end(),
                   [](const std::unique_ptr<QuaternionKey>& a, const std::unique_ptr<QuaternionKey>& b) {
                     return a->GetTime() < b->GetTime();
                   });
}

void QuaternionKeyTrack::ComputeInnerQuaternions(QuaternionKey& key, const QuaternionKey* previous,
                                                 const QuaternionKey* next) {
  const Quaternion& q = key.GetValue();
  const auto pure = [](const Vector3& axis) { return Quaternion(0.0f, axis.x, axis.y, axis.z); };
  Quaternion lp = Quaternion::ZERO;
  Quaternion ln = Quaternion::ZERO;
  if (previous != nullptr) {
    lp = key.GetSpinCount() != 0 ? Quaternion::Log(pure(key.GetAxis())) : LogBetween(previous->GetValue(), q, true);
  }
  if (next != nullptr) {
    ln = next->GetSpinCount() != 0 ? Quaternion::Log(pure(next->GetAxis())) : LogBetween(q, next->GetValue(), false);
  }
  if (previous == nullptr && next == nullptr) {
    key.SetIncoming(q);
    key.SetOutgoing(q);
    return;
  }
  if (previous == nullptr) lp = ln;
  if (next == nullptr) ln = lp;
  float b = 1.0f;
  float c = 1.0f;
  // Equal outer key times leave the step factors at 1.
  if (previous != nullptr && next != nullptr && next->GetTime() != previous->GetTime()) {
    const float span = static_cast<float>(static_cast<int64_t>(next->GetTime()) - previous->GetTime());
    const float g = 2.0f * static_cast<float>(static_cast<int64_t>(key.GetTime()) - previous->GetTime()) / span;
    const float f = 2.0f * static_cast<float>(static_cast<int64_t>(next->GetTime()) - key.GetTime()) / span;
    const float ac = std::fabs(key.GetContinuity());
    b = ac + g - ac * g;
    c = ac + f - ac * f;
  }
  const float t = key.GetTension();
  const float cc = key.GetContinuity();
  const float bb = key.GetBias();
  const float k = (1.0f - t) / 2.0f;
  const float w1 = 1.0f - b * k * (1.0f - cc) * (1.0f + bb);
  const float w2 = -b * k * (1.0f + cc) * (1.0f - bb);
  const float w3 = c * k * (1.0f + cc) * (1.0f + bb);
  const float w4 = c * k * (1.0f - cc) * (1.0f - bb) - 1.0f;
  key.SetOutgoing(Quaternion::Multiply(q, Quaternion::Exp(Scaled(Sum(Scaled(lp, w3), Scaled(ln, w4)), 0.5f))));
  key.SetIncoming(Quaternion::Multiply(q, Quaternion::Exp(Scaled(Sum(Scaled(lp, w1), Scaled(ln, w2)), 0.5f))));
}

void QuaternionKeyTrack::Prepare() {
  for (const std::unique_ptr<QuaternionKey>& key : m_keys) {
    float angle = 0.0f;
    Vector3 axis(0.0f, 0.0f, 0.0f);
    Quaternion::ToAxisAngle(key->GetValue(), angle, axis);
    key->SetAxis(axis);
    key->SetAngle(angle);
  }
  const int count = GetKeyCount();
  if (count < 2) return;
  for (int i = 1; i < count - 1; ++i) ComputeInnerQuaternions(*m_keys[i], m_keys[i - 1].get(), m_keys[i + 1].get());
  const QuaternionKey* before_first = m_ort_before == 3 && count >= 3 ? m_keys.back().get() : nullptr;
  ComputeInnerQuaternions(*m_keys.front(), before_first, m_keys[1].get());
  const QuaternionKey* after_last = m_ort_after == 3 && count >= 3 ? m_keys.front().get() : nullptr;
  ComputeInnerQuaternions(*m_keys.back(), m_keys[count - 2].get(), after_last);
}

float QuaternionKeyTrack::EaseCurve(float t, float a, float b) {
  if (t == 0.0f || t == 1.0f) return t;
  const float s = a + b;
  if (s > 1.0f) {
    a /= s;
    b /= s;
  }
  if (s == 0.0f) return t;
  const float k = 1.0f / (2.0f - a - b);
  if (t < a) return t * t * k / a;
  if (t < 1.0f - b) return k * (2.0f * t - a);
  return 1.0f - (1.0f - t) * (1.0f - t) * k / b;
}

Quaternion QuaternionKeyTrack::Evaluate(int32_t ticks) const {
  if (m_keys.empty()) return Quaternion::IDENTITY;
  const QuaternionKey& first_key = *m_keys.front();
  const QuaternionKey& last_key = *m_keys.back();
  if (m_keys.size() == 1) return first_key.GetValue();
  const int64_t first = first_key.GetTime();
  const int64_t last = last_key.GetTime();
  const auto repeats = [](int type) { return type == 2 || type == 3; };
  int64_t t = ticks;
  if (t < first) {
    if (!repeats(m_ort_before) || last == first) return first_key.GetValue();
    t = last + (t - first) % (last - first);
  } else if (t >= last) {
    if (!repeats(m_ort_after) || last == first) return last_key.GetValue();
    t = first + (t - first) % (last - first);
  }
  if (t <= first) return first_key.GetValue();
  if (t >= last) return last_key.GetValue();
  std::size_t i = 1;
  while (i < m_keys.size() && t >= m_keys[i]->GetTime()) ++i;
  const QuaternionKey& a = *m_keys[i - 1];
  const QuaternionKey& b = *m_keys[i];
  const float frac = static_cast<float>(static_cast<double>(t - a.GetTime()) /
                                        static_cast<double>(static_cast<int64_t>(b.GetTime()) - a.GetTime()));
  if (m_flags == FLAG_SLERP) return Quaternion::Slerp(frac, a.GetValue(), b.GetValue());
  const float u = EaseCurve(frac, a.GetEaseOut(), b.GetEaseIn());
  return Quaternion::Squad(u, a.GetValue(), a.GetOutgoing(), b.GetIncoming(), b.GetValue(), b.GetSpinCount());
}

int QuaternionKeyTrack::SaveHost(ChunkWriterC& writer) const {
  int error = writer.begin_chunk(CHUNK_HEADER, 1);
  error |= writer.write_u8(static_cast<uint8_t>(m_flags));
  error |= writer.write_u8(static_cast<uint8_t>(m_ort_before));
  error |= writer.write_u8(static_cast<uint8_t>(m_ort_after));
  error |= writer.end_chunk();
  error |= writer.begin_chunk(CHUNK_KEYS, 1);
  error |= writer.write_u32(static_cast<uint32_t>(m_keys.size()));
  for (const std::unique_ptr<QuaternionKey>& key : m_keys) {
    uint8_t record[QuaternionKey::RECORD_SIZE];
    key->WriteBytes(record);
    error |= writer.write(record, sizeof record);
  }
  error |= writer.end_chunk();
  return error;
}

int QuaternionKeyTrack::LoadHost(ChunkReaderC& reader) {
  int error = 0;
  while (error == 0 && reader.open_chunk() == 0) {
    const uint32_t id = reader.get_chunk_id();
    const uint32_t size = reader.get_chunk_size();
    if (id == CHUNK_HEADER && reader.get_chunk_version() == 1 && size >= 3) {
      uint8_t bytes[3] = {0, 0, 0};
      error = reader.read(bytes, sizeof bytes);
      m_flags = bytes[0];
      m_ort_before = bytes[1];
      m_ort_after = bytes[2];
    } else if (id == CHUNK_KEYS && reader.get_chunk_version() == 1 && size >= 4) {
      uint32_t count = 0;
      error = reader.read_u32(count);
      // The count is bounded by the chunk's own bytes.
      if (error == 0 && count > (size - 4) / QuaternionKey::RECORD_SIZE) error = 5;
      m_keys.clear();
      for (uint32_t i = 0; error == 0 && i < count; ++i) {
        uint8_t record[QuaternionKey::RECORD_SIZE];
        error = reader.read(record, sizeof record);
        if (error == 0) AddKey()->ReadBytes(record);
      }
    }
    const int closed = reader.close_chunk();
    if (error == 0 && closed != 0 && closed != 1) error = closed;
  }
  SortKeys();
  Prepare();
  return error;
}
