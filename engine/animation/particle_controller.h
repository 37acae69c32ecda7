#pragma once

#include <vector>

#include "engine/animation/point_motion.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/scene_charge.h"

class Particles;

// The point motion of PointController applied to a Particles, with the size
// adjust and every particle's size growing at their own rates.
class ParticleController : public Controller {
 public:
  static const TypeRecord TYPE;
  // Streams before this version carry 4 unused bytes after the system size rate.
  static constexpr int SIZE_RATE_PAD_BELOW_VERSION = 104;

  ParticleController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void SetObject(Object* object) override;
  bool Update(float time) override;

  // Arrays for count points, held from the scene's budget; refused (or out
  // of memory) the controller is left without them and moves no particle.
  virtual void ResizePointArrays(int count);
  virtual void UpdateSystemMotion(float t);
  // Moves the particles from the frame's vertex budget; past it, none.
  virtual void UpdatePointMotion(float t);

  PointMotion& GetMotion() { return m_motion; }
  const PointMotion& GetMotion() const { return m_motion; }
  float GetSystemSizeRate() const { return m_system_size_rate; }
  void SetSystemSizeRate(float rate) { m_system_size_rate = rate; }
  std::vector<float>& GetSizeRates() { return m_size_rates; }
  const std::vector<float>& GetSizeRates() const { return m_size_rates; }
  // The controlled object when it is a Particles.
  Particles* GetParticles() const;

 protected:
  ~ParticleController() override;

 private:
  int SavedPointCount() const;

  PointMotion m_motion;
  float m_system_size_rate = 0.0f;
  std::vector<float> m_size_rates;
  SceneCharge m_arrays_charge;
};
