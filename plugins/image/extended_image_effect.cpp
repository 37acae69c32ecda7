/*
 * Draws a picture, or a plain coloured quad when there is none, as a stack of blur passes with an
 * optional border behind them. render first lets build_quads evaluate the groups and store one
 * quad per drawn pass, together with the bounding box, the transform and the texture choices, in
 * members; draw then sends these to OpenGL in batches. hit_test, get_bbox and get_transform read
 * the same members, so they describe the last build and not a time of their own. The parameters
 * live in five groups, which an instance with an original borrows and does not release.
 */
#include "plugins/image/extended_image_effect.h"

#include <GL/glew.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/device/device_interface.h"
#include "core/device/device_list.h"
#include "core/device/viewport_interface.h"
#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/image_importable.h"
#include "core/document/layer.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/vector2_param.h"
#include "core/player/frame_clock.h"
#include "platform/random.h"
#include "plugins/image/gl_draw_pacer.h"
#include "plugins/image/image_attributes_group.h"
#include "plugins/image/image_blur_group.h"
#include "plugins/image/image_border_group.h"
#include "plugins/image/image_map_importable.h"
#include "plugins/image/image_render_group.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Without a picture the quad is 50 x 50 units, centred on the origin and filled with the fill
// colour.
constexpr float kNoPictureHalfSize = 25.0f;

// Directions in which the border pushes each corner outward.
const Vector2C kBorderDirections[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
// Same corner order as the base rectangle in build_quads: bottom left, bottom right, top right,
// top left. Changing one order without the other twists or mirrors the picture.
const Vector2C kTextureCorners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

Vector2C vector2_of(ParamListGroupC* group, int id, int32_t time) {
  Vector2C v;
  if (const auto* p = dynamic_cast<const Vector2ParamC*>(group->find_param(id))) p->get_value(time, v);
  return v;
}

float float_of(ParamListGroupC* group, int id, int32_t time) {
  float v = 0.0f;
  if (const auto* p = dynamic_cast<const FloatParamC*>(group->find_param(id))) p->get_value(time, &v);
  return v;
}

// A missing parameter, or one of another type under that id, gives the fallback, so callers pick a
// value that is harmless to draw with.
int32_t int_of(ParamListGroupC* group, int id, int32_t time, int32_t fallback) {
  int32_t v = fallback;
  if (const auto* p = dynamic_cast<const IntParamC*>(group->find_param(id))) p->get_value(time, &v);
  return v;
}

// A box with a finite, positive extent on both axes: anything else is not drawn.
bool is_drawable(const BBox2C& box) {
  // The finite test is needed besides the comparison, since an infinite maximum would pass as
  // larger than the minimum. A box that no point has widened still has its minimum at FLT_MAX and
  // its maximum at -FLT_MAX, and fails the comparison.
  return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.max.x) && std::isfinite(box.max.y) &&
         box.max.x > box.min.x && box.max.y > box.min.y;
}

// The starting values leave the picture unmoved: scale is 1 on both axes and everything else is 0.
// Rotation is in degrees and is converted to radians where the matrix is built.
ParamListGroupC* create_transform_group(EffectC* owner) {
  ParamListGroupC* group = ParamListGroupC::create(owner, "Transform", 0);
  const Vector2C zero(0.0f, 0.0f);
  auto vector2 = [&](const char* name, const Vector2C& value, int id, uint32_t style, float increment) {
    group->add_param(
        Vector2ParamC::create(group, name, value, id, static_cast<int32_t>(style), true, zero, zero, increment));
  };
  using Effect = ExtendedImageEffectC;
  vector2("Position", zero, Effect::POSITION, ParamC::STYLE_POSITION, 0.1f);
  vector2("Pivot", zero, Effect::PIVOT, ParamC::STYLE_PIVOT, 0.1f);
  group->add_param(
      FloatParamC::create(group, "Rotation", 0.0f, Effect::ROTATION, ParamC::STYLE_ANGLE, true, 0.0f, 0.0f, 1.0f));
  vector2("Scale", Vector2C(1.0f, 1.0f), Effect::SCALE, ParamC::STYLE_SCALE, 0.01f);
  vector2("UL Shift", zero, Effect::UL_SHIFT, ParamC::STYLE_NUMBER, 1.0f);
  vector2("UR Shift", zero, Effect::UR_SHIFT, ParamC::STYLE_NUMBER, 1.0f);
  vector2("BR Shift", zero, Effect::BR_SHIFT, ParamC::STYLE_NUMBER, 1.0f);
  vector2("BL Shift", zero, Effect::BL_SHIFT, ParamC::STYLE_NUMBER, 1.0f);
  return group;
}

}  // namespace

ExtendedImageEffectC::ExtendedImageEffectC()
    : m_transform_group(create_transform_group(this)),
      m_attributes_group(ImageAttributesGroupC::create_for(this)),
      m_render_group(new ImageRenderGroupC(this)),
      m_border_group(new ImageBorderGroupC(this)),
      m_blur_group(new ImageBlurGroupC(this)) {}

ExtendedImageEffectC::~ExtendedImageEffectC() {
  release_groups();
}

// An instance with an original shares that original's groups, so releasing them here would take
// them away from their owner. The owner clears its pointers after the release; has_groups is then
// false, and building and drawing stop early.
void ExtendedImageEffectC::release_groups() {
  if (get_original() != nullptr) return;
  release_object(m_transform_group);
  release_object(m_attributes_group);
  release_object(m_render_group);
  release_object(m_border_group);
  release_object(m_blur_group);
  m_transform_group = nullptr;
  m_attributes_group = nullptr;
  m_render_group = nullptr;
  m_border_group = nullptr;
  m_blur_group = nullptr;
}

ExtendedImageEffectC* ExtendedImageEffectC::create() {
  return new ExtendedImageEffectC();
}

EditableC* ExtendedImageEffectC::create_linked(EditableC* source) {
  return new ExtendedImageEffectC(source);
}

// Copies values group by group into this effect's own groups, so the two stay independent
// afterwards; restore takes over the pointers instead. A source of another type passes on only
// what the base class copies.
void ExtendedImageEffectC::copy(const EditableC* source) {
  EffectC::copy(source);
  const auto* other = dynamic_cast<const ExtendedImageEffectC*>(source);
  if (other == nullptr) return;
  ParamGroupC* mine[5] = {m_transform_group, m_attributes_group, m_render_group, m_border_group, m_blur_group};
  const ParamGroupC* theirs[5] = {other->m_transform_group, other->m_attributes_group, other->m_render_group,
                                  other->m_border_group, other->m_blur_group};
  for (int i = 0; i < 5; ++i) {
    if (mine[i] != nullptr && theirs[i] != nullptr) mine[i]->copy(theirs[i]);
  }
}

// Afterwards both effects point to the same groups, and an edit through one shows in the other.
void ExtendedImageEffectC::restore(EditableC* source) {
  EffectC::restore(source);
  const auto* other = dynamic_cast<const ExtendedImageEffectC*>(source);
  if (other == nullptr) return;
  m_transform_group = other->m_transform_group;
  m_attributes_group = other->m_attributes_group;
  m_render_group = other->m_render_group;
  m_border_group = other->m_border_group;
  m_blur_group = other->m_blur_group;
}

// Writes the base class and then each group in a chunk of its own. The first failing call stops
// the writing and its result is returned, which leaves the chunk in progress without its end.
int ExtendedImageEffectC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_BASE, CHUNK_VERSION);
  if (r == CHUNK_WRITE_OK) r = EffectC::save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  const std::pair<std::uint32_t, ParamGroupC*> groups[5] = {{CHUNK_TRANSFORM, m_transform_group},
                                                            {CHUNK_ATTRIBUTES, m_attributes_group},
                                                            {CHUNK_RENDER, m_render_group},
                                                            {CHUNK_BORDER, m_border_group},
                                                            {CHUNK_BLUR, m_blur_group}};
  for (const auto& [id, group] : groups) {
    if (r != CHUNK_WRITE_OK || group == nullptr) break;
    r = writer->begin_chunk(id, CHUNK_VERSION);
    if (r == CHUNK_WRITE_OK) r = group->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

// Chunks are matched by id, so their order in the file does not matter. Those with an unknown id
// or another version answer CHUNK_OK without being read, and the parameters they would have set
// keep their values.
int ExtendedImageEffectC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (version != CHUNK_VERSION) return CHUNK_OK;
    switch (id) {
      case CHUNK_BASE:
        return EffectC::load(reader);
      case CHUNK_TRANSFORM:
        return m_transform_group ? m_transform_group->load(reader) : CHUNK_OK;
      case CHUNK_ATTRIBUTES:
        return m_attributes_group ? m_attributes_group->load(reader) : CHUNK_OK;
      case CHUNK_RENDER:
        return m_render_group ? m_render_group->load(reader) : CHUNK_OK;
      case CHUNK_BORDER:
        return m_border_group ? m_border_group->load(reader) : CHUNK_OK;
      case CHUNK_BLUR:
        return m_blur_group ? m_blur_group->load(reader) : CHUNK_OK;
      default:
        return CHUNK_OK;
    }
  });
}

int ExtendedImageEffectC::get_param_group_count() {
  return 5;
}

ParamGroupC* ExtendedImageEffectC::get_param_group(int i) {
  switch (i) {
    case 0:
      return m_transform_group;
    case 1:
      return m_attributes_group;
    case 2:
      return m_render_group;
    case 3:
      return m_border_group;
    case 4:
      return m_blur_group;
    default:
      return nullptr;
  }
}

ClassIdC ExtendedImageEffectC::get_class_id() const {
  return CLASS_EXTENDED_IMAGE_EFFECT;
}

const char* ExtendedImageEffectC::get_class_name() const {
  return EXTENDED_IMAGE_NAME;
}

void ExtendedImageEffectC::accept_file(std::int32_t time, FileHandleC* file) {
  if (m_attributes_group == nullptr) return;
  auto* source = dynamic_cast<FileParamC*>(m_attributes_group->find_param(ImageAttributesGroupC::IMAGE_SOURCE));
  if (source == nullptr) return;
  UndoC* undo = get_undo();
  if (undo != nullptr) {
    // start_edit puts the effect's undo in place and answers the one it replaces, which has to be
    // put back once the value is set, or later edits would go on using this one.
    UndoC* previous = source->start_edit(undo);
    source->set_value(time, file);
    source->set_undo(previous);
  } else {
    source->set_value(time, file);
  }
}

ParamC* ExtendedImageEffectC::get_standard_param(int kind) {
  if (m_transform_group == nullptr) return nullptr;
  switch (kind) {
    case STANDARD_POSITION:
      return m_transform_group->find_param(POSITION);
    case STANDARD_ROTATION:
      return m_transform_group->find_param(ROTATION);
    case STANDARD_SCALE:
      return m_transform_group->find_param(SCALE);
    case STANDARD_PIVOT:
      return m_transform_group->find_param(PIVOT);
    default:
      return nullptr;
  }
}

// Counts how many edges of the first stored quad lie to the right of the point; an odd count means
// inside. Points 4 to 7 are the outer corners, so the border counts as part of the picture. For a
// square from (0,0) to (10,10) and the point (5,5), only the edge at x = 10 is to the right, so
// the answer is true.
bool ExtendedImageEffectC::hit_test(const Vector2C& point) {
  if (m_quads.empty()) return false;
  const Vector2C* p = m_quads.front().points;
  static const int kEdges[4][2] = {{4, 7}, {5, 4}, {6, 5}, {7, 6}};
  bool inside = false;
  for (const auto& edge : kEdges) {
    const Vector2C& a = p[edge[0]];
    const Vector2C& b = p[edge[1]];
    const float low = a.y < b.y ? a.y : b.y;
    const float high = a.y < b.y ? b.y : a.y;
    // The half-open range counts a corner shared by two edges once when the outline passes through
    // its height. It also skips horizontal edges, for which low equals high, so the division below
    // never has a zero divisor.
    if (low <= point.y && point.y < high) {
      const float x = b.x + (a.x - b.x) * (point.y - b.y) / (a.y - b.y);
      if (x > point.x) inside = !inside;
    }
  }
  return inside;
}

void ExtendedImageEffectC::initialize(int, DeviceListC*, TimeBaseC*) {}

BBox2C ExtendedImageEffectC::get_bbox() {
  return m_bbox;
}

const Matrix2C* ExtendedImageEffectC::get_transform() {
  return &m_transform;
}

bool ExtendedImageEffectC::has_groups() const {
  return m_transform_group != nullptr && m_attributes_group != nullptr && m_render_group != nullptr &&
         m_border_group != nullptr && m_blur_group != nullptr;
}

// Works out everything draw needs for time t and answers the picture to bind, or null for a plain
// quad. When a group is missing, the quads are emptied but the box and transform keep their former
// values.
ImageImportableC* ExtendedImageEffectC::build_quads(std::int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  m_quads.clear();
  if (!has_groups()) return nullptr;
  // The evaluated states are read further down and again in draw, so this has to come before both.
  m_render_group->eval(t);
  m_border_group->eval(t);
  m_blur_group->eval(t);

  float hw = kNoPictureHalfSize;
  float hh = kNoPictureHalfSize;
  ImageImportableC* picture = nullptr;
  if (const auto* source =
          dynamic_cast<const FileParamC*>(m_attributes_group->find_param(ImageAttributesGroupC::IMAGE_SOURCE))) {
    FileHandleC* file = nullptr;
    std::int32_t file_time = 0;
    source->get_value(t, &file, &file_time);
    // Only an image importable is a picture; anything else linked here is not used.
    picture = file != nullptr ? dynamic_cast<ImageImportableC*>(file->get_importable()) : nullptr;
    if (picture != nullptr) {
      // The size is asked only after the evaluation, because the quad has to fit the picture as it
      // is at file_time.
      picture->evaluate_at(file_time, devices, time_base);
      const float width = picture->get_width();
      const float height = picture->get_height();
      // A picture without a size (one that failed to load) counts as none.
      if (std::isfinite(width) && std::isfinite(height) && width > 0.0f && height > 0.0f) {
        hw = width * 0.5f;
        hh = height * 0.5f;
      } else {
        picture = nullptr;
      }
    }
  }
  // Centred on the origin, so rotation and scale act about the middle while the pivot is 0. A 200
  // x 100 picture gives corners from (-100,-50) to (100,50).
  const Vector2C base[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};

  ColorC fill(1.0f, 1.0f, 1.0f, 1.0f);
  if (const auto* p =
          dynamic_cast<const ColorParamC*>(m_attributes_group->find_param(ImageAttributesGroupC::FILL_COLOR))) {
    p->get_value(t, fill);
  }
  m_selection = int_of(m_attributes_group, ImageAttributesGroupC::SELECTION, t, -1);
  m_filter_mode = int_of(m_attributes_group, ImageAttributesGroupC::FILTER_MODE, t, 1);

  // Seeding with the time makes random blur steps repeat whenever the same time is drawn, so a
  // still frame does not flicker. It comes after the picture's evaluation, so random numbers drawn
  // there cannot shift the sequence.
  platform::random_seed(static_cast<unsigned int>(t));
  const std::int32_t passes = m_blur_group->get_pass_count();
  BBox2C box(Vector2C(FLT_MAX, FLT_MAX), Vector2C(-FLT_MAX, -FLT_MAX));
  const BorderStateC& border = m_border_group->get_state();
  // Runs from the highest pass down to 0, so pass 0 is stored last and drawn over the others. The
  // order also decides which random numbers a pass receives.
  for (std::int32_t p = passes - 1; p >= 0; --p) {
    Matrix2C pass_matrix;
    // Each pass starts from the unchanged fill colour and time, since get_pass may alter both.
    // Only the transform is read at pass_time: a pass looking back 320 ticks from 1000 uses the
    // transform at 680, but the picture and border of 1000.
    ColorC colour = fill;
    std::int32_t pass_time = t;
    if (!m_blur_group->get_pass(p, &pass_matrix, &colour, &pass_time)) continue;
    const Vector2C position = vector2_of(m_transform_group, POSITION, pass_time);
    const Vector2C pivot = vector2_of(m_transform_group, PIVOT, pass_time);
    const float rotation = float_of(m_transform_group, ROTATION, pass_time);
    const Vector2C scale = vector2_of(m_transform_group, SCALE, pass_time);
    const Vector2C shift[4] = {
        vector2_of(m_transform_group, BL_SHIFT, pass_time), vector2_of(m_transform_group, BR_SHIFT, pass_time),
        vector2_of(m_transform_group, UR_SHIFT, pass_time), vector2_of(m_transform_group, UL_SHIFT, pass_time)};
    Matrix2C to_pivot, rotate, scaled, to_position;
    to_pivot.set_trans(pivot);
    rotate.set_rot(rotation * kDegreesToRadians);
    scaled.set_scale(scale);
    to_position.set_trans(position);
    // Points are multiplied from the left, so the leftmost matrix acts first: offset by the pivot,
    // rotate, scale, then move to the position. The member keeps the value of the last pass that
    // was drawn and leaves out the blur's own matrix.
    m_transform = to_pivot * rotate * scaled * to_position;
    // The blur matrix acts before the effect's transform, so blur moves are themselves rotated and
    // scaled with the picture.
    const Matrix2C combined = pass_matrix * m_transform;

    ImageQuadC quad;
    const float size = static_cast<float>(border.size);
    for (int i = 0; i < 4; ++i) {
      // Shifts are added before the matrix and are therefore in picture units: at a scale of 2, a
      // shift of 5 moves the corner by 10.
      quad.points[i] = (base[i] + shift[i]) * combined;
      if (border.on) {
        // Pushes the corner outward on both axes, so a size of 5 takes (-100,-50) to (-105,-55).
        // The corner's own shift is included too, which keeps the border around a distorted
        // picture.
        const Vector2C push = kBorderDirections[i] * size;
        quad.points[4 + i] = (base[i] + border.shift[i] + shift[i] + push) * combined;
      } else {
        // With the border off the outer corners equal the inner ones, so hit_test and the box need
        // no separate case.
        quad.points[4 + i] = quad.points[i];
      }
    }
    for (const Vector2C& point : quad.points) {
      // fmin and fmax pass over a NaN operand, so one undefined coordinate does not spoil the box.
      box.min.x = std::fmin(box.min.x, point.x);
      box.min.y = std::fmin(box.min.y, point.y);
      box.max.x = std::fmax(box.max.x, point.x);
      box.max.y = std::fmax(box.max.y, point.y);
    }
    quad.colour = colour;
    m_quads.push_back(quad);
  }
  m_bbox = box;
  return picture;
}

void ExtendedImageEffectC::render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  ImageImportableC* picture = build_quads(time, devices, time_base);
  // A picture of a composition may have run the frame out of time: then this effect is left out.
  if (FrameClockC::player().was_found_over()) return;
  draw(time, picture, devices);
}

// Sends all quads through the given function, which runs between glBegin and glEnd and may
// therefore issue only vertex data such as colours, texture coordinates and positions. The clock
// is asked before glBegin, so running out of time drops whole batches and never leaves a glBegin
// open.
void ExtendedImageEffectC::draw_batches(const std::function<void(const ImageQuadC&)>& vertices) {
  const LayerC* layer = get_layer();
  const char* layer_name = layer != nullptr ? layer->get_name() : "";
  FrameClockC& clock = FrameClockC::player();
  GlDrawPacerC pacer;
  for (std::size_t first = 0; first < m_quads.size(); first += QUADS_PER_BATCH) {
    if (first > 0) pacer.between_batches();
    if (clock.is_over("Layer", layer_name)) return;
    const std::size_t end = std::min(m_quads.size(), first + QUADS_PER_BATCH);
    glBegin(GL_QUADS);
    for (std::size_t q = first; q < end; ++q) vertices(m_quads[q]);
    glEnd();
  }
}

// Uses the quads, box, selection and filter mode of the last build_quads call, so the two must run
// in that order for the same time.
void ExtendedImageEffectC::draw(std::int32_t t, ImageImportableC* picture, DeviceListC* devices) {
  if (devices == nullptr || !has_groups()) return;
  DeviceInterfaceC* device = devices->find_by_class(CLASS_OPENGL_DEVICEDRIVER);
  if (device == nullptr) return;
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  if (viewport == nullptr) return;

  // Without a quad, or with a box of no area, there is no projection to set and
  // nothing to draw; the buffers are still cleared and the states still set, as
  // every frame, and the effects drawn after this one find them so.
  const bool drawable = !m_quads.empty() && is_drawable(m_bbox);
  // The projection is fitted to the box of all passes, outer corners included.
  if (drawable) viewport->set_ortho(m_bbox, m_bbox.min.x, m_bbox.max.x, m_bbox.max.y, m_bbox.min.y, -1.0f, 1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  const BorderStateC& border = m_border_group->get_state();
  if (border.on) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    if (drawable) {
      glColor4f(border.colour.r, border.colour.g, border.colour.b, border.colour.a);
      // Each border is a full quad over the outer corners, not a frame; the picture quads drawn
      // later cover its middle. All passes use the border's one colour, without the alpha of their
      // pass.
      draw_batches([](const ImageQuadC& quad) {
        for (int k = 4; k < 8; ++k) glVertex2f(quad.points[k].x, quad.points[k].y);
      });
    }
  }

  m_render_group->clear_buffers();
  m_render_group->apply_states();

  if (picture != nullptr) {
    glEnable(GL_TEXTURE_2D);
    picture->bind_texture(device, m_filter_mode != 0 ? 0x30u : 0x50u);
  } else {
    glDisable(GL_TEXTURE_2D);
  }

  Vector2C texture[4] = {kTextureCorners[0], kTextureCorners[1], kTextureCorners[2], kTextureCorners[3]};
  // A selection of -1 shows the whole picture. The same happens when there is no image map or the
  // selection is outside its areas, because the full texture corners set above then stay in place.
  if (picture != nullptr && m_selection != -1) {
    const auto* maps =
        dynamic_cast<const FileParamC*>(m_attributes_group->find_param(ImageAttributesGroupC::IMAGE_MAPS));
    FileHandleC* file = maps != nullptr ? maps->get_file(t) : nullptr;
    // Only an image-map importable is used, and only for an area it has.
    auto* map = file != nullptr ? dynamic_cast<ImageMapImportableC*>(file->get_importable()) : nullptr;
    const float width = picture->get_width();
    const float height = picture->get_height();
    if (map != nullptr && m_selection >= 0 && m_selection < map->get_map_count() && width > 0.0f && height > 0.0f) {
      std::uint16_t corners[8] = {};
      map->get_map_rect(static_cast<std::uint16_t>(m_selection), corners);
      // Map corners are in pixels and texture coordinates run from 0 to 1: x = 64 in a picture 256
      // wide becomes 0.25.
      for (int k = 0; k < 4; ++k) texture[k] = Vector2C(corners[2 * k] / width, corners[2 * k + 1] / height);
    }
  }

  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  if (drawable) {
    draw_batches([&texture](const ImageQuadC& quad) {
      // The colour is set per quad because each pass has its own alpha.
      glColor4f(quad.colour.r, quad.colour.g, quad.colour.b, quad.colour.a);
      for (int k = 0; k < 4; ++k) {
        glTexCoord2f(texture[k].x, texture[k].y);
        glVertex2f(quad.points[k].x, quad.points[k].y);
      }
    });
  }
  glDisable(GL_TEXTURE_2D);
}
