#pragma once

#include <cstddef>
#include <vector>

#include "engine/animation/ik_goal.h"
#include "engine/animation/ik_joint.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/ref_ptr.h"

// Cyclic-coordinate-descent solver over a chain of joints (joint 0 at the
// root end) and a set of goals. Joints and goals are held by reference.
class IKController : public Controller {
 public:
  static const TypeRecord TYPE;
  enum ORDER { END_TO_ROOT = 0, ROOT_TO_END = 1 };
  static constexpr int STREAM_SIZE = 16;  // plus 4 per joint and goal

  IKController();
  IKController(std::vector<RefPtr<IKJoint>> joints, std::vector<RefPtr<IKGoal>> goals, int iterations, int order);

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
  // Runs the sweeps; the time is not used.
  bool Update(float time) override;
  // Besides the sweeps it pays itself, a run places every joint and reads
  // every goal: one unit each, and one for the run.
  std::size_t GetUpdateWork() const override;
  // The joints, then the goals.
  int GetHeldCount() const override;
  Object* GetHeld(int index) const override;
  void DropHeld(int index) override;

  int GetJointQuantity() const { return static_cast<int>(m_joints.size()); }
  int GetGoalQuantity() const { return static_cast<int>(m_goals.size()); }
  IKJoint* GetJoint(int i) const { return m_joints[static_cast<std::size_t>(i)]; }
  IKGoal* GetGoal(int i) const { return m_goals[static_cast<std::size_t>(i)]; }
  int GetIterations() const { return m_iterations; }
  void SetIterations(int iterations) { m_iterations = iterations; }
  int GetOrder() const { return m_order; }
  void SetOrder(int order) { m_order = order; }

 protected:
  ~IKController() override;

 private:
  // One sweep over the joints; true when some step was accepted. It stops
  // where the frame has no room for the joints an accepted step refreshes.
  bool Sweep(float& best);

  std::vector<RefPtr<IKJoint>> m_joints;
  std::vector<RefPtr<IKGoal>> m_goals;
  int32_t m_iterations = 0;
  int32_t m_order = END_TO_ROOT;
};
