#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/effect_state.h"

// Threads of camera-facing flares running along the owner's z axis, wobbling
// sideways with time and wrapping at a fixed length; the layout repeats every
// frame from a seed.
class EffectStream : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 76;
  static constexpr int MAX_THREADS = 16;
  // Most flares drawn per thread.
  static constexpr int MAX_FLARES = 1 << 16;

  EffectStream();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 2; }
  bool Update(float time) override;
  bool Draw() override;

  int32_t GetSeed() const { return m_seed; }
  void SetSeed(int32_t seed) { m_seed = seed; }
  float GetTime() const { return m_time; }

  int32_t flares = 100;
  float speed = 20.0f;
  float size_x = 5.0f;
  float size_y = 5.0f;
  float length = 100.0f;
  float radius = 10.0f;
  int32_t threads = 8;
  float angle = 0.0f;
  float time_scale = 1.0f;
  float time_shift = 0.0f;
  float width_scale = 1.0f;
  float height_scale = 1.0f;
  float wobble_scale = 1.0f;
  ColorRGB colour{1.0f, 1.0f, 1.0f};
  float alpha = 1.0f;

 protected:
  ~EffectStream() override = default;

 private:
  float m_time = 0.0f;
  int32_t m_seed;
};
