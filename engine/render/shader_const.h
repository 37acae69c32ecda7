#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/object.h"

// One program-local parameter of a vertex or fragment program: first
// register, size registers of four floats, and a type telling the renderer
// whether to compute the value at every upload or to upload the stored data.
class ShaderConst : public Object {
 public:
  static const TypeRecord TYPE;
  // Types 0..21 are computed by the renderer; these two are not.
  static constexpr int TYPE_LEFT_ALONE = 22;
  static constexpr int TYPE_STORED = 23;
  // Most registers one constant may span (a stream or file may not ask for more).
  static constexpr int MAX_REGISTERS = 4096;

  ShaderConst() = default;
  ShaderConst(const char* name, int first_register, int size, int type, int option);
  ShaderConst(const ShaderConst& other) : Object() { CopyFrom(other); }

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  void CopyFrom(const ShaderConst& other);
  void Write(std::ostream& out) const;
  // False (and the constant unchanged) on a short or malformed entry.
  bool Read(std::istream& in);

  // "[a,b,c,d], [e,f,g,h]..." of the data, cut at 1023 characters.
  std::string FormatData() const;

  const char* GetConstName() const { return m_has_name ? m_name.c_str() : nullptr; }
  void SetConstName(const char* name);
  int GetRegister() const { return m_register; }
  int GetSize() const { return m_size; }
  int GetType() const { return m_type; }
  int GetOption() const { return m_option; }
  float* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
  const float* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  // Resizes the data to size registers (new floats zero).
  void SetSize(int size);
  void SetRegister(int first_register) { m_register = first_register; }
  void SetType(int type) { m_type = type; }
  void SetOption(int option) { m_option = option; }

 protected:
  ~ShaderConst() override = default;

 private:
  int32_t m_register = 0;
  std::vector<float> m_data;
  int32_t m_size = 0;
  int32_t m_type = TYPE_STORED;
  int32_t m_option = 0;
  std::string m_name;
  bool m_has_name = false;
};

// Little-endian int32 helpers of the program file form.
namespace shader_file {
void WriteInt(std::ostream& out, int32_t value);
bool ReadInt(std::istream& in, int32_t& value);
// Bytes left in the stream from its current position (0 when unknown).
std::size_t BytesLeft(std::istream& in);
}  // namespace shader_file
