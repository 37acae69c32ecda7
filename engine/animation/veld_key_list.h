#pragma once
// The raw keys of a Veld controller: count records of one size, each
// beginning with its time in seconds (float32). Fields are read and written
// at byte offsets.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class VeldKeyList {
 public:
  VeldKeyList(std::size_t key_size, std::size_t count) : m_key_size(key_size), m_bytes(key_size * count) {}

  std::size_t GetKeySize() const { return m_key_size; }
  int GetCount() const { return m_key_size == 0 ? 0 : static_cast<int>(m_bytes.size() / m_key_size); }
  uint8_t* GetKey(int i) { return m_bytes.data() + static_cast<std::size_t>(i) * m_key_size; }
  const uint8_t* GetKey(int i) const { return m_bytes.data() + static_cast<std::size_t>(i) * m_key_size; }
  uint8_t* GetData() { return m_bytes.data(); }
  const uint8_t* GetData() const { return m_bytes.data(); }
  std::size_t GetByteCount() const { return m_bytes.size(); }

  float GetFloat(int i, std::size_t offset) const {
    float v;
    std::memcpy(&v, GetKey(i) + offset, sizeof v);
    return v;
  }
  void SetFloat(int i, std::size_t offset, float v) { std::memcpy(GetKey(i) + offset, &v, sizeof v); }
  uint32_t GetWord(int i, std::size_t offset) const {
    uint32_t v;
    std::memcpy(&v, GetKey(i) + offset, sizeof v);
    return v;
  }
  void SetWord(int i, std::size_t offset, uint32_t v) { std::memcpy(GetKey(i) + offset, &v, sizeof v); }
  float GetTime(int i) const { return GetFloat(i, 0); }
  // Smallest and largest key time; 0 and 0 without keys.
  void GetTimeRange(float& lo, float& hi) const {
    lo = hi = GetCount() > 0 ? GetTime(0) : 0.0f;
    for (int i = 1; i < GetCount(); ++i) {
      lo = GetTime(i) < lo ? GetTime(i) : lo;
      hi = GetTime(i) > hi ? GetTime(i) : hi;
    }
  }

 private:
  std::size_t m_key_size;
  std::vector<uint8_t> m_bytes;
};
