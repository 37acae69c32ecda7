// The Extended Image effect without a display: quads, box, transform, hit test,
// image maps, storage and the descriptor.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/device/device_list.h"
#include "core/document/file_handle.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_group.h"
#include "core/params/vector2_param.h"
#include "plugins/image/extended_image_desc.h"
#include "plugins/image/extended_image_effect.h"
#include "plugins/image/image_attributes_group.h"
#include "plugins/image/image_blur_group.h"
#include "plugins/image/image_border_group.h"
#include "tests/plugins/image/importer_fixtures.h"

namespace {

using fixtures::FakeImageMapC;

// P must be the parameter's real type. For another type the cast gives null, and the setters below
// use the result without a check.
template <class P>
P* param(EffectC* effect, int group, int id) {
  return dynamic_cast<P*>(effect->get_param_group(group)->get_param(id));
}

// Stores the value at time 0, which is also the time render uses by default.
void set_int(EffectC* e, int group, int id, int32_t v) {
  param<IntParamC>(e, group, id)->set_value(0, &v);
}
void set_float(EffectC* e, int group, int id, float v) {
  param<FloatParamC>(e, group, id)->set_value(0, &v);
}
void set_vector(EffectC* e, int group, int id, float x, float y) {
  param<Vector2ParamC>(e, group, id)->set_value(0, Vector2C(x, y));
}

// Positions of the effect's parameter groups; GroupsCopiesAndStandardParams checks them against
// the group names.
constexpr int kTransform = 0;
constexpr int kAttributes = 1;
constexpr int kRender = 2;
constexpr int kBorder = 3;
constexpr int kBlur = 4;

// Holds an effect and a 256 x 128 picture in a file handle. The two are not linked at first, so a
// test can look at the effect without a picture and choose when to call link_picture.
class ExtendedImageEffectTest : public testing::Test {
 protected:
  void SetUp() override {
    effect.reset(new ExtendedImageEffectC());
    picture = fixtures::png_importer(fixtures::png(256, 128, PNG_COLOR_TYPE_RGB, 3));
    // Expected corners in the tests rest on this size: half of it is 128 by 64.
    ASSERT_EQ(picture->get_width(), 256.0f);
    picture_handle.reset(new FileHandleC());
    picture_handle->set_importable(picture.get());
  }
  void link_picture() { param<FileParamC>(effect.get(), kAttributes, 1)->set_value(0, picture_handle.get()); }
  // The returned list belongs to the effect and the next render changes it. A test that compares
  // two renders has to copy the first.
  const std::vector<ImageQuadC>& render(int32_t t = 0) {
    effect->render(t, &devices, nullptr);
    return effect->get_quads();
  }
  // The tolerance absorbs the rounding that sines and cosines bring into rotated corners.
  static void expect_point(const Vector2C& p, float x, float y) {
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
  }

  ReleasablePtr<ExtendedImageEffectC> effect;
  ReleasablePtr<PngImporterC> picture;
  ReleasablePtr<FileHandleC> picture_handle;
  DeviceListC devices;  // no OpenGL device: quads are computed, nothing is drawn
};

// The picture is centred on the origin. Points 0 to 3 are its corners, counterclockwise from the
// lower left, and points 4 to 7 are the border's corners, which coincide with them while the
// border is off.
TEST_F(ExtendedImageEffectTest, DefaultQuadOfAPicture) {
  link_picture();
  const auto& quads = render();
  ASSERT_EQ(quads.size(), 1u);
  const float corners[4][2] = {{-128, -64}, {128, -64}, {128, 64}, {-128, 64}};
  for (int i = 0; i < 4; ++i) {
    expect_point(quads[0].points[i], corners[i][0], corners[i][1]);
    expect_point(quads[0].points[4 + i], corners[i][0], corners[i][1]);
  }
  EXPECT_EQ(quads[0].colour, ColorC(1, 1, 1, 1));
  EXPECT_EQ(effect->get_bbox(), BBox2C(Vector2C(-128, -64), Vector2C(128, 64)));
  // -1 stands for the whole image; areas of an image map count from 0.
  EXPECT_EQ(effect->get_selection(), -1);
  EXPECT_EQ(effect->get_filter_mode(), 1);
}

TEST_F(ExtendedImageEffectTest, WithoutAPictureA50By50Quad) {
  // Nothing is linked yet, so this is the fallback size: 50 units a side, 25 to either side of the
  // origin.
  const auto& quads = render();
  ASSERT_EQ(quads.size(), 1u);
  expect_point(quads[0].points[0], -25, -25);
  expect_point(quads[0].points[2], 25, 25);
  // A picture that failed to load (saved without bytes, loaded again) has no size: the same quad.
  ReleasablePtr<PngImporterC> failed(new PngImporterC());
  ASSERT_EQ(chunks::load_into(chunks::wrap_raw({{0x2000, 1, {0}}}), failed.get()), CHUNK_END);
  picture_handle->set_importable(failed.get());
  link_picture();
  ASSERT_EQ(render().size(), 1u);
  expect_point(effect->get_quads()[0].points[2], 25, 25);
  EXPECT_EQ(effect->get_bbox(), BBox2C(Vector2C(-25, -25), Vector2C(25, 25)));
}

TEST_F(ExtendedImageEffectTest, TransformCases) {
  link_picture();
  set_float(effect.get(), kTransform, ExtendedImageEffectC::ROTATION, 90);
  expect_point(render()[0].points[1], 64, 128);  // (hw, -hh) -> (hh, hw)

  // With a pivot of (10, 0), half a turn puts the picture's centre at (-10, 0). Holding the pivot
  // point still would have put it at (20, 0) instead.
  set_float(effect.get(), kTransform, ExtendedImageEffectC::ROTATION, 180);
  set_vector(effect.get(), kTransform, ExtendedImageEffectC::PIVOT, 10, 0);
  const auto& q = render()[0];
  // Corners 0 and 2 are opposite, so their midpoint is the centre whatever the rotation.
  expect_point(Vector2C((q.points[0].x + q.points[2].x) / 2, (q.points[0].y + q.points[2].y) / 2), -10, 0);
  EXPECT_NEAR((*effect->get_transform())[2].x, -10.0f, 1e-3f);

  // Parameters keep their values between renders, so rotation and pivot go back to zero before the
  // next case.
  set_float(effect.get(), kTransform, ExtendedImageEffectC::ROTATION, 0);
  set_vector(effect.get(), kTransform, ExtendedImageEffectC::PIVOT, 0, 0);
  set_vector(effect.get(), kTransform, ExtendedImageEffectC::SCALE, 2, 0.5f);
  set_vector(effect.get(), kTransform, ExtendedImageEffectC::POSITION, -1000, -1000);
  set_vector(effect.get(), kTransform, ExtendedImageEffectC::UL_SHIFT, 3, 4);
  const auto& moved = render()[0];
  // The shift comes before the scale and the position last: (-128, 64) becomes (-125, 68), then
  // (-250, 34), then (-1250, -966).
  expect_point(moved.points[3], (-128 + 3) * 2 - 1000, (64 + 4) * 0.5f - 1000);  // corner 3 takes "UL Shift"
  // The whole quad lies at negative coordinates, its right edge at 128 * 2 - 1000 = -744. A box
  // that started from the origin instead of the first point would wrongly reach 0.
  EXPECT_LT(effect->get_bbox().max.x, 0.0f);
  EXPECT_LT(effect->get_bbox().max.y, 0.0f);
}

TEST_F(ExtendedImageEffectTest, BorderCornersAndHitTest) {
  link_picture();
  EXPECT_FALSE(effect->hit_test(Vector2C(0, 0)));  // no render yet: no quads
  set_int(effect.get(), kBorder, ImageBorderGroupC::BORDER, 1);
  set_vector(effect.get(), kBorder, ImageBorderGroupC::BL_SHIFT, -5, 0);
  const auto& q = render()[0];
  // The default border is 2 units wide, so its corners lie 2 units outside the picture's.
  // "BL_SHIFT" moves corner 4 alone, to (-135, -66), and leaves picture corner 0 where it was.
  expect_point(q.points[4], -128 - 2 - 5, -64 - 2);
  expect_point(q.points[5], 130, -66);
  expect_point(q.points[6], 130, 66);
  expect_point(q.points[7], -130, 66);
  expect_point(q.points[0], -128, -64);
  // The box takes in the border with its shifted corner.
  EXPECT_EQ(effect->get_bbox().min.x, -135.0f);
  // The border counts as part of the effect: 129 lies between the picture's edge at 128 and the
  // border's at 130, while 131 is past both.
  EXPECT_TRUE(effect->hit_test(Vector2C(129, 0)));
  EXPECT_TRUE(effect->hit_test(Vector2C(0, -65)));
  EXPECT_FALSE(effect->hit_test(Vector2C(131, 0)));
  EXPECT_FALSE(effect->hit_test(Vector2C(0, 67)));
  // Border off again: the border corners are the picture corners.
  set_int(effect.get(), kBorder, ImageBorderGroupC::BORDER, 0);
  expect_point(render()[0].points[4], -128, -64);
  EXPECT_FALSE(effect->hit_test(Vector2C(129, 0)));
}

TEST_F(ExtendedImageEffectTest, BlurPassesInDrawingOrder) {
  set_int(effect.get(), kBlur, ImageBlurGroupC::ENABLED, 1);
  // Each kind of blur has a run of parameters starting at its own id; the offsets below count from
  // there. The number of frames is left at its default, which gives two passes here.
  set_int(effect.get(), kBlur, ImageBlurGroupC::TIME, 1);
  set_int(effect.get(), kBlur, ImageBlurGroupC::TIME + 3, 1);  // LINEAR step
  set_int(effect.get(), kBlur, ImageBlurGroupC::TIME + 5, 1);  // LINEAR alpha
  const auto& quads = render(1000);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_NEAR(quads[0].colour.a, 0.9f, 1e-6f);  // pass 1 first
  EXPECT_EQ(quads[1].colour.a, 1.0f);           // pass 0 on top
  // Random stepping repeats exactly for the same time.
  set_int(effect.get(), kBlur, ImageBlurGroupC::ROTATION, 1);
  // Three rotation frames combine with the two time frames, so 3 * 2 = 6 quads are expected.
  set_int(effect.get(), kBlur, ImageBlurGroupC::ROTATION + 1, 3);
  const std::vector<ImageQuadC> first = render(777);
  ASSERT_EQ(first.size(), 6u);
  // A render at another time comes between the two. Random steps that depended on earlier renders,
  // and not on the time alone, would then differ.
  render(778);
  const std::vector<ImageQuadC> again = render(777);
  for (size_t i = 0; i < first.size(); ++i) {
    // Exact comparison is intended: the same time has to give the same bits, for picture and
    // border corners alike.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(first[i].points[k], again[i].points[k]);
    EXPECT_EQ(first[i].colour, again[i].colour);
  }
}

TEST_F(ExtendedImageEffectTest, NoPassesLeaveNothingToDraw) {
  set_int(effect.get(), kBlur, ImageBlurGroupC::ENABLED, 1);
  set_int(effect.get(), kBlur, ImageBlurGroupC::MOVE_X, 1);
  // Zero frames in one enabled kind leave no pass at all, so the effect has no quads.
  set_int(effect.get(), kBlur, ImageBlurGroupC::MOVE_X + 1, 0);
  EXPECT_TRUE(render().empty());
  // With no point to extend it, the box keeps its starting value.
  EXPECT_EQ(effect->get_bbox().min.x, FLT_MAX);
  EXPECT_FALSE(effect->hit_test(Vector2C(0, 0)));
  // Frames far beyond what can be drawn are capped.
  set_int(effect.get(), kBlur, ImageBlurGroupC::MOVE_X + 1, 30000);
  set_int(effect.get(), kBlur, ImageBlurGroupC::MOVE_Y, 1);
  set_int(effect.get(), kBlur, ImageBlurGroupC::MOVE_Y + 1, 30000);
  set_float(effect.get(), kBlur, ImageBlurGroupC::MOVE_X + 5, 0.0f);
  set_float(effect.get(), kBlur, ImageBlurGroupC::MOVE_Y + 5, 0.0f);
  // The frame counts multiply to 900 million passes; the list has to stop at the limit.
  EXPECT_EQ(render().size(), static_cast<size_t>(BLUR_MAX_PASSES));
}

TEST_F(ExtendedImageEffectTest, ImageSourceOfAnotherRoleIsNoPicture) {
  ReleasablePtr<FakeImageMapC> map(new FakeImageMapC());
  ReleasablePtr<FileHandleC> handle(new FileHandleC());
  handle->set_importable(map.get());
  auto* source = param<FileParamC>(effect.get(), kAttributes, ImageAttributesGroupC::IMAGE_SOURCE);
  // A document may store any file here: loading does not check the filters.
  source->set_super_class_filter(SuperClassIdC(NULL_SUPERCLASS));
  source->set_value(0, handle.get());
  // Makes sure the link was really stored. Otherwise the 50 x 50 quad below would merely show an
  // empty source.
  ASSERT_EQ(source->get_file(0), handle.get());
  const auto& quads = render();
  ASSERT_EQ(quads.size(), 1u);
  expect_point(quads[0].points[2], 25, 25);
}

// Linking a map throws away the selection's keys and animation, sets it to -1 and rebuilds its
// range and labels from the map's areas, since old numbers may mean other areas in the new map.
TEST_F(ExtendedImageEffectTest, ImageMapsRelabelSelection) {
  ReleasablePtr<FakeImageMapC> map(new FakeImageMapC({{"left", {}}, {"right", {}}, {"sky", {}}}));
  ReleasablePtr<FileHandleC> handle(new FileHandleC());
  handle->set_importable(map.get());
  auto* selection = param<IntParamC>(effect.get(), kAttributes, ImageAttributesGroupC::SELECTION);
  selection->add_flags(ParamC::FLAG_ANIMATED);
  const int32_t two = 2;
  // A key away from time 0 shows that the link removes animation and does not just overwrite one
  // value.
  selection->set_value(100, &two);
  ASSERT_EQ(selection->get_controller()->get_key_count(), 1);
  param<FileParamC>(effect.get(), kAttributes, ImageAttributesGroupC::IMAGE_MAPS)->set_value(0, handle.get());
  EXPECT_EQ(selection->get_controller()->get_key_count(), 0);
  EXPECT_EQ(selection->get_flags() & ParamC::FLAG_ANIMATED, 0u);
  int32_t value = 0;
  selection->get_value(100, &value);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(selection->get_min(), -1);
  EXPECT_EQ(selection->get_max(), 2);
  // One label for the whole image and three for the areas. A label's position is its value plus 1:
  // "sky" is value 2 and label 3.
  ASSERT_EQ(selection->get_label_count(), 4);
  EXPECT_STREQ(selection->get_label_text(0), "whole image");
  EXPECT_STREQ(selection->get_label_text(3), "sky");
  // Another parameter of the group: nothing is relabelled and the answer is 0.
  EXPECT_EQ(effect->get_param_group(kAttributes)->on_param_changed(ImageAttributesGroupC::FILTER_MODE, 0), 0);
  // The group's answer is 1 when it handled the change. Calling it again with the same map
  // rebuilds the labels and does not append to them.
  EXPECT_EQ(effect->get_param_group(kAttributes)->on_param_changed(ImageAttributesGroupC::IMAGE_MAPS, 0), 1);
  EXPECT_EQ(selection->get_label_count(), 4);
}

TEST_F(ExtendedImageEffectTest, SaveAndLoadRoundTrip) {
  // The stored values differ from a new effect's, so finding them in the loaded effect proves that
  // they were read.
  effect->set_name("picture");
  set_float(effect.get(), kTransform, ExtendedImageEffectC::ROTATION, 45);
  set_int(effect.get(), kRender, 3, 1);  // "Blending" on
  set_int(effect.get(), kBorder, ImageBorderGroupC::SIZE, 7);
  set_int(effect.get(), kBlur, ImageBlurGroupC::ENABLED, 1);
  const auto document = chunks::saved(effect.get());
  const auto inner = chunks::entry_children(document);
  ASSERT_EQ(inner.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    // The ids run from 0x1000 to 0x6000 in steps of 0x1000. Ids, order and version belong to the
    // stored format.
    EXPECT_EQ(inner[i].id, 0x1000u * (i + 1));
    EXPECT_EQ(inner[i].version, 1u);
  }
  ReleasablePtr<ExtendedImageEffectC> loaded(new ExtendedImageEffectC());
  // Both 0 and 1 are accepted as a finished load; the values are then checked one by one.
  const int r = chunks::load_into(document, loaded.get());
  EXPECT_TRUE(r == 0 || r == 1) << r;
  EXPECT_STREQ(loaded->get_name(), "picture");
  float rotation = 0;
  param<FloatParamC>(loaded.get(), kTransform, ExtendedImageEffectC::ROTATION)->get_value(0, &rotation);
  EXPECT_EQ(rotation, 45.0f);
  int32_t v = 0;
  param<IntParamC>(loaded.get(), kRender, 3)->get_value(0, &v);
  EXPECT_EQ(v, 1);
  param<IntParamC>(loaded.get(), kBorder, ImageBorderGroupC::SIZE)->get_value(0, &v);
  EXPECT_EQ(v, 7);
  param<IntParamC>(loaded.get(), kBlur, ImageBlurGroupC::ENABLED)->get_value(0, &v);
  EXPECT_EQ(v, 1);
}

TEST_F(ExtendedImageEffectTest, GroupsCopiesAndStandardParams) {
  const char* names[5] = {"Transform", "Attributes", "Render", "Border", "Blur"};
  const int counts[5] = {8, 5, 48, 7, 42};
  ASSERT_EQ(effect->get_param_group_count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(effect->get_param_group(i)->get_name(), names[i]);
    EXPECT_EQ(effect->get_param_group(i)->get_param_count(), counts[i]);
  }
  // An index just past the last group gives null.
  EXPECT_EQ(effect->get_param_group(5), nullptr);
  // Standard parameters are numbered from 1, and a number the effect does not have gives null.
  EXPECT_STREQ(effect->get_standard_param(1)->get_name(), "Position");
  EXPECT_STREQ(effect->get_standard_param(2)->get_name(), "Rotation");
  EXPECT_STREQ(effect->get_standard_param(3)->get_name(), "Scale");
  EXPECT_STREQ(effect->get_standard_param(4)->get_name(), "Pivot");
  EXPECT_EQ(effect->get_standard_param(5), nullptr);
  // A duplicate has groups of its own; an undo copy shares them.
  ReleasablePtr<EditableC> twin(effect->duplicate());
  auto* copy = dynamic_cast<ExtendedImageEffectC*>(twin.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->get_param_group(4), effect->get_param_group(4));
  // Changes the original after copying: the duplicate must still have the default rotation of 0.
  set_float(effect.get(), kTransform, ExtendedImageEffectC::ROTATION, 12);
  float rotation = -1;
  param<FloatParamC>(copy, kTransform, ExtendedImageEffectC::ROTATION)->get_value(0, &rotation);
  EXPECT_EQ(rotation, 0.0f);
  // The copy's parameters report to the copy's groups.
  EXPECT_EQ(copy->get_param_group(kBlur)->get_param(0)->get_parent(), copy->get_param_group(kBlur));
  // Shared groups mean that a parameter changed through the effect is changed in the undo copy
  // too.
  ReleasablePtr<EditableC> undo(effect->clone());
  EXPECT_EQ(dynamic_cast<ExtendedImageEffectC*>(undo.get())->get_param_group(2), effect->get_param_group(2));
}

TEST_F(ExtendedImageEffectTest, AcceptFileSetsTheSource) {
  // Handing over a file works like linking it by hand: the quad's right edge is at 256 / 2 = 128.
  effect->accept_file(0, picture_handle.get());
  EXPECT_EQ(param<FileParamC>(effect.get(), kAttributes, ImageAttributesGroupC::IMAGE_SOURCE)->get_file(0),
            picture_handle.get());
  EXPECT_EQ(render()[0].points[2].x, 128.0f);
}

TEST(ExtendedImageDesc, Answers) {
  ExtendedImageDescC* desc = get_extended_image_desc();
  EXPECT_EQ(desc->get_class_type(), CLASS_TYPE_EFFECT);
  EXPECT_EQ(desc->get_class_id(), ClassIdC(0x66600011, 0x10));
  EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(SUPERCLASS_EFFECT));
  EXPECT_STREQ(desc->get_name(), "KVR Extended Image");
  EXPECT_STREQ(desc->get_description(), "KVR Extended Image Effect");
  EXPECT_EQ(desc->get_extension_count(), 0);
  // With no extensions, even index 0 gives null.
  EXPECT_EQ(desc->get_extension(0), nullptr);
  EXPECT_EQ(desc->get_required_device_count(), 1);
  EXPECT_EQ(desc->get_required_device(0), CLASS_OPENGL_DEVICEDRIVER);
  // The caller owns what create returns; the pointer releases it when the test ends.
  ReleasablePtr<ReleasableObjectC> object(desc->create());
  auto* effect = dynamic_cast<EffectC*>(object.get());
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->get_class_name(), "KVR Extended Image");
  EXPECT_EQ(effect->get_flags(), 0x24u);
}

}  // namespace
