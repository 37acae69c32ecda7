#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/tcb_curve.h"
#include "engine/render/effects/effect_centres.h"

class ScreenFill;

// Shared body of the curve field and the curve morph: random
// tension-continuity-bias curves from a seed, placed in a box or between the
// owner's distinct vertex positions, sampled between two curve parameters and
// drawn as fading line strips in the owner's material colour.
class EffectTCBCurves : public EffectState {
 public:
  // Limits of what one effect builds.
  static constexpr int MAX_CURVES = 4096;
  static constexpr int MAX_SEGMENTS = 1024;
  static constexpr int MAX_SAMPLES = 1 << 16;
  static constexpr int64_t MAX_POINTS = int64_t(1) << 22;

  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  bool Update(float time) override;
  bool Draw() override;

  const std::vector<std::unique_ptr<TCBCurve>>& GetCurves() const { return m_curves; }
  const std::vector<std::vector<Vector3>>& GetSamples() const { return m_samples; }
  int GetBuildCount() const { return m_build_count; }

  int32_t curve_mode = 0;
  int32_t curve_count = 10;
  int32_t segments = 8;
  float size_x = 100.0f, size_y = 100.0f, size_z = 100.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  int32_t seed = 0;
  int32_t samples = 50;
  float start_parameter = 0.0f;
  float end_parameter = 1.0f;
  float line_width = 1.0f;

 protected:
  EffectTCBCurves();
  ~EffectTCBCurves() override = default;
  // Issues the strips of the sampled curves, each once the frame has paid
  // for the pixels it may cover.
  virtual void DrawStrips(const ScreenFill& fill) = 0;
  // Strips DrawStrips issues for that many curves.
  virtual std::size_t StripCount(std::size_t curves) const = 0;
  // A strip whose alpha falls by 1/n per point, the points of a blended
  // toward those of b; false, drawing nothing, when the frame has no room.
  bool DrawFadingStrip(const ScreenFill& fill, const std::vector<Vector3>& a, const std::vector<Vector3>* b,
                       float blend) const;

 private:
  struct Settings {
    int32_t mode, count, segments, seed, samples;
    float size_x, size_y, size_z, tension, continuity, bias;
    bool operator==(const Settings& o) const;
  };
  Settings CurrentSettings() const;
  // Curves BuildCurves makes from the current settings at most.
  std::size_t PlannedCurves() const;
  void BuildCurves(const TriMesh* mesh);
  void MakeCurves(const std::vector<Vector3>& centres);
  void FreeCurves();
  void Sample();

  Settings m_built{-1, -1, -1, -1, -1, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  float m_sampled_start = FLT_MAX;
  float m_sampled_end = FLT_MAX;
  std::vector<std::unique_ptr<TCBCurve>> m_curves;
  std::vector<std::vector<Vector3>> m_samples;
  // The scene's bytes the curves and their samples hold.
  SceneCharge m_charge;
  EffectCentres m_centres;
  bool m_centres_built = false;
  float m_time = 0.0f;
  ColorRGB m_colour{1.0f, 1.0f, 1.0f};
  int m_build_count = 0;
};

// Draws every curve of the set.
class EffectTCBCurveField : public EffectTCBCurves {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 64;

  EffectTCBCurveField() = default;
  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  int GetStreamSize() const override;
  int GetKind() const override { return 7; }

 protected:
  ~EffectTCBCurveField() override = default;
  void DrawStrips(const ScreenFill& fill) override;
  std::size_t StripCount(std::size_t curves) const override { return curves; }
};

// Draws one strip blended between two neighbouring curves of the set.
class EffectTCBCurveMorph : public EffectTCBCurves {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 68;

  EffectTCBCurveMorph();
  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  int GetStreamSize() const override;
  int GetKind() const override { return 8; }

  // First curve of the blend (whole part) and the blend toward the next (fraction).
  static void MorphPair(float position, int count, int& first, int& second, float& blend);

  float morph_position = 0.0f;

 protected:
  ~EffectTCBCurveMorph() override = default;
  void DrawStrips(const ScreenFill& fill) override;
  std::size_t StripCount(std::size_t curves) const override { return curves > 0 ? 1 : 0; }
};
