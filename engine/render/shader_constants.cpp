/*
 * Keeps an ordered list of shared constants, looked up by place, by name or by a numeric key, and
 * saves it with its shader. A slot may be null, between Load and Link or after ReleaseAll, so the
 * walks over the list test each slot before using it. The scene stream keeps null slots as links,
 * while the program file leaves them out.
 */
#include "engine/render/shader_constants.h"

#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ShaderConstants::TYPE("QsgShaderConstants", &Object::TYPE);

// Copies the references, not the constants: both lists then share the same ShaderConst objects,
// and a value changed through one shows in the other.
ShaderConstants::ShaderConstants(const ShaderConstants& other) : Object(), m_constants(other.m_constants) {}

ShaderConstants::~ShaderConstants() {
  ReleaseAll();
}

int ShaderConstants::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ShaderConstants::CreateFromStream, nullptr);
}

Object* ShaderConstants::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ShaderConstants>();
}

void ShaderConstants::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  int32_t count = 0;
  stream.ReadCount(count, 4);
  // Makes one null slot for each link read below; Link later fills them in the same order, so the
  // count must be set here.
  m_constants.assign(static_cast<std::size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) stream.ReadLink(link);
}

void ShaderConstants::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  for (RefPtr<ShaderConst>& c : m_constants) c = stream.ResolveLink<ShaderConst>(link);
}

bool ShaderConstants::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  for (const RefPtr<ShaderConst>& c : m_constants) {
    if (c) c->Register(stream);
  }
  return true;
}

void ShaderConstants::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(static_cast<int32_t>(m_constants.size()));
  for (const RefPtr<ShaderConst>& c : m_constants) stream.WriteLink(c);
}

StringTree* ShaderConstants::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("quantity =", GetCount()));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  for (const RefPtr<ShaderConst>& c : m_constants) {
    if (c) tree->AddChild(c->BuildStringTree(false));
  }
  return tree;
}

int ShaderConstants::GetMemorySize() const {
  return Object::GetMemorySize() + 4 * GetCount();
}

int ShaderConstants::GetStreamSize() const {
  return Object::GetStreamSize() + 4 + 4 * GetCount();
}

// A key is the base plus 16 times the slot plus a float's place. Base + 37 gives slot 2 and float
// 5, the second float of its second register, and is null if that constant has one register. Only
// a constant's first 16 floats can be reached this way.
void* ShaderConstants::GetUserData(int key) const {
  if (key < USER_DATA_BASE) return nullptr;
  const int i = (key - USER_DATA_BASE) / 16;
  const int j = (key - USER_DATA_BASE) % 16;
  ShaderConst* c = GetConstant(i);
  if (c == nullptr || j >= 4 * c->GetSize()) return nullptr;
  return c->GetData() + j;
}

ShaderConst* ShaderConstants::GetConstant(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return m_constants[static_cast<std::size_t>(i)];
}

// The first match wins when names repeat. Nameless constants are skipped, as strcmp must not be
// given null.
RefPtr<ShaderConst> ShaderConstants::FindConstant(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const RefPtr<ShaderConst>& c : m_constants) {
    if (c && c->GetConstName() != nullptr && std::strcmp(c->GetConstName(), name) == 0) return c;
  }
  return nullptr;
}

// Drops the references but keeps the slots, so places in the list do not shift; Read clears the
// list itself afterwards.
void ShaderConstants::ReleaseAll() {
  for (RefPtr<ShaderConst>& c : m_constants) c = nullptr;
}

// Appends without looking for an equal name or register. The list holds the reference, so the
// pointer returned is good only while something still holds the constant.
ShaderConst* ShaderConstants::AddConstant(const char* name, int first_register, int size, int type, int option) {
  m_constants.emplace_back(new ShaderConst(name, first_register, size, type, option));
  return m_constants.back();
}

ShaderConst* ShaderConstants::AddConstant(const char* name, int first_register, int size, int type, int option,
                                          const double* values) {
  ShaderConst* c = AddConstant(name, first_register, size, type, option);
  // The bound comes from the constant, not the argument, because SetSize turns a negative size
  // into zero. values must hold four doubles for each register; null leaves the zeros.
  for (int k = 0; values != nullptr && k < 4 * c->GetSize(); ++k) c->GetData()[k] = static_cast<float>(values[k]);
  return c;
}

ShaderConst* ShaderConstants::AddConstant(const char* name, int first_register, int size, int type, int option,
                                          const float* values) {
  ShaderConst* c = AddConstant(name, first_register, size, type, option);
  if (values != nullptr && c->GetSize() > 0) {
    // 16 is the bytes of one register. The size test above matters because GetData is null for a
    // constant without registers.
    std::memcpy(c->GetData(), values, static_cast<std::size_t>(c->GetSize()) * 16);
  }
  return c;
}

void ShaderConstants::Write(std::ostream& out) const {
  // Null slots are not written, so the count must leave them out as well. Three slots with the
  // middle one empty write a count of 2, and the third is read back as the second.
  int32_t present = 0;
  for (const RefPtr<ShaderConst>& c : m_constants) present += c ? 1 : 0;
  shader_file::WriteInt(out, present);
  for (const RefPtr<ShaderConst>& c : m_constants) {
    if (c) c->Write(out);
  }
}

// The old list goes first, so a failure midway leaves just the entries read before it.
bool ShaderConstants::Read(std::istream& in) {
  ReleaseAll();
  m_constants.clear();
  int32_t count = 0;
  if (!shader_file::ReadInt(in, count)) return false;
  // Each entry takes at least 24 bytes.
  if (count < 0 || count > MAX_FILE_CONSTANTS || static_cast<std::size_t>(count) * 24 > shader_file::BytesLeft(in)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // A new object for each entry leaves constants that other lists still share untouched.
    RefPtr<ShaderConst> c(new ShaderConst());
    if (!c->Read(in)) return false;
    m_constants.push_back(c);
  }
  return true;
}
