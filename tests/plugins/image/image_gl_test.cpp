// The image plug-ins on a real OpenGL device under the virtual display: texture
// upload and binding, the render states, and the pictures the effect draws.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/device/device_list.h"
#include "core/document/file_handle.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_group.h"
#include "core/params/vector2_param.h"
#include "core/player/frame_clock.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "platform/debug_output.h"
#include "plugins/image/extended_image_effect.h"
#include "plugins/image/image_attributes_group.h"
#include "plugins/image/image_blur_group.h"
#include "plugins/image/image_border_group.h"
#include "plugins/image/image_render_group.h"
#include "tests/plugins/image/importer_fixtures.h"
#include "tests/support/fake_frame_time.h"

namespace {

// Side of the surface in pixels. It equals the width of the view rectangle, so a layout coordinate
// plus 32 is a pixel coordinate.
constexpr int kSide = 64;

// The device list of one windowed OpenGL device, activated, its view rectangle
// (-32, -32) .. (32, 32) in layout units, so one layout unit is one pixel.
class ImageGlTest : public testing::Test {
 protected:
  // The device is activated before the first GL call here, because GL calls need a current
  // context.
  void SetUp() override {
    auto* device = new OpenGLDeviceC();
    devices.add_device(device);
    ASSERT_TRUE(device->init(nullptr, nullptr, 7, DeviceDriverC::MODE_WINDOWED, kSide, kSide, 0, nullptr));
    const BBox2C view(Vector2C(-32, -32), Vector2C(32, 32));
    device->get_viewport()->set_layout_rect(view);
    device->get_viewport()->set_view_rect(view);
    device->activate();
    gl_device = device;
    // A scissor rectangle would limit the clear to part of the surface, and later checks for black
    // pixels would read old contents.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing goes to the back buffer and these tests do not swap, so pixels are read from there.
    glReadBuffer(GL_BACK);
    // GL hands out stored errors one at a time. Emptying them here means that an error found at
    // the end of a test comes from that test.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  // Coordinates are GL's: y counts upwards from the bottom row. Reading also waits until earlier
  // drawing is done.
  static std::array<int, 4> pixel(int x, int y) {
    std::array<uint8_t, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  static std::array<int, 3> rgb(int x, int y) {
    const auto p = pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  DeviceListC devices;
  OpenGLDeviceC* gl_device = nullptr;
};

// 16 x 16 picture, RGB samples top row first: top left red, top right green,
// bottom left blue, bottom right white.
std::vector<uint8_t> quadrant_samples() {
  std::vector<uint8_t> samples;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Row 0 is the top row here. Pixel (0, 0) becomes 255, 0, 0 and pixel (15, 15) becomes 255,
      // 255, 255. The four colours differ, so a flipped or mirrored picture shows up at once.
      const bool top = y < 8, left = x < 8;
      const uint8_t r = top ? (left ? 255 : 0) : (left ? 0 : 255);
      const uint8_t g = top ? (left ? 0 : 255) : (left ? 0 : 255);
      const uint8_t b = top ? 0 : 255;
      samples.insert(samples.end(), {r, g, b});
    }
  return samples;
}

std::vector<uint8_t> quadrant_png() {
  pictures::PngPictureC picture;
  picture.width = 16;
  picture.height = 16;
  picture.samples = quadrant_samples();
  return pictures::encode_png(picture);
}

// Encodes the same picture either as a JP2 file or as a bare codestream, which has no place for a
// colour space; hence the unspecified one.
std::vector<uint8_t> quadrant_jpeg2000(bool jp2) {
  const std::vector<uint8_t> samples = quadrant_samples();
  pictures::Jpeg2000PictureC picture;
  picture.width = 16;
  picture.height = 16;
  picture.jp2 = jp2;
  if (!jp2) picture.colour_space = OPJ_CLRSPC_UNSPECIFIED;
  // One plane for each of the three channels, 16 * 16 = 256 samples long.
  picture.planes.assign(3, std::vector<int32_t>(256));
  for (size_t i = 0; i < 256; ++i)
    for (size_t k = 0; k < 3; ++k) picture.planes[k][i] = samples[i * 3 + k];
  return pictures::encode_jpeg2000(picture);
}

// Yellow does not occur in the picture, so a yellow pixel must come from the border or from
// clearing.
const std::array<int, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0},
    kYellow{255, 255, 0};

TEST_F(ImageGlTest, UploadIsTightlyPackedAndBottomRowFirst) {
  // A 2 x 2 RGB picture has 6-byte rows: read with the default alignment of 4 it would be skewed.
  auto importer = fixtures::png_importer(fixtures::png(2, 2, PNG_COLOR_TYPE_RGB, 3));
  ASSERT_EQ(importer->get_pixel_width(), 2);
  // Uploading leaves the new texture bound, and the queries below read whichever texture is bound.
  importer->initialize(1, &devices, nullptr);
  ASSERT_NE(importer->get_picture_data().get_texture(), 0u);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);  // restored after the upload
  std::array<uint8_t, 12> texels{};
  // Rows are read back without padding. With an alignment of 4 the first row would take 8 bytes,
  // and GL would write 8 + 6 = 14 bytes into an array of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  // The importer keeps its pixels in the order GL takes them, so texels and pixels match byte for
  // byte.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(texels[i], importer->get_pixels()[i]) << i;
  EXPECT_EQ(texels[0], fixtures::pattern(0, 1, 0));  // texel row 0 is the picture's bottom row
  // Filter and mipmap settings belong to the bound texture, the environment mode to the texture
  // unit.
  GLint min_filter = 0, generate = 0, env = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generate);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(generate, GL_TRUE);
  EXPECT_EQ(env, GL_MODULATE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageGlTest, BindFlagsChooseFilterAndWrap) {
  auto importer = fixtures::jpg_importer(fixtures::jpeg(8, 8, 3));
  struct CaseC {
    uint32_t flags;
    GLint filter;
    GLint wrap;
  };
  // In these rows 0x20 goes with linear filtering and 0x10 with clamping; without them the result
  // is nearest and repeat.
  const CaseC cases[] = {{0x30, GL_LINEAR, GL_CLAMP},
                         {0x50, GL_NEAREST, GL_CLAMP},
                         {0, GL_NEAREST, GL_REPEAT},
                         {0x20, GL_LINEAR, GL_REPEAT}};
  for (const CaseC& c : cases) {
    // Both switches are set the wrong way round first, so the checks show that binding itself
    // corrects them.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    importer->bind_texture(gl_device, c.flags);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    GLint bound = 0, min = 0, mag = 0, s = 0, t = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // One texture serves all cases and remembers its settings, so each bind has to replace what
    // the case before left behind.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(static_cast<GLuint>(bound), importer->get_picture_data().get_texture());
    EXPECT_EQ(min, c.filter) << c.flags;
    EXPECT_EQ(mag, c.filter) << c.flags;
    EXPECT_EQ(s, c.wrap) << c.flags;
    EXPECT_EQ(t, c.wrap) << c.flags;
  }
}

TEST_F(ImageGlTest, TexturesAreMadeWhenFirstNeeded) {
  // Not initialised: the first bind by name uploads, the next one binds.
  auto importer = fixtures::png_importer(fixtures::png(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 4));
  // Making an importer reads the picture but touches no GL state; the texture name stays 0.
  EXPECT_EQ(importer->get_picture_data().get_texture(), 0u);
  bool uploaded = false;
  const uint32_t name = importer->bind_texture_name(gl_device, &uploaded);
  EXPECT_TRUE(uploaded);
  EXPECT_NE(name, 0u);
  // The second call has to return the same name and report no upload; a repeated upload would
  // waste time on every frame.
  EXPECT_EQ(importer->bind_texture_name(gl_device, &uploaded), name);
  EXPECT_FALSE(uploaded);
  // Both sides are checked: the importer forgets the name, and GL no longer knows it as a texture.
  importer->delete_texture();
  EXPECT_EQ(importer->get_picture_data().get_texture(), 0u);
  EXPECT_FALSE(glIsTexture(name));

  // Without the OpenGL device in the list, initialisation makes nothing.
  DeviceListC no_device;
  auto other = fixtures::png_importer(fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3));
  other->initialize(1, &no_device, nullptr);
  EXPECT_EQ(other->get_picture_data().get_texture(), 0u);
  // The earlier attempt without a device must not stop a later one from making the texture.
  other->initialize(1, &devices, nullptr);
  const uint32_t first = other->get_picture_data().get_texture();
  EXPECT_NE(first, 0u);
  // Renewal while the device reports state 2 makes a new texture; the old one is deleted.
  gl_device->set_state(2);
  other->initialize(2, &devices, nullptr);
  const uint32_t renewed = other->get_picture_data().get_texture();
  EXPECT_NE(renewed, 0u);
  EXPECT_NE(renewed, first);
  EXPECT_FALSE(glIsTexture(first));
  // Ends the renewal state, so the uploads that follow take place under normal conditions.
  gl_device->set_state(0);

  // Samples deeper than 8 bits: an image of the samples scaled to 8 bits.
  auto expect_scaled_image = [&](PictureImporterC* deep, int channels) {
    // These importers were never initialised, so this bind also makes the texture.
    deep->bind_texture(gl_device, 0x30);
    EXPECT_NE(deep->get_picture_data().get_texture(), 0u);
    // Starts at a value GL cannot return, so a failed query is not taken for a width.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);
    // Read back as RGBA whatever the picture holds: 4 * 4 texels of 4 bytes.
    std::vector<uint8_t> texels(4 * 4 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Texel (1, 3) is picture pixel (1, 0), the top row; its high bits are the pattern.
    const uint8_t* texel = &texels[(3 * 4 + 1) * 4];
    // The texel starts at byte (3 * 4 + 1) * 4 = 52. A difference of 1 is allowed for rounding
    // when the sample is scaled down.
    EXPECT_NEAR(texel[0], fixtures::pattern(1, 0, 0), 1);
    // Pictures with one or two channels are grey, so green repeats sample 0. From three channels
    // on it is sample 1.
    EXPECT_NEAR(texel[1], fixtures::pattern(1, 0, channels >= 3 ? 1 : 0), 1);
    // Alpha is the last sample of two- and four-channel pictures. Without one, GL fills in full
    // opacity, 255.
    const int alpha = channels == 4 ? 3 : channels == 2 ? 1 : -1;
    EXPECT_NEAR(texel[3], alpha >= 0 ? fixtures::pattern(1, 0, alpha) : 255, 1);
  };
  for (const auto& [colour_type, channels] :
       {std::pair<int, int>{PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_RGB_ALPHA, 4}}) {
    SCOPED_TRACE(colour_type);
    // The importer is a temporary that lives until the call ends, so its pointer stays valid
    // inside the check.
    expect_scaled_image(fixtures::png_importer(fixtures::png16(4, 4, colour_type, channels)).get(), channels);
  }
  // The precisions run from just above 8 bits to the full 16 and include odd ones, so a scale that
  // fits 16 bits alone would fail.
  for (const auto& [components, precision] : {std::pair<int, int>{1, 10}, {2, 16}, {3, 9}, {3, 12}, {3, 16}, {4, 16}}) {
    SCOPED_TRACE("jpeg-2000 of " + std::to_string(components) + " x " + std::to_string(precision) + " bits");
    expect_scaled_image(fixtures::jpg_importer(fixtures::jpeg2000(4, 4, components, precision, false)).get(),
                        components);
  }

  // An importer that holds no picture binds no texture and changes no other texture.
  ReleasablePtr<PngImporterC> empty(new PngImporterC());
  // A texture is bound beforehand, so reading 0 afterwards shows that the empty importer unbound
  // it.
  glBindTexture(GL_TEXTURE_2D, name);
  empty->bind_texture(gl_device, 0x30);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

template <class P>
P* param(EffectC* effect, int group, int id) {
  return dynamic_cast<P*>(effect->get_param_group(group)->get_param(id));
}
void set_int(EffectC* e, int group, int id, int32_t v) {
  param<IntParamC>(e, group, id)->set_value(0, &v);
}

// Adds an effect showing the four-coloured 16 x 16 picture to the GL device. The picture's
// parameter values start from the defaults, which cull it, so tests that want to see it switch
// "CULL_FACE" off first.
class EffectGlTest : public ImageGlTest {
 protected:
  void SetUp() override {
    // The base class comes first: it creates the device and makes its context current.
    ImageGlTest::SetUp();
    picture = fixtures::png_importer(quadrant_png());
    handle.reset(new FileHandleC());
    handle->set_importable(picture.get());
    make_effect();
  }
  // A new effect showing the picture.
  void make_effect() {
    effect.reset(new ExtendedImageEffectC());
    param<FileParamC>(effect.get(), 1, ImageAttributesGroupC::IMAGE_SOURCE)->set_value(0, handle.get());
    // Linear filtering would mix the colours near the quadrant borders, and exact comparisons
    // could fail there.
    set_int(effect.get(), 1, ImageAttributesGroupC::FILTER_MODE, 0);  // nearest: crisp quadrants
  }
  void draw() {
    // Activation is repeated before each draw, so the effect always starts on this device's
    // context.
    gl_device->activate();
    effect->render(0, &devices, nullptr);
    glFinish();
  }
  ReleasablePtr<ExtendedImageEffectC> effect;
  ReleasablePtr<PngImporterC> picture;
  ReleasablePtr<FileHandleC> handle;
};

// The picture lies on pixels 24 .. 39 of the 64 x 64 surface.
TEST_F(EffectGlTest, DefaultRenderStatesCullThePicture) {
  // The corners run counterclockwise, which makes this side the front, and the default culling
  // removes front faces. Both probes lie inside the picture's area, yet stay black.
  draw();
  EXPECT_EQ(rgb(28, 28), kBlack);
  EXPECT_EQ(rgb(36, 36), kBlack);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EffectGlTest, PictureIsDrawnUprightWithoutCulling) {
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  draw();
  // Rows count from the bottom, so y = 37 is in the picture's upper half: red and green come from
  // its first rows.
  EXPECT_EQ(rgb(26, 37), kRed);
  EXPECT_EQ(rgb(37, 37), kGreen);
  EXPECT_EQ(rgb(26, 26), kBlue);
  EXPECT_EQ(rgb(37, 26), kWhite);
  EXPECT_EQ(rgb(20, 20), kBlack);  // outside the picture
  // Pixel 41 is just past the picture's right edge at 39, so a quad drawn too wide would show.
  EXPECT_EQ(rgb(41, 32), kBlack);
}

TEST_F(EffectGlTest, EveryFormatIsDrawnUprightInItsOwnColours) {
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  struct CaseC {
    const char* name;
    ImportableC* importer;
    int tolerance;  // JPEG is lossy
  };
  // Importers made here are used through plain pointers in the table, so they have to live as long
  // as the loop.
  auto jpeg = fixtures::jpg_importer(pictures::encode_jpeg(quadrant_samples(), 16, 16, 3, 100));
  auto jp2 = fixtures::jpg_importer(quadrant_jpeg2000(true));
  auto j2k = fixtures::jpg_importer(quadrant_jpeg2000(false));
  const CaseC cases[] = {
      {"png", picture.get(), 0}, {"jpeg", jpeg.get(), 48}, {"jp2", jp2.get(), 0}, {"j2k", j2k.get(), 0}};
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.name);
    // The effect stays linked to the handle; changing what the handle holds is enough to switch
    // pictures.
    handle->set_importable(c.importer);
    // Without clearing, the previous format's picture would remain, and a format that draws
    // nothing would still pass.
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    const std::pair<std::array<int, 2>, std::array<int, 3>> probes[] = {
        {{26, 37}, kRed}, {{37, 37}, kGreen}, {{26, 26}, kBlue}, {{37, 26}, kWhite}};
    for (const auto& [at, colour] : probes) {
      const auto got = rgb(at[0], at[1]);
      // Channels are compared one by one, so that a failure names the pixel and the channel.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], colour[k], c.tolerance) << at[0] << "," << at[1] << " " << k;
    }
  }
}

TEST_F(EffectGlTest, BorderIsDrawnBeneathThePicture) {
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  set_int(effect.get(), 3, ImageBorderGroupC::BORDER, 1);
  set_int(effect.get(), 3, ImageBorderGroupC::SIZE, 4);
  param<ColorParamC>(effect.get(), 3, ImageBorderGroupC::COLOR)->set_value(0, ColorC(1, 1, 0, 1));
  draw();
  // A border of 4 around pixels 24 to 39 covers 20 to 43. Pixel 22 lies in its left part and (41,
  // 41) in its upper right corner, while 18 is outside.
  EXPECT_EQ(rgb(22, 32), kYellow);
  EXPECT_EQ(rgb(41, 41), kYellow);
  // The border's quad also spans the picture's area; blue here shows that the picture was drawn
  // over it.
  EXPECT_EQ(rgb(26, 26), kBlue);
  EXPECT_EQ(rgb(18, 32), kBlack);
}

TEST_F(EffectGlTest, ImageMapAreaSelectsTextureCoordinates) {
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  // Area 0 is the picture's left half, corners in the picture's pixel units.
  ReleasablePtr<fixtures::FakeImageMapC> map(new fixtures::FakeImageMapC({{"left", {0, 0, 8, 0, 8, 16, 0, 16}}}));
  ReleasablePtr<FileHandleC> map_handle(new FileHandleC());
  map_handle->set_importable(map.get());
  param<FileParamC>(effect.get(), 1, ImageAttributesGroupC::IMAGE_MAPS)->set_value(0, map_handle.get());
  set_int(effect.get(), 1, ImageAttributesGroupC::SELECTION, 0);
  draw();
  // The fake map counts how often it is asked for an area's rectangle; one draw asks once.
  EXPECT_EQ(map->rect_calls, 1);
  // Normally this pixel is white, from the lower right quadrant. With the left half stretched over
  // the whole quad, the lower right shows blue.
  EXPECT_EQ(rgb(37, 26), kBlue);  // the left half stretched over the quad
  EXPECT_EQ(rgb(37, 37), kRed);

  // A selection beyond the map's areas (a document may store it unclamped) uses the whole picture.
  auto* selection = param<IntParamC>(effect.get(), 1, ImageAttributesGroupC::SELECTION);
  // The map has one area, so a clamped selection could not go above 0 and the value 5 would never
  // be stored.
  selection->del_flags(ParamC::FLAG_CLAMPED);
  set_int(effect.get(), 1, ImageAttributesGroupC::SELECTION, 5);
  draw();
  // The count has not moved: a selection out of range is sorted out before the map is asked.
  EXPECT_EQ(map->rect_calls, 1);
  EXPECT_EQ(rgb(37, 26), kWhite);

  // A picture importer linked as the map is not an image map.
  auto* maps = param<FileParamC>(effect.get(), 1, ImageAttributesGroupC::IMAGE_MAPS);
  // The filter is lifted first so that a file of another kind can be linked.
  maps->set_super_class_filter(SuperClassIdC(NULL_SUPERCLASS));
  maps->set_value(0, handle.get());
  set_int(effect.get(), 1, ImageAttributesGroupC::SELECTION, 0);
  draw();
  // White again: the selection of 0 has no effect, because the linked file offers no areas.
  EXPECT_EQ(rgb(37, 26), kWhite);
}

TEST_F(EffectGlTest, DegenerateBoxDrawsNothing) {
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  // A scale of 0 in x squeezes the quad to a line. It still counts as a quad, but a projection
  // fitted to a box without width is invalid in GL, so drawing has to be skipped without raising
  // an error.
  param<Vector2ParamC>(effect.get(), 0, ExtendedImageEffectC::SCALE)->set_value(0, Vector2C(0, 1));
  draw();
  EXPECT_EQ(effect->get_quads().size(), 1u);
  EXPECT_EQ(rgb(32, 32), kBlack);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EffectGlTest, WithoutAQuadTheRenderGroupStillClearsAndSetsItsStates) {
  // A case prepares the effect through a plain function pointer, which works because the lambdas
  // capture nothing. quads is the number expected after drawing.
  struct CaseC {
    const char* name;
    void (*set_up)(EffectC* effect);
    size_t quads;
  };
  const CaseC cases[] = {
      {"every blur pass skipped",
       [](EffectC* e) {
         set_int(e, 4, ImageBlurGroupC::ENABLED, 1);
         set_int(e, 4, ImageBlurGroupC::MOVE_X, 1);
         set_int(e, 4, ImageBlurGroupC::MOVE_X + 1, 0);  // no frames: no pass
       },
       0},
      {"zero scale",
       [](EffectC* e) { param<Vector2ParamC>(e, 0, ExtendedImageEffectC::SCALE)->set_value(0, Vector2C(0, 0)); }, 1},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh effect for each case, so the blur settings of the first do not leak into the second.
    make_effect();
    c.set_up(effect.get());
    set_int(effect.get(), 2, ImageRenderGroupC::CLEAR_COLOR_BUFFER, 1);
    param<ColorParamC>(effect.get(), 2, ImageRenderGroupC::COLOR_VALUE)->set_value(0, ColorC(1, 1, 0, 1));
    // An effect before this one drew over the whole view: its projection and scissor stay.
    const BBox2C view(Vector2C(-32, -32), Vector2C(32, 32));
    gl_device->get_viewport()->set_ortho(view, -32, 32, 32, -32, -1, 1);
    // The states are set to the opposite of the group's defaults, so the checks after drawing can
    // pass only if the group set them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    draw();
    EXPECT_EQ(effect->get_quads().size(), c.quads);
    EXPECT_EQ(rgb(32, 32), kYellow);  // cleared to "Color Value"
    // A pixel near the corner shows that the whole view was cleared and not just the middle.
    EXPECT_EQ(rgb(2, 60), kYellow);
    // The group's default states are set for the effects drawn after this one.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint cull = 0, source = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(cull, GL_FRONT);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    // Drawing must not leave its own scissor or texturing switched on for the effects that follow.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(EffectGlTest, FailedPictureDrawsTheUntexturedQuad) {
  // A document saved with a picture that failed to load loads again; the quad is 50 x 50 in the fill colour.
  ReleasablePtr<PngImporterC> failed(new PngImporterC());
  // Reaching CHUNK_END shows that the document itself loads normally although it holds no usable
  // picture.
  ASSERT_EQ(chunks::load_into(chunks::wrap_raw({{0x1000, 1, {1, 0, 'x'}}, {0x2000, 1, {0}}}), failed.get()), CHUNK_END);
  handle->set_importable(failed.get());
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  param<ColorParamC>(effect.get(), 1, ImageAttributesGroupC::FILL_COLOR)->set_value(0, ColorC(0, 1, 0, 1));
  draw();
  // Without a texture the fill colour appears unmixed. The picture linked earlier is gone from the
  // handle, so none of its colours may show.
  EXPECT_EQ(rgb(32, 32), kGreen);
  EXPECT_EQ(rgb(8, 8), kGreen);  // 50 x 50 fills pixels 7 .. 56
  EXPECT_EQ(rgb(4, 4), kBlack);
}

TEST_F(EffectGlTest, BlurPassesEndAtTheFrameTimeLimitAndTheNextFrameIsWhole) {
  // 64 passes of the picture on one spot, every pass opaque, none hidden.
  set_int(effect.get(), 2, ImageRenderGroupC::CULL_FACE, 0);
  // The passes lie at the same depth on the same pixels. With the depth test off, each one's
  // samples pass and can be counted.
  set_int(effect.get(), 2, ImageRenderGroupC::DEPTH_TEST, 0);
  set_int(effect.get(), 4, ImageBlurGroupC::ENABLED, 1);
  set_int(effect.get(), 4, ImageBlurGroupC::TIME, 1);
  set_int(effect.get(), 4, ImageBlurGroupC::TIME + 1, 64);  // frames
  set_int(effect.get(), 4, ImageBlurGroupC::TIME + 2, 0);   // step
  set_int(effect.get(), 4, ImageBlurGroupC::TIME + 3, 1);   // linear
  const float no_fading = 0.0f;
  // Fading is set to zero so that later passes are as opaque as the first.
  param<FloatParamC>(effect.get(), 4, ImageBlurGroupC::TIME + 4)->set_value(0, &no_fading);
  set_int(effect.get(), 4, ImageBlurGroupC::TIME + 5, 1);
  GLuint query = 0;
  glGenQueries(1, &query);
  // The samples a frame of the player draws.
  const auto frame_samples = [&] {
    // The drawing limit is measured on the player's clock, so the frame has to begin before the
    // effect is drawn and end after it.
    FrameClockC& clock = FrameClockC::player();
    clock.begin_frame();
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    clock.end_frame();
    GLuint samples = 0;
    // Asking for the result waits until the GPU has finished counting.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    return samples;
  };
  // Every reading of the time finds it 400 ms later: two batches are drawn before the limit.
  FakeFrameTimeC time(400);
  // Capturing starts before the shortened frame, so its message is caught. The exact comparison
  // below also shows that the complete frame adds none.
  platform::DebugOutputCapture capture;
  const GLuint cut = frame_samples();
  // Time now stands still, so the next frame cannot reach the limit. It has to be complete, with
  // nothing carried over from the shortened one.
  time.set_step(0);
  const GLuint whole = frame_samples();
  glDeleteQueries(1, &query);
  ASSERT_EQ(effect->get_quads().size(), 64u);
  // 64 passes of 16 x 16 pixels make 16384 samples.
  EXPECT_EQ(whole, 64u * 16u * 16u);
  // Readings 400 and 800 ms into the frame are within the limit of 1000 ms, and the one at 1200 is
  // past it: two batches are drawn.
  EXPECT_EQ(cut, 2 * ExtendedImageEffectC::QUADS_PER_BATCH * 16u * 16u);
  EXPECT_EQ(capture.text(), "Layer '(unnamed)': what a frame draws past 1000 ms is left out.\n");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageGlTest, RenderStatesReachGl) {
  // The group works without an effect, so its states can be tested alone.
  ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  auto set = [&](int id, int32_t v) { dynamic_cast<IntParamC*>(render->get_param(id))->set_value(0, &v); };
  auto apply = [&] {
    // Evaluation reads the parameters for time 0 into the group, and applying sends them to GL.
    // Applying without evaluating first would send the previous values.
    render->eval(0);
    render->apply_states();
  };
  auto get = [](GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
  };
  // Defaults.
  apply();
  EXPECT_EQ(get(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(get(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(get(GL_CULL_FACE_MODE), GL_FRONT);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(get(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(get(GL_STENCIL_FUNC), GL_ALWAYS);
  EXPECT_EQ(get(GL_STENCIL_VALUE_MASK), 0x7FFFFFFF);  // all ones, read back clamped
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A destination-alpha factor becomes GL_ONE.
  set(ImageRenderGroupC::SRC_BLEND_FACTOR, 7);
  set(ImageRenderGroupC::DST_BLEND_FACTOR, 0);
  apply();
  // The second factor shows the plain case: choice 0 is GL_ZERO.
  EXPECT_EQ(get(GL_BLEND_SRC), GL_ONE);
  EXPECT_EQ(get(GL_BLEND_DST), GL_ZERO);
  // "N/A" as source leaves the blend function untouched.
  glBlendFunc(GL_ZERO, GL_ONE);
  set(ImageRenderGroupC::SRC_BLEND_FACTOR, -1);
  set(ImageRenderGroupC::DST_BLEND_FACTOR, 3);
  apply();
  // The pair set directly through GL survives, although the destination factor alone had a usable
  // value: GL takes both in one call.
  EXPECT_EQ(get(GL_BLEND_SRC), GL_ZERO);
  EXPECT_EQ(get(GL_BLEND_DST), GL_ONE);
  // Three masks set and one "N/A": the colour mask is left alone.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  set(ImageRenderGroupC::GREEN_COLOR_MASK, -1);
  apply();
  // Starts with the opposite of the expected value, so a query that writes nothing is noticed.
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);
  set(ImageRenderGroupC::GREEN_COLOR_MASK, 1);  // "GL_FALSE"
  apply();
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // With all four masks given again, the group sets the colour mask: red is writable and green is
  // not.
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[1], GL_FALSE);
  // The mask also limits clearing, so full writing is restored for whatever comes next.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Each label of "Culling" selects the other face.
  set(ImageRenderGroupC::CULLING, 0);
  apply();
  EXPECT_EQ(get(GL_CULL_FACE_MODE), GL_BACK);
  set(ImageRenderGroupC::CULL_FACE, -1);
  // Culling is switched off by hand and must stay off, since the parameter now says to leave the
  // state alone.
  glDisable(GL_CULL_FACE);
  apply();
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageGlTest, ClearBuffersClearsWhatIsAskedFor) {
  ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  auto set = [&](int id, int32_t v) { dynamic_cast<IntParamC*>(render->get_param(id))->set_value(0, &v); };
  // Blue is set directly as GL's clear colour. Red later on shows that the group brings its own
  // colour.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  set(ImageRenderGroupC::CLEAR_DEPTH_BUFFER, 0);
  // Clearing the depth buffer is on by default, so it had to be switched off to get an empty mask.
  render->eval(0);
  render->clear_buffers();  // an empty mask: nothing changes
  EXPECT_EQ(rgb(5, 5), kBlue);
  set(ImageRenderGroupC::CLEAR_COLOR_BUFFER, 1);
  dynamic_cast<ColorParamC*>(render->get_param(ImageRenderGroupC::COLOR_VALUE))->set_value(0, ColorC(1, 0, 0, 1));
  // The group has to be evaluated again, or clearing would still use the values read before the
  // change.
  render->eval(0);
  render->clear_buffers();
  EXPECT_EQ(rgb(5, 5), kRed);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
