#pragma once

#include "engine/animation/scalar_veld_controller.h"

// Animates one float field from keys on the demo timeline. Unit style 1: the
// field is in radians and the demo parameter in degrees; 2: an angle without
// conversion.
class FloatVeldController : public ScalarVeldController {
 public:
  static const TypeRecord TYPE;

  enum UnitStyle { UNIT_PLAIN = 0, UNIT_ANGLE = 1, UNIT_ANGLE_UNCONVERTED = 2 };

  FloatVeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override;
  bool Update(float time) override;
  ParamC* BuildHostParameter() override;

  // Unit style 1: key values (and Bezier tangent values) from radians to degrees.
  bool ConvertKeysToDegrees();
  void SetUnitStyle(int style) { m_unit_style = style; }
  int GetUnitStyle() const { return m_unit_style; }

 protected:
  ~FloatVeldController() override = default;

 private:
  int32_t m_unit_style = UNIT_PLAIN;
};
