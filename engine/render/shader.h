#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/scene_charge.h"
#include "engine/render/shader_constants.h"

// Source text of a low-level GPU program (two slots; only program 0 is ever
// compiled) with the version a renderer compares with its program level, the
// renderer's scratch words (word 0: its GL program name) and constants.
class Shader : public Object {
 public:
  static const TypeRecord TYPE;
  enum Kind { KIND_SHADER = 0, KIND_VERTEX = 1, KIND_PIXEL = 2 };
  static constexpr int PROGRAMS = 2;
  static constexpr int DEFAULT_VERSION = 11;
  // Longest program text a file form may hold.
  static constexpr int MAX_FILE_TEXT = 1 << 24;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  virtual int GetKind() const { return KIND_SHADER; }
  virtual void SaveFile(const std::string& path) const = 0;
  virtual void Write(std::ostream& out) const;
  // False on a short or malformed file form.
  virtual bool Read(std::istream& in);

  void SetProgram(int index, const char* text, int version);
  const char* GetProgram(int index) const;
  int GetVersion(int index) const;
  ShaderConstants* GetConstants() const { return m_constants; }
  void SetConstants(ShaderConstants* constants) { m_constants = constants; }

  // The renderer's scratch: word 0 is its program name, word 1 its own flags.
  uint32_t renderer_data[2] = {0, 0};
  // The driver's memory for the compiled program, held from the scene that
  // compiled it while the program lives.
  SceneCharge renderer_charge;

 protected:
  ~Shader() override;
  explicit Shader(ShaderConstants* constants = nullptr);
  void WriteFile(const std::string& path) const;

 private:
  std::unique_ptr<char[]> m_text[PROGRAMS];
  int32_t m_version[PROGRAMS] = {DEFAULT_VERSION, DEFAULT_VERSION};
  RefPtr<ShaderConstants> m_constants;
};
