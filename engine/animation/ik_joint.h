#pragma once

#include <vector>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/weak_link.h"

class IKGoal;
class Spatial;

// One node of an inverse-kinematics chain: the local axes it may slide along
// and turn about, with limits and damping, and the solver's one-axis steps.
// The node is held by a weak link.
class IKJoint : public Object {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 82;

  using Goals = std::vector<RefPtr<IKGoal>>;

  explicit IKJoint(Spatial* object = nullptr);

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

  void SetTranslationLimits(int axis, float min_value, float max_value);
  void SetRotationLimits(int axis, float min_value, float max_value);

  // The parent-frame axis k in world space.
  Vector3 GetAxis(int k) const;
  // World scale, rotation and translation of the node from its parent's.
  void UpdateWorldSRT();
  // The same without the node's world scale.
  void UpdateWorldRT();
  // One step along or about axis k; true when it lowered best (then updated).
  bool UpdateLocalT(int k, const Goals& goals, float& best);
  bool UpdateLocalR(int k, const Goals& goals, float& best);

  Spatial* GetObject() const { return m_object; }

  bool allow_trn[3] = {false, false, false};
  Vector3 min_trn;
  Vector3 max_trn;
  Vector3 damp_trn{1.0f, 1.0f, 1.0f};
  bool allow_rot[3] = {false, false, false};
  Vector3 min_rot;
  Vector3 max_rot;
  Vector3 damp_rot{1.0f, 1.0f, 1.0f};

 protected:
  ~IKJoint() override;

 private:
  void UpdateWorld(bool with_scale);

  WeakLink<Spatial> m_object;
};
