#pragma once

#include "engine/animation/point_motion.h"
#include "engine/foundation/controller.h"

class Polypoint;

// Moves a Polypoint and its points at constant rates (see PointMotion): each
// update adds the motion of its control time to positions, normals and the
// local transform.
class PointController : public Controller {
 public:
  static const TypeRecord TYPE;

  PointController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  // Sizes the point arrays for the object's vertices and stands still.
  void SetObject(Object* object) override;
  bool Update(float time) override;
  // One unit and a point: an update moves every point.
  std::size_t GetUpdateWork() const override;

  virtual void ResizePointArrays(int count);
  virtual void UpdateSystemMotion(float t);
  virtual void UpdatePointMotion(float t);

  PointMotion& GetMotion() { return m_motion; }
  const PointMotion& GetMotion() const { return m_motion; }
  // The controlled object when it is a Polypoint.
  Polypoint* GetPoints() const;

 protected:
  ~PointController() override;

 private:
  // Points a record holds: the geometry's vertex quantity, else the arrays' length.
  int SavedPointCount() const;

  PointMotion m_motion;
};
