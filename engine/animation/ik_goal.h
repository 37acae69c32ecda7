#pragma once

#include "engine/foundation/object.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/weak_link.h"

class Spatial;

// A target node to be reached by an effector node, with a weight. The nodes
// are held by weak links.
class IKGoal : public Object {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 12;

  IKGoal();
  IKGoal(Spatial* target, Spatial* effector, float weight);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  // World translations; a goal without both nodes takes no part in a solve.
  bool IsComplete() const { return m_target != nullptr && m_effector != nullptr; }
  Vector3 GetTargetPosition() const;
  Vector3 GetEffectorPosition() const;
  float GetSquaredDistance() const;

  Spatial* GetTarget() const { return m_target; }
  Spatial* GetEffector() const { return m_effector; }
  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }

 protected:
  ~IKGoal() override;

 private:
  WeakLink<Spatial> m_target;
  WeakLink<Spatial> m_effector;
  float m_weight = 1.0f;
};
