/*
 * Keeps the source text and version of each program slot and moves them, with the constants block,
 * through two saved forms. In the scene stream, Load reads fields in the order Save writes them,
 * and Link then turns the noted link into the constants pointer. In the binary program file, Write
 * and Read put the constants inline after the texts instead. Both forms rely on SetProgram's rule
 * that a slot owns a zero-terminated copy or is null.
 */
#include "engine/render/shader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Shader::TYPE("QsgShader", &Object::TYPE);

Shader::Shader(ShaderConstants* constants) : m_constants(constants) {}

// The renderer is told last. By then the texts and constants are dropped, but renderer_data and
// renderer_charge are still alive, because members are destroyed only after this body ends.
Shader::~Shader() {
  m_text[0].reset();
  m_text[1].reset();
  m_constants = nullptr;
  Renderer::ReleaseShaderEverywhere(this);
}

// No creator is passed: SaveFile is pure virtual, so an object of exactly this class cannot be
// made from a stream.
int Shader::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

// Copies the text, so the caller keeps its own buffer. A null text empties the slot yet still sets
// the version, and an index outside the slots changes nothing.
void Shader::SetProgram(int index, const char* text, int version) {
  if (index < 0 || index >= PROGRAMS) return;
  m_text[index].reset();
  if (text != nullptr) {
    const std::size_t length = std::strlen(text);
    m_text[index].reset(new char[length + 1]);
    std::memcpy(m_text[index].get(), text, length + 1);
  }
  m_version[index] = version;
}

const char* Shader::GetProgram(int index) const {
  return index >= 0 && index < PROGRAMS ? m_text[index].get() : nullptr;
}

int Shader::GetVersion(int index) const {
  return index >= 0 && index < PROGRAMS ? m_version[index] : 0;
}

void Shader::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  for (int i = 0; i < PROGRAMS; ++i) {
    stream.ReadString(m_text[i]);
    stream.Read(m_version[i]);
  }
  // The saved scratch words are read only to keep the stream in step. A GL program name from the
  // saving run means nothing here, so both words restart at zero.
  uint8_t scratch[8];
  stream.Read(scratch, sizeof scratch);
  renderer_data[0] = 0;
  renderer_data[1] = 0;
  stream.ReadLink(link);
}

void Shader::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_constants = stream.ResolveLink<ShaderConstants>(link);
}

// A false from the base ends the walk here, so the constants are not visited again through this
// shader.
bool Shader::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_constants) m_constants->Register(stream);
  return true;
}

void Shader::Save(Stream& stream) const {
  Object::Save(stream);
  for (int i = 0; i < PROGRAMS; ++i) {
    stream.WriteString(m_text[i].get());
    stream.Write(m_version[i]);
  }
  stream.Write(renderer_data, sizeof renderer_data);
  stream.WriteLink(m_constants);
}

StringTree* Shader::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  char label[64];
  for (int i = 0; i < PROGRAMS; ++i) {
    std::snprintf(label, sizeof label, "program[%d] version =", i);
    tree->AddString(FormatInt(label, m_version[i]));
    std::snprintf(label, sizeof label, "program[%d] source =", i);
    tree->AddString(std::string(label) + " " + (m_text[i] ? m_text[i].get() : "NONE"));
  }
  // Each byte as a character zero-padded to three places (a zero byte reads "000").
  unsigned char bytes[8];
  std::memcpy(bytes, renderer_data, sizeof bytes);
  std::string data = "[";
  for (int i = 0; i < 8; ++i) {
    // A nonzero byte is shown as its character, not its number: bytes 0 and 65 give "[000, 00A".
    data += i == 0 ? "00" : ", 00";
    data += bytes[i] != 0 ? static_cast<char>(bytes[i]) : '0';
  }
  data += "]";
  tree->AddString(std::string("user data = ") + data);
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  if (m_constants) tree->AddChild(m_constants->BuildStringTree(false));
  return tree;
}

int Shader::GetMemorySize() const {
  int size = Object::GetMemorySize() + 32;
  for (const std::unique_ptr<char[]>& text : m_text) {
    if (text) size += static_cast<int>(std::strlen(text.get())) + 1;
  }
  return size;
}

int Shader::GetStreamSize() const {
  // Eight of the 12 bytes are the scratch words and four the constants link; the 4 added for each
  // slot below is its version.
  int size = Object::GetStreamSize() + 12;
  for (const std::unique_ptr<char[]>& text : m_text) size += Stream::GetStringSize(text.get()) + 4;
  return size;
}

void Shader::Write(std::ostream& out) const {
  int32_t count = 0;
  while (count < PROGRAMS && m_text[count]) ++count;
  shader_file::WriteInt(out, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = static_cast<int32_t>(std::strlen(m_text[i].get()));
    shader_file::WriteInt(out, i);
    shader_file::WriteInt(out, length);
    out.write(m_text[i].get(), length);
    shader_file::WriteInt(out, m_version[i]);
  }
  if (m_constants) {
    m_constants->Write(out);
  } else {
    // A zero count stands in for the missing block, and ShaderConstants::Read takes it as an empty
    // list.
    shader_file::WriteInt(out, 0);
  }
}

// Slots are reset first, so a false return leaves them empty or holding just the entries read
// before the failure.
bool Shader::Read(std::istream& in) {
  for (int i = 0; i < PROGRAMS; ++i) {
    m_text[i].reset();
    m_version[i] = DEFAULT_VERSION;
  }
  int32_t count = 0;
  if (!shader_file::ReadInt(in, count) || count < 0) return false;
  for (int32_t n = 0; n < count; ++n) {
    int32_t index = 0;
    int32_t length = 0;
    if (!shader_file::ReadInt(in, index) || !shader_file::ReadInt(in, length)) return false;
    // The length is checked against the bytes really left before the buffer is allocated, so a
    // corrupt length cannot ask for a huge block.
    if (length < 0 || length > MAX_FILE_TEXT || static_cast<std::size_t>(length) > shader_file::BytesLeft(in)) {
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    int32_t version = 0;
    if (!in.read(text.data(), length) || !shader_file::ReadInt(in, version)) return false;
    // An entry with another index has been read in full by now and is dropped, which leaves the
    // stream at the next entry.
    if (index == 0 || index == 1) SetProgram(index, text.data(), version);
  }
  // An existing block is refilled in place, so other holders of it see the new constants too.
  if (!m_constants) m_constants = new ShaderConstants();
  return m_constants->Read(in);
}

void Shader::WriteFile(const std::string& path) const {
  // Binary mode keeps the bytes and the stored lengths exact where a platform would otherwise
  // translate line ends.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) Write(out);
}
