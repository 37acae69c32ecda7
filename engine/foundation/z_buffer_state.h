/*
 * Declares a render state whose three public fields are both its parameters and its streamed
 * content. The comparison values, the name table and the stream size here have to change together
 * with the code that loads, saves and prints them.
 */
#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind zbuffer: depth buffering.
class ZBufferState : public RenderState {
 public:
  static const TypeRecord TYPE;
  // These numbers are written to streams and index COMPARE_NAMES, so existing ones must keep their
  // values.
  enum CompareValue {
    COMPARE_NEVER = 0,
    COMPARE_LESS = 1,
    COMPARE_EQUAL = 2,
    COMPARE_LEQUAL = 3,
    COMPARE_GREATER = 4,
    COMPARE_NOTEQUAL = 5,
    COMPARE_GEQUAL = 6,
    COMPARE_ALWAYS = 7
  };
  static const char* const COMPARE_NAMES[8];
  // One byte for each of the two flags and four for compare_function: 1 + 1 + 4 = 6.
  static constexpr int STREAM_SIZE = 6;

  ZBufferState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_ZBUFFER; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;              // parameter ID 1624
  bool write;                // parameter ID 1625
  int32_t compare_function;  // parameter ID 1626

 protected:
  ~ZBufferState() override = default;
};
