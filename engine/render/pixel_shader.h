#pragma once

#include <string>

#include "engine/render/shader.h"

// A fragment program.
class PixelShader : public Shader {
 public:
  static const TypeRecord TYPE;

  PixelShader() = default;
  explicit PixelShader(ShaderConstants* constants) : Shader(constants) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Null when the file cannot be opened or its form is malformed.
  static RefPtr<PixelShader> LoadFile(const std::string& path);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetKind() const override { return KIND_PIXEL; }
  void SaveFile(const std::string& path) const override { WriteFile(path); }

 protected:
  ~PixelShader() override = default;
};
