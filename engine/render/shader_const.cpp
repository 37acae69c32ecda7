/*
 * Holds one program parameter as a run of four-float registers and saves it in the scene stream or
 * the program file, and supplies the integer helpers that the file form is built on. SetSize,
 * CopyFrom and Read each keep the data at four floats for each register of m_size, which the loops
 * and size sums here count on. The two forms order their fields differently, so each reader fits
 * only its own writer.
 */
#include "engine/render/shader_const.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ShaderConst::TYPE("QsgShaderConst", &Object::TYPE);

namespace shader_file {

// Shifting out the bytes, lowest first, gives the same file on any host: 258 is written as 2, 1,
// 0, 0. The unsigned cast keeps the shifts well defined for negative values.
void WriteInt(std::ostream& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.write(bytes, 4);
}

// Leaves value untouched on a short read. The bytes are unsigned so that one of 128 or more does
// not spread its sign over the higher bits.
bool ReadInt(std::istream& in, int32_t& value) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
  return true;
}

// Seeks to the end and back, so the position is unchanged: at 40 in a stream of 100 bytes the
// result is 60. A stream that has failed or cannot tell its position gives 0, which makes the
// readers refuse any nonzero length.
std::size_t BytesLeft(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here < 0) return 0;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  return end > here ? static_cast<std::size_t>(end - here) : 0;
}

}  // namespace shader_file

ShaderConst::ShaderConst(const char* name, int first_register, int size, int type, int option)
    : m_register(first_register), m_type(type), m_option(option) {
  // Going through the setters keeps the name flag and the data length right from the start; the
  // registers begin as zeros.
  SetConstName(name);
  SetSize(size);
}

int ShaderConst::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ShaderConst::CreateFromStream, nullptr);
}

Object* ShaderConst::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ShaderConst>();
}

// The flag tells a null name from an empty one, since m_name is an empty string in both cases.
void ShaderConst::SetConstName(const char* name) {
  m_has_name = name != nullptr;
  m_name = name != nullptr ? name : "";
}

// A negative size counts as zero. Values in registers that remain are kept, but pointers taken
// earlier from GetData may no longer hold after a resize.
void ShaderConst::SetSize(int size) {
  m_size = size > 0 ? size : 0;
  m_data.resize(static_cast<std::size_t>(m_size) * 4, 0.0f);
}

void ShaderConst::CopyFrom(const ShaderConst& other) {
  if (&other == this) return;
  m_name = other.m_name;
  m_has_name = other.m_has_name;
  m_register = other.m_register;
  m_data = other.m_data;
  m_size = other.m_size;
  m_type = other.m_type;
  m_option = other.m_option;
}

// Reads in Save's order. The 16 given to ReadCount is the bytes of one register, four floats of
// four bytes.
void ShaderConst::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(m_register);
  stream.Read(m_type);
  stream.Read(m_option);
  std::unique_ptr<char[]> name;
  stream.ReadString(name);
  SetConstName(name.get());
  int32_t size = 0;
  stream.ReadCount(size, 16);
  SetSize(size);
  for (float& f : m_data) stream.Read(f);
}

void ShaderConst::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(m_register);
  stream.Write(m_type);
  stream.Write(m_option);
  stream.WriteString(GetConstName());
  stream.Write(m_size);
  for (float f : m_data) stream.Write(f);
}

std::string ShaderConst::FormatData() const {
  constexpr std::size_t kLimit = 1023;
  std::string text;
  char group[160];
  // The loop stops once the limit is reached, and the excess is cut below. With registers that
  // print as [1.00,0.00,0.00,1.00], the first adds 21 characters and later ones 23, so the 45th
  // brings the text to 1033 and it is cut to 1023.
  for (int r = 0; r < m_size && text.size() < kLimit; ++r) {
    const float* d = &m_data[static_cast<std::size_t>(r) * 4];
    std::snprintf(group, sizeof group, "%s[%.2f,%.2f,%.2f,%.2f]", r == 0 ? "" : ", ", d[0], d[1], d[2], d[3]);
    text += group;
  }
  if (text.size() > kLimit) text.resize(kLimit);
  return text;
}

StringTree* ShaderConst::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(std::string("name = ") + (m_has_name ? m_name : std::string()));
  tree->AddString(FormatInt("register =", m_register));
  tree->AddString("data = " + FormatData());
  tree->AddString(FormatInt("size =", m_size));
  tree->AddString(FormatInt("type =", m_type));
  tree->AddString(FormatInt("type option =", m_option));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int ShaderConst::GetMemorySize() const {
  return Object::GetMemorySize() + 16 * m_size + (m_has_name ? static_cast<int>(m_name.size()) + 1 : 0);
}

int ShaderConst::GetStreamSize() const {
  return Object::GetStreamSize() + 20 + static_cast<int>(m_name.size()) + 16 * m_size;
}

void ShaderConst::Write(std::ostream& out) const {
  shader_file::WriteInt(out, m_register);
  shader_file::WriteInt(out, m_size);
  out.write(reinterpret_cast<const char*>(m_data.data()), static_cast<std::streamsize>(m_data.size() * sizeof(float)));
  shader_file::WriteInt(out, m_type);
  shader_file::WriteInt(out, m_option);
  shader_file::WriteInt(out, m_has_name ? static_cast<int32_t>(m_name.size()) : 0);
  out.write(m_name.data(), static_cast<std::streamsize>(m_name.size()));
}

// Everything is read into locals and the members are set only after the last read succeeds, which
// is what leaves the constant unchanged on failure.
bool ShaderConst::Read(std::istream& in) {
  int32_t first_register = 0;
  int32_t size = 0;
  if (!shader_file::ReadInt(in, first_register) || !shader_file::ReadInt(in, size)) return false;
  // Testing the register limit first keeps the product small, at most 65536 bytes, and the check
  // against the bytes left comes before the allocation.
  if (size < 0 || size > MAX_REGISTERS || static_cast<std::size_t>(size) * 16 > shader_file::BytesLeft(in)) {
    return false;
  }
  std::vector<float> data(static_cast<std::size_t>(size) * 4);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)))) {
    return false;
  }
  int32_t type = 0;
  int32_t option = 0;
  int32_t length = 0;
  if (!shader_file::ReadInt(in, type) || !shader_file::ReadInt(in, option) || !shader_file::ReadInt(in, length)) {
    return false;
  }
  if (length < 0 || static_cast<std::size_t>(length) > shader_file::BytesLeft(in)) return false;
  std::string name(static_cast<std::size_t>(length), '\0');
  if (!in.read(&name[0], length)) return false;
  m_register = first_register;
  m_size = size;
  m_data = std::move(data);
  m_type = type;
  m_option = option;
  // The file form stores only a length, so an empty name comes back as no name.
  m_has_name = length > 0;
  m_name = std::move(name);
  return true;
}
