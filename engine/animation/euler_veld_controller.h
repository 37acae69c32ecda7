#pragma once

#include "engine/animation/composite_veld_controller.h"
#include "engine/foundation/matrix3.h"

// Drives a rotation field held as a quaternion from three child float
// controllers giving angles about X, Y and Z in radians, combined in one of
// six axis orders.
class EulerVeldController : public CompositeVeldController {
 public:
  static const TypeRecord TYPE;

  // Axis orders 0 to 5: X Y Z, X Z Y, Y Z X, Y X Z, Z X Y, Z Y X (first applied first).
  static constexpr int ORDERING_COUNT = 6;

  EulerVeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // An ordering above 5 fails the load.
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override;
  bool Update(float time) override;

  uint8_t& GetOrdering() { return m_ordering; }
  uint8_t GetOrdering() const { return m_ordering; }

  // The rotation of the angles applied in the ordering's axis order; an
  // ordering above 5 counts as 0.
  static Matrix3 ComposeRotation(uint8_t ordering, float x, float y, float z);

 protected:
  ~EulerVeldController() override = default;

 private:
  uint8_t m_ordering = 0;
};
