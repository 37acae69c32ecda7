#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind alpha: alpha test.
class AlphaState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum TestValue {
    TEST_NEVER = 0,
    TEST_LESS = 1,
    TEST_EQUAL = 2,
    TEST_LEQUAL = 3,
    TEST_GREATER = 4,
    TEST_NOTEQUAL = 5,
    TEST_GEQUAL = 6,
    TEST_ALWAYS = 7
  };
  static const char* const TEST_NAMES[8];
  static constexpr int STREAM_SIZE = 9;

  AlphaState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_ALPHA; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool test_enabled;      // parameter ID 1177
  int32_t test_function;  // parameter ID 1178
  float test_reference;   // parameter ID 1179

 protected:
  ~AlphaState() override = default;
};
