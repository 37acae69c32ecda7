/*
 * Moves a vertex program's register hints in and out of two forms: the engine's stream, through
 * Load and Save, and a shader file, through Read and Write. The two order their parts differently:
 * the stream has the Shader part first, the file has the hints first. Within a form, the reader
 * must take the fields in the order the writer puts them.
 */
#include "engine/render/vertex_shader.h"

#include <cstdio>
#include <fstream>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord VertexShader::TYPE("QsgVertexShader", &Shader::TYPE);

VertexShader::VertexShader() = default;

VertexShader::VertexShader(ShaderConstants* constants, int vertex, int normal, int color,
                           const int hints[TEXTURE_HINTS])
    : Shader(constants), vertex_hint(vertex), normal_hint(normal), color_hint(color) {
  // A null array sets the texture hints to -1, the mark for a register that is not read.
  for (int i = 0; i < TEXTURE_HINTS; ++i) texture_hints[i] = hints != nullptr ? hints[i] : -1;
}

int VertexShader::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &VertexShader::CreateFromStream, nullptr);
}

Object* VertexShader::CreateFromStream(Stream& stream) {
  return stream.LoadNew<VertexShader>();
}

RefPtr<VertexShader> VertexShader::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  RefPtr<VertexShader> shader(new VertexShader());
  // A form that breaks off partway gives null, and the RefPtr lets go of the half-filled shader on
  // return.
  if (!shader->Read(in)) return nullptr;
  return shader;
}

void VertexShader::Load(Stream& stream, StreamLink& link) {
  Shader::Load(stream, link);
  stream.Read(vertex_hint);
  stream.Read(normal_hint);
  stream.Read(color_hint);
  for (int32_t& hint : texture_hints) stream.Read(hint);
}

void VertexShader::Save(Stream& stream) const {
  Shader::Save(stream);
  stream.Write(vertex_hint);
  stream.Write(normal_hint);
  stream.Write(color_hint);
  for (int32_t hint : texture_hints) stream.Write(hint);
}

StringTree* VertexShader::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("vertex register hint =", vertex_hint));
  tree->AddString(FormatInt("normal register hint =", normal_hint));
  tree->AddString(FormatInt("color register hint =", color_hint));
  // Room to spare: eight 32-bit values of at most 11 characters, seven commas and the end mark
  // come to 88 + 7 + 1 = 96.
  char hints[160];
  std::snprintf(hints, sizeof hints, "%d,%d,%d,%d,%d,%d,%d,%d", texture_hints[0], texture_hints[1], texture_hints[2],
                texture_hints[3], texture_hints[4], texture_hints[5], texture_hints[6], texture_hints[7]);
  tree->AddString(std::string("texcoord register hint = ") + hints);
  tree->AddChild(Shader::BuildStringTree(true));
  return tree;
}

void VertexShader::Write(std::ostream& out) const {
  shader_file::WriteInt(out, vertex_hint);
  shader_file::WriteInt(out, normal_hint);
  shader_file::WriteInt(out, color_hint);
  for (int32_t hint : texture_hints) shader_file::WriteInt(out, hint);
  Shader::Write(out);
}

bool VertexShader::Read(std::istream& in) {
  // Hints go straight into the fields, so after a failure those read so far keep their new values.
  if (!shader_file::ReadInt(in, vertex_hint) || !shader_file::ReadInt(in, normal_hint) ||
      !shader_file::ReadInt(in, color_hint)) {
    return false;
  }
  for (int32_t& hint : texture_hints) {
    if (!shader_file::ReadInt(in, hint)) return false;
  }
  return Shader::Read(in);
}
