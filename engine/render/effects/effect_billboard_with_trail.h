#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/vector3.h"
#include "engine/render/effects/effect_centres.h"

class Controller;
class Matrix4;
class Spatial;

// Camera-facing quads at the owner's origin or at its distinct vertex
// positions, displaced by an animated emitter, each with a fading trail of
// lines through the places it held over the last moments.
class EffectBillboardWithTrail : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 64;
  // Most trail segments drawn per centre.
  static constexpr int MAX_TRAIL_STEPS = 256;

  EffectBillboardWithTrail();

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
  int GetKind() const override { return 6; }
  bool Update(float time) override;
  bool Draw() override;

  const std::vector<float>& GetBuffer() const { return m_buffer; }
  float GetTime() const { return m_time; }

  int32_t centre_mode = 0;
  float size_x = 5.0f;
  float size_y = 5.0f;
  float angle = 0.0f;
  ColorRGB trail_colour{1.0f, 1.0f, 1.0f};
  float line_width = 1.0f;
  int32_t trail_steps = 5;
  float trail_span = 1.0f;
  int32_t emitter_shape = 0;
  float emitter_phase_offset = 0.0f;
  float emitter_speed = 1.0f;
  float emitter_radius = 10.0f;

 protected:
  ~EffectBillboardWithTrail() override;

 private:
  std::vector<Vector3> CurrentCentres(const TriMesh& mesh) const;
  // False, with no quads, when the scene has no room for their buffer.
  bool FillQuads(const std::vector<Vector3>& centres);
  // The effect's own controllers of the emitter's phase offset, speed and
  // radius (null where none), looked up once a draw.
  using EmitterControllers = std::array<Controller*, 3>;
  EmitterControllers FindEmitterControllers() const;
  void DrawTrail(TriMesh& mesh, const std::vector<Vector3>& centres, const EmitterControllers& emitter);
  // Brings one ancestor alone, without its other children, to the time.
  static void RewindAncestor(Spatial& ancestor, float time);
  static void RunEmitterControllers(const EmitterControllers& emitter, float time);
  // What one run of the emitter's controllers may do (Controller::GetUpdateWork).
  static size_t EmitterControllerWork(const EmitterControllers& emitter);
  // Takes the frame's vertices for the quads, the trail's lines and its
  // rewinds; false when the frame has no room left for them.
  bool TakeFrameWork(const TriMesh& mesh, size_t centres, const EmitterControllers& emitter) const;

  int32_t m_built_mode = -1;
  bool m_origin_centre = false;
  EffectCentres m_centres;
  std::vector<float> m_buffer;
  SceneCharge m_buffer_charge;
  int m_buffer_vertex_count = 0;
  float m_time = 0.0f;
  bool m_trail_busy = false;
};
