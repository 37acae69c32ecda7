/*
 * Declares a shader whose own state is eleven integers, open to direct reading and writing. Load
 * and Save carry them in the engine's stream, Read and Write in a shader file, and both pairs also
 * hand over to Shader for its part.
 */
#pragma once

#include <string>

#include "engine/render/shader.h"

// A vertex program with the attribute registers it reads (-1: not read).
class VertexShader : public Shader {
 public:
  static const TypeRecord TYPE;
  static constexpr int TEXTURE_HINTS = 8;
  // Three single hints and eight texture hints of 4 bytes each: 11 * 4 = 44. GetStreamSize adds
  // this to Shader's size, so it must change together with the fields that Save writes.
  static constexpr int STREAM_SIZE = 44;

  VertexShader();
  VertexShader(ShaderConstants* constants, int vertex_hint, int normal_hint, int color_hint,
               const int texture_hints[TEXTURE_HINTS]);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Null when the file cannot be opened or its form is malformed.
  static RefPtr<VertexShader> LoadFile(const std::string& path);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override { return Shader::GetStreamSize() + STREAM_SIZE; }
  int GetKind() const override { return KIND_VERTEX; }
  void SaveFile(const std::string& path) const override { WriteFile(path); }
  void Write(std::ostream& out) const override;
  bool Read(std::istream& in) override;

  int32_t vertex_hint = -1;
  int32_t normal_hint = -1;
  int32_t color_hint = -1;
  int32_t texture_hints[TEXTURE_HINTS] = {-1, -1, -1, -1, -1, -1, -1, -1};

 protected:
  ~VertexShader() override = default;
};
