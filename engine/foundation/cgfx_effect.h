#pragma once

#include <cstdint>

// Description of one parameter as an effect reports it.
struct CgFXParameterDescription {
  const char* name = nullptr;
  int32_t index = 0;
  const char* semantic = nullptr;
  int32_t type = 0;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t elements = 0;
  int32_t reserved = 0;
  int32_t bytes = 0;
  int32_t extra = 0;
};

// An effect object of an effect file: parameters, one technique and its
// passes. It comes from outside the engine (no provider ships with it).
class CgFXEffect {
 public:
  virtual ~CgFXEffect() = default;
  // Result below 0 on failure; parameter_count is set on success.
  virtual int GetDescription(int& parameter_count) = 0;
  virtual int GetParameterDescription(int i, CgFXParameterDescription& description) = 0;
  virtual void SetParameterValue(int index, const void* values) = 0;
  virtual void GetParameterValue(int index, void* buffer, int bytes) = 0;
  // Starts the technique and returns its pass count.
  virtual int BeginTechnique() = 0;
  virtual void BeginPass(int pass) = 0;
  virtual void EndTechnique() = 0;
};

// The role an importable of an effect file plays: it hands out its effect.
class CgFXEffectProvider {
 public:
  static constexpr uint32_t SUPERCLASS = 0x10abc000;
  virtual ~CgFXEffectProvider() = default;
  virtual CgFXEffect* get_effect() = 0;
};
