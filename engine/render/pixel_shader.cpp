/*
 * Creates fragment programs from streams, through a factory registered under their type, or from
 * files of their own.
 */
#include "engine/render/pixel_shader.h"

#include <fstream>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord PixelShader::TYPE("QsgPixelShader", &Shader::TYPE);

int PixelShader::RegisterStreamFactory() {
  // The leading :: is needed: the bare name would find this member, which takes no arguments.
  return ::RegisterStreamFactory(TYPE, &PixelShader::CreateFromStream, nullptr);
}

Object* PixelShader::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PixelShader>();
}

RefPtr<PixelShader> PixelShader::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Owned before Read runs, so the early return on a malformed file releases the partly read
  // shader.
  RefPtr<PixelShader> shader(new PixelShader());
  if (!shader->Read(in)) return nullptr;
  return shader;
}

StringTree* PixelShader::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Shader::BuildStringTree(true));
  return tree;
}
