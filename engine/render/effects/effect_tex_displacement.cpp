/*
 * Turns the owner's picture into a field of boxes drawn with immediate-mode OpenGL. Draw finds a
 * usable four-byte image on texture slot 0 and hands it, or null, to DrawGrid. DrawGrid walks the
 * cells twice through ForEachBox: first to add up the pixels the faces may cover, then, once the
 * frame budget has accepted both vertices and pixels, to issue the quads. Both passes get their
 * faces from BoxFaces, so what is paid for matches what is drawn.
 */
#include "engine/render/effects/effect_tex_displacement.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/foundation/image.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/render/effects/effect_centres.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"

namespace {

// Maps a byte to 0..1. In single precision 255 times this rounds to exactly 1.0, which the exact
// colour key comparison depends on.
constexpr float kByteToUnit = 0.00392156886f;

}  // namespace

const TypeRecord EffectTexDisplacement::TYPE("QsgEffectTexDisplacement", &EffectState::TYPE);

EffectTexDisplacement::EffectTexDisplacement() {
  // The ids need to differ only within this class; the texture transformer effect numbers its own
  // fields from 10240 too.
  InsertUserData(10240, &size_x);
  InsertUserData(10241, &size_y);
  InsertUserData(10242, &columns);
  InsertUserData(10243, &rows);
  InsertUserData(10244, &height_offset);
  InsertUserData(10245, &height_scale);
  InsertUserData(10246, &colour_scale);
  InsertUserData(10247, &colour_key);
  InsertUserData(10248, &key_colour);
  InsertUserData(10249, &side_mode);
}

int EffectTexDisplacement::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectTexDisplacement::CreateFromStream, &EffectTexDisplacement::CreateDefault);
}

Object* EffectTexDisplacement::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectTexDisplacement>();
}

Object* EffectTexDisplacement::CreateDefault() {
  return new EffectTexDisplacement();
}

void EffectTexDisplacement::Load(Stream& stream, StreamLink& link) {
  // The base class part comes first, then the fields in exactly the order Save writes them. The
  // stream carries no field names here, so a change to one sequence must be made in the other.
  EffectState::Load(stream, link);
  stream.Read(size_x);
  stream.Read(size_y);
  stream.Read(columns);
  stream.Read(rows);
  stream.Read(height_offset);
  stream.Read(height_scale);
  stream.Read(colour_scale);
  stream.Read(colour_key);
  stream.Read(key_colour);
  stream.Read(side_mode);
}

void EffectTexDisplacement::Save(Stream& stream) const {
  EffectState::Save(stream);
  stream.Write(size_x);
  stream.Write(size_y);
  stream.Write(columns);
  stream.Write(rows);
  stream.Write(height_offset);
  stream.Write(height_scale);
  stream.Write(colour_scale);
  stream.Write(colour_key);
  stream.Write(key_colour);
  stream.Write(side_mode);
}

StringTree* EffectTexDisplacement::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectTexDisplacement::GetMemorySize() const {
  const char* name = GetName();
  // A name counts with its terminating zero, so "abc" adds 4 bytes and a null name adds none.
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectTexDisplacement::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

bool EffectTexDisplacement::Draw() {
  if (columns < 1 || rows < 1) return false;
  Spatial* owner = GetOwner();
  // An owner without a mesh counts as a successful draw of nothing, unlike an empty grid, which
  // returns false. The owner is dereferenced only after this test.
  if (EffectCentres::OwnerMesh(owner) == nullptr) return true;
  Picture picture;
  bool has_picture = false;
  RefPtr<RenderState> state = owner->GetRenderState(RS_TEXTURE);
  auto* textures = state ? state->CastTo<TextureState>() : nullptr;
  Texture* texture = textures != nullptr ? textures->GetTexture(0) : nullptr;
  Image* image = texture != nullptr ? texture->GetImage() : nullptr;
  // ForEachBox steps through the pixels four bytes at a time, so an image of another pixel size is
  // left out and the grid falls back to grey.
  if (image != nullptr && image->GetHostBytesPerPixel() == 4) {
    // Each look-up asks the host again, so every answer is checked.
    picture.pixels = image->GetHostPixels();
    picture.width = image->GetHostWidth();
    picture.height = image->GetHostHeight();
    has_picture = picture.pixels != nullptr && picture.width > 0 && picture.height > 0;
  }
  return DrawGrid(has_picture ? &picture : nullptr);
}

bool EffectTexDisplacement::DrawGrid(const Picture* picture) const {
  // The product is formed in 64 bits because two large 32-bit counts could overflow before the
  // limit is compared. DrawGrid is public, so it repeats Draw's test for an empty grid.
  if (columns < 1 || rows < 1 || int64_t(columns) * rows > MAX_CELLS) return false;
  // A cell draws at most five quads; the frame pays for them, and then for
  // the pixels they may cover, before any is drawn.
  const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  SceneBudget& budget = *SceneBudget::Current();
  // Charged for the worst case, even if keyed or one-sided cells end up drawing less: a 64 by 64
  // grid costs 4096 * 20 = 81920 vertices.
  if (!budget.TakeFrameWork(cells * VERTICES_PER_CELL)) return false;
  GlApi& gl = RenderRegistry::Gl();
  const ScreenFill fill(gl);
  double pixels = 0.0;
  // Measuring pass: nothing is sent to OpenGL, so a refusal below leaves no partial grid and no
  // changed state.
  ForEachBox(picture, [this, &fill, &pixels](const ColorRGB&, float x, float y, float w, float d, float h) {
    Face faces[5];
    const int count = BoxFaces(x, y, w, d, h, faces);
    for (int f = 0; f < count; ++f) {
      const Vector3* c = faces[f].corners;
      pixels += fill.QuadPixels(c[0], c[1], c[2], c[3]);
    }
  });
  if (!budget.TakeFrameWork(fill.WorkOfDraw(pixels))) return false;
  gl.Disable(GL_TEXTURE_2D);
  gl.Enable(GL_COLOR_MATERIAL);
  // Lets the colour given with each box act as its ambient and diffuse material, so the boxes keep
  // their texel colours under lighting.
  gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  {
    // The scope has to close before the Disable below, since OpenGL rejects state changes between
    // glBegin and glEnd.
    const GlBeginScope quads(GL_QUADS);
    ForEachBox(picture, [this](const ColorRGB& colour, float x, float y, float w, float d, float h) {
      DrawBox(colour, x, y, w, d, h);
    });
  }
  gl.Disable(GL_COLOR_MATERIAL);
  return true;
}

void EffectTexDisplacement::ForEachBox(const Picture* picture, const BoxVisit& visit) const {
  const float cw = size_x / static_cast<float>(columns);
  const float ch = size_y / static_cast<float>(rows);
  // Texels per cell. A picture 256 wide over 64 columns steps by 4, so column 63 reads texel 252;
  // one 16 wide steps by 0.25, so four neighbouring columns share a texel.
  const float step_x = picture != nullptr ? static_cast<float>(picture->width) / static_cast<float>(columns) : 0.0f;
  const float step_y = picture != nullptr ? static_cast<float>(picture->height) / static_cast<float>(rows) : 0.0f;
  // Stands in for every texel without a picture. Its alpha of 128 gives about 0.502 of
  // height_scale, and the colour key is tested against it as well.
  static const uint8_t kGrey[4] = {128, 128, 128, 128};
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const uint8_t* texel = kGrey;
      if (picture != nullptr) {
        // The clamp keeps rounding in the float product from reaching one past the last texel.
        const int px = std::min(static_cast<int>(static_cast<float>(j) * step_x), picture->width - 1);
        const int py = std::min(static_cast<int>(static_cast<float>(i) * step_y), picture->height - 1);
        texel = picture->pixels + 4 * (static_cast<size_t>(py) * static_cast<size_t>(picture->width) + px);
      }
      // With a scale of 10 and no offset, alpha 128 gives about 5.02; an offset of -10 turns that
      // into about -4.98, a box hanging below the plane.
      const float h = static_cast<float>(texel[3]) * kByteToUnit * height_scale + height_offset;
      // Compares the texel before colour_scale is applied, and exactly: the default key of 1, 0, 1
      // matches only bytes 255, 0, 255. A match leaves a hole in the grid.
      if (colour_key != 0 && static_cast<float>(texel[0]) * kByteToUnit == key_colour.r &&
          static_cast<float>(texel[1]) * kByteToUnit == key_colour.g &&
          static_cast<float>(texel[2]) * kByteToUnit == key_colour.b) {
        continue;
      }
      const ColorRGB colour(static_cast<float>(texel[0]) * colour_scale.r * kByteToUnit,
                            static_cast<float>(texel[1]) * colour_scale.g * kByteToUnit,
                            static_cast<float>(texel[2]) * colour_scale.b * kByteToUnit);
      // Integer halves centre the grid for even counts: 64 columns of width 1 run from -32 to 32.
      // With 5 columns the cells start at -2 and end at 3, so odd counts sit half a cell off
      // centre.
      visit(colour, static_cast<float>(j - columns / 2) * cw, static_cast<float>(i - rows / 2) * ch, cw, ch, h);
    }
  }
}

int EffectTexDisplacement::BoxFaces(float x, float y, float w, float d, float h, Face (&faces)[5]) const {
  const auto face = [](Face& out, const Vector3& normal, const float(&v)[4][3]) {
    out.normal = normal;
    for (int k = 0; k < 4; ++k) out.corners[k] = Vector3(v[k][0], v[k][1], v[k][2]);
  };
  // Corners run counter-clockwise seen from outside the box, for positive cell sizes. The side at
  // height zero is left open. Mode 2 drops raised boxes.
  if (h > 0.0f) {
    if (side_mode == 2) return 0;
    const float top[4][3] = {{x, y, h}, {x + w, y, h}, {x + w, y + d, h}, {x, y + d, h}};
    const float south[4][3] = {{x, y, h}, {x, y, 0}, {x + w, y, 0}, {x + w, y, h}};
    const float north[4][3] = {{x + w, y + d, h}, {x + w, y + d, 0}, {x, y + d, 0}, {x, y + d, h}};
    const float west[4][3] = {{x, y + d, h}, {x, y + d, 0}, {x, y, 0}, {x, y, h}};
    const float east[4][3] = {{x + w, y, h}, {x + w, y, 0}, {x + w, y + d, 0}, {x + w, y + d, h}};
    face(faces[0], Vector3(0, 0, 1), top);
    face(faces[1], Vector3(0, -1, 0), south);
    face(faces[2], Vector3(0, 1, 0), north);
    face(faces[3], Vector3(-1, 0, 0), west);
    face(faces[4], Vector3(1, 0, 0), east);
    return 5;
  }
  // With h below zero the upper edge of each side is at zero, so the corner order differs from the
  // raised case to keep the faces turned outward. Mode 1 drops these boxes.
  if (h < 0.0f) {
    if (side_mode == 1) return 0;
    const float bottom[4][3] = {{x, y, h}, {x, y + d, h}, {x + w, y + d, h}, {x + w, y, h}};
    const float south[4][3] = {{x, y, h}, {x + w, y, h}, {x + w, y, 0}, {x, y, 0}};
    const float north[4][3] = {{x + w, y + d, h}, {x, y + d, h}, {x, y + d, 0}, {x + w, y + d, 0}};
    const float west[4][3] = {{x, y + d, h}, {x, y, h}, {x, y, 0}, {x, y + d, 0}};
    const float east[4][3] = {{x + w, y, h}, {x + w, y + d, h}, {x + w, y + d, 0}, {x + w, y, 0}};
    face(faces[0], Vector3(0, 0, -1), bottom);
    face(faces[1], Vector3(0, -1, 0), south);
    face(faces[2], Vector3(0, 1, 0), north);
    face(faces[3], Vector3(-1, 0, 0), west);
    face(faces[4], Vector3(1, 0, 0), east);
    return 5;
  }
  // A flat cell becomes two coincident quads facing opposite ways, visible from above and below
  // whatever side_mode is.
  const float up[4][3] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + d, 0}, {x, y + d, 0}};
  const float down[4][3] = {{x, y, 0}, {x, y + d, 0}, {x + w, y + d, 0}, {x + w, y, 0}};
  face(faces[0], Vector3(0, 0, 1), up);
  face(faces[1], Vector3(0, 0, -1), down);
  return 2;
}

void EffectTexDisplacement::DrawBox(const ColorRGB& c, float x, float y, float w, float d, float h) const {
  GlApi& gl = RenderRegistry::Gl();
  Face faces[5];
  // A count of zero, from a box side_mode drops, sends nothing at all.
  const int count = BoxFaces(x, y, w, d, h, faces);
  for (int f = 0; f < count; ++f) {
    const Face& face = faces[f];
    gl.Normal3f(face.normal.x, face.normal.y, face.normal.z);
    // The box's colour once, with its first face.
    if (f == 0) gl.Color3f(c.r, c.g, c.b);
    for (const Vector3& v : face.corners) gl.Vertex3f(v.x, v.y, v.z);
  }
}
