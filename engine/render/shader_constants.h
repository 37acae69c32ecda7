#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/render/shader_const.h"

// The ordered list of constants a shader or a geometry carries. User-data key
// 0x5000 + 16 i + j addresses float j of constant i, so float controllers can
// animate stored values. Entries may be empty (a stream link of 0).
class ShaderConstants : public Object {
 public:
  static const TypeRecord TYPE;
  static constexpr int USER_DATA_BASE = 0x5000;
  // Most constants a file form may hold.
  static constexpr int MAX_FILE_CONSTANTS = 65536;

  ShaderConstants() = default;
  // Shares the other list's constants.
  ShaderConstants(const ShaderConstants& other);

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
  void* GetUserData(int key) const override;

  int GetCount() const { return static_cast<int>(m_constants.size()); }
  // Constant i, null past the end or for an empty entry.
  ShaderConst* GetConstant(int i) const;
  RefPtr<ShaderConst> FindConstant(const char* name) const;
  void ReleaseAll();
  ShaderConst* AddConstant(const char* name, int first_register, int size, int type, int option);
  ShaderConst* AddConstant(const char* name, int first_register, int size, int type, int option, const double* values);
  ShaderConst* AddConstant(const char* name, int first_register, int size, int type, int option, const float* values);
  void Write(std::ostream& out) const;
  // False on a short or malformed file form; the list then holds what was read.
  bool Read(std::istream& in);

 protected:
  ~ShaderConstants() override;

 private:
  std::vector<RefPtr<ShaderConst>> m_constants;
};
