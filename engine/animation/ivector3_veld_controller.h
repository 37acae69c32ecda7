#pragma once

#include "engine/animation/composite_veld_controller.h"

// Drives a three-float vector field (a node's translation) from three child
// float controllers, one per axis.
class IVector3VeldController : public CompositeVeldController {
 public:
  static const TypeRecord TYPE;

  IVector3VeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override;
  bool Update(float time) override;

 protected:
  ~IVector3VeldController() override = default;
};
