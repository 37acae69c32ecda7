/*
 * Draws the owner's mesh with its texture coordinates moved by a matrix loaded on the chosen
 * texture units. Initialize finds how many units there are, and Draw calls it on first use if it
 * has not run. Draw then sets up each unit, issues the mesh once, and lets the matrix scopes close
 * before turning texturing back on where it was on. Unit settings count from 1, with 0 meaning no
 * restriction.
 */
#include "engine/render/effects/effect_tex_transformer.h"

#include <GL/glew.h>

#include <optional>

#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_centres.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/opengl_renderer.h"
#include "engine/render/render_registry.h"

const TypeRecord EffectTexTransformer::TYPE("QsgEffectTexTransformer", &EffectState::TYPE);

EffectTexTransformer::EffectTexTransformer() {
  InsertUserData(10240, &transform_order);
  InsertUserData(10241, &transformed_unit);
  InsertUserData(10242, &single_textured_unit);
  InsertUserData(10243, &translate_x);
  InsertUserData(10244, &translate_y);
  InsertUserData(10245, &translate_z);
  InsertUserData(10246, &rotate_x);
  InsertUserData(10247, &rotate_y);
  InsertUserData(10248, &rotate_z);
  InsertUserData(10249, &scale_x);
  InsertUserData(10250, &scale_y);
  InsertUserData(10251, &scale_z);
}

int EffectTexTransformer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectTexTransformer::CreateFromStream, &EffectTexTransformer::CreateDefault);
}

Object* EffectTexTransformer::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectTexTransformer>();
}

Object* EffectTexTransformer::CreateDefault() {
  return new EffectTexTransformer();
}

StringTree* EffectTexTransformer::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectTexTransformer::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

bool EffectTexTransformer::Initialize() {
  GlApi& gl = RenderRegistry::Gl();
  // At least one unit is recorded even without multitexturing, so zero can mean "not yet
  // initialised" in Draw.
  m_texture_units = 1;
  if (IsExtensionSupported("GL_ARB_multitexture") && gl.HasActiveTexture()) {
    int units = 1;
    gl.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // Kept within 1..MAX_UNITS because Draw indexes fixed arrays of that size with it.
    m_texture_units = units < 1 ? 1 : (units > MAX_UNITS ? MAX_UNITS : units);
  }
  return true;
}

void EffectTexTransformer::LoadTransform() const {
  GlApi& gl = RenderRegistry::Gl();
  // OpenGL multiplies each call on the right, so the last one made acts on the coordinates first.
  // With translate_x 1 and scale_x 2, coordinate 0.5 becomes 0.5 * 2 + 1 = 2 in order 0, but (0.5
  // + 1) * 2 = 3 in order 5.
  const auto t = [&] { gl.Translatef(translate_x, translate_y, translate_z); };
  const auto r = [&] {
    gl.Rotatef(rotate_x, 1, 0, 0);
    gl.Rotatef(rotate_y, 0, 1, 0);
    gl.Rotatef(rotate_z, 0, 0, 1);
  };
  const auto s = [&] { gl.Scalef(scale_x, scale_y, scale_z); };
  switch (transform_order) {
    case 0:
      t(), r(), s();
      break;
    case 1:
      r(), t(), s();
      break;
    case 2:
      t(), s(), r();
      break;
    case 3:
      r(), s(), t();
      break;
    case 4:
      s(), t(), r();
      break;
    case 5:
      s(), r(), t();
      break;
    // An unknown order leaves the identity that Draw has just loaded.
    default:
      break;
  }
}

bool EffectTexTransformer::Draw() {
  // Effects loaded from a document never run the export pass that initialises them.
  if (m_texture_units == 0) Initialize();
  GlApi& gl = RenderRegistry::Gl();
  const bool select = m_texture_units >= 2;
  bool was_enabled[MAX_UNITS] = {};
  {
    // Each transformed unit's texture matrix, popped when the draw is left.
    std::optional<GlMatrixScope> transformed[MAX_UNITS];
    for (int i = 0; i < m_texture_units; ++i) {
      if (select) gl.ActiveTexture(GL_TEXTURE0_ARB + static_cast<unsigned>(i));
      if (transformed_unit == 0 || transformed_unit == i + 1) {
        // The scope must be open before the matrix is loaded, so that the unit's previous matrix
        // can come back. Units left out keep an empty optional and their own matrix.
        transformed[i].emplace(GL_TEXTURE, select ? i : -1);
        gl.LoadIdentity();
        LoadTransform();
      }
      // Recorded before the line below may switch it off. With single_textured_unit 2 of four
      // units, units 1, 3 and 4 go dark and unit 2 stays as it was, on or off.
      was_enabled[i] = gl.IsEnabled(GL_TEXTURE_2D);
      if (single_textured_unit != 0 && single_textured_unit != i + 1) gl.Disable(GL_TEXTURE_2D);
    }
    TriMesh* mesh = EffectCentres::OwnerMesh(GetOwner());
    if (mesh != nullptr) EffectModel::DrawIndices(*mesh);
  }
  for (int i = 0; i < m_texture_units; ++i) {
    if (select) gl.ActiveTexture(GL_TEXTURE0_ARB + static_cast<unsigned>(i));
    // Only units that were on are switched on again, so one that was already off stays off.
    if (was_enabled[i]) gl.Enable(GL_TEXTURE_2D);
  }
  return true;
}
