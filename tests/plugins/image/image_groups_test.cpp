// The "Blur", "Border" and "Render" groups of the Extended Image effect without
// a display: pass counts and pass values, evaluation and storage.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "core/params/color_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "platform/random.h"
#include "plugins/image/blur_passes.h"
#include "plugins/image/image_blur_group.h"
#include "plugins/image/image_border_group.h"
#include "plugins/image/image_render_group.h"
#include "tests/plugins/image/chunk_fixtures.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Gathers what one call of blur_pass writes, so the tests can compare plain numbers instead of a
// matrix, a colour and a time.
struct PassC {
  bool drawn;
  float angle_degrees;  // from the pass matrix
  Vector2C translation;
  Vector2C axis_x;
  float alpha;
  int32_t time;
};

// Starts from alpha 0.7 so that an expected 1.0 proves the pass wrote the alpha itself. The angle
// is read from the matrix's x axis, so it equals the rotation as long as the x scale is positive.
// `t` is the time before the pass looks back.
PassC pass_of(const BlurStateC& state, int32_t p, int32_t t = 1000) {
  Matrix2C m;
  ColorC colour(0.5f, 0.5f, 0.5f, 0.7f);
  int32_t time = t;
  PassC out;
  out.drawn = blur_pass(state, p, &m, &colour, &time);
  out.angle_degrees = std::atan2(m[0].y, m[0].x) * 180.0f / kPi;
  out.translation = m[2];
  out.axis_x = m[0];
  out.alpha = colour.a;
  out.time = time;
  return out;
}

// Leaves `step` and `alpha_step` at their defaults; the expected numbers below rest on these being
// 160 and 0.1.
BlurStateC linear_time() {
  BlurStateC s;
  s.enabled = true;
  s.time.on = true;
  s.time.frames = 2;
  s.time.step_type = BLUR_STEP_LINEAR;
  s.time.alpha_step_type = BLUR_STEP_LINEAR;
  return s;
}

// Linear stepping divides the range by the frame count: the value is start + (end - start) * digit
// / frames, and alpha drops by alpha_step * digit. With -30 to 30 over 3 frames, digit 2 gives -30
// + 60 * 2 / 3 = 10.
BlurBlockStateC linear_block(int16_t frames, float start, float end, float alpha_step = 0.1f) {
  BlurBlockStateC b;
  b.on = true;
  b.frames = frames;
  b.start = start;
  b.end = end;
  b.step_type = BLUR_STEP_LINEAR;
  b.alpha_step = alpha_step;
  b.alpha_step_type = BLUR_STEP_LINEAR;
  return b;
}

TEST(BlurPasses, SwitchedOffAndEmpty) {
  BlurStateC off;
  // A disabled blur still counts one pass, so the picture is drawn once.
  EXPECT_EQ(blur_pass_count(off), 1);
  Matrix2C m;
  ColorC colour(0.5f, 0.5f, 0.5f, 0.7f);
  int32_t time = 33;
  EXPECT_TRUE(blur_pass(off, 0, &m, &colour, &time));
  Matrix2C identity;
  identity.set_identity();
  EXPECT_EQ(m, identity);
  EXPECT_EQ(colour.a, 0.7f);  // unchanged while the blur is off
  EXPECT_EQ(time, 33);

  BlurStateC all_blocks_off;
  all_blocks_off.enabled = true;
  EXPECT_EQ(blur_pass_count(all_blocks_off), 1);
  const PassC p = pass_of(all_blocks_off, 0);
  EXPECT_TRUE(p.drawn);
  // Once the blur is enabled the pass replaces the caller's alpha: 0.7 goes in and 1.0 comes out,
  // even though no block changes anything.
  EXPECT_EQ(p.alpha, 1.0f);
  EXPECT_EQ(p.time, 1000);
}

// The count is the product of the blocks' frame counts, held between 0 and BLUR_MAX_PASSES. The
// sign is judged on the whole product: -2 * 3 gives 0, while -2 * -3 gives 6. The `on` flags are
// not set here, so the frame counts alone decide the result.
TEST(BlurPasses, PassCounts) {
  struct CaseC {
    int16_t time_frames;
    int16_t move_frames;
    int16_t scale_frames;
    int32_t count;
  };
  const CaseC cases[] = {
      {2, 1, 1, 2},           {2, 3, 1, 6},   {0, 3, 1, 0},
      {-2, 3, 1, 0},          {-2, -3, 1, 6}, {1000, 1000, 1000, BLUR_MAX_PASSES},
      {-1000, 1000, 1000, 0},
  };
  for (const CaseC& c : cases) {
    BlurStateC s;
    s.enabled = true;
    s.time.frames = c.time_frames;
    s.move_x.frames = c.move_frames;
    s.scale_y.frames = c.scale_frames;
    EXPECT_EQ(blur_pass_count(s), c.count) << c.time_frames << " " << c.move_frames << " " << c.scale_frames;
  }
}

TEST(BlurPasses, LinearTimeLooksBack) {
  const BlurStateC s = linear_time();
  ASSERT_EQ(blur_pass_count(s), 2);
  const PassC p1 = pass_of(s, 1);
  // Digit 1 of a linear time block goes back one step of 160 and loses one alpha step of 0.1;
  // digit 0 keeps both the time and full alpha.
  EXPECT_EQ(p1.time, 1000 - 160);
  EXPECT_NEAR(p1.alpha, 0.9f, 1e-6f);
  const PassC p0 = pass_of(s, 0);
  EXPECT_EQ(p0.time, 1000);
  EXPECT_EQ(p0.alpha, 1.0f);
}

TEST(BlurPasses, TimeStepTypes) {
  struct CaseC {
    int32_t type;
    int32_t digit;
    int32_t back;
  };
  // With a step of 160, linear goes back 160 * digit, quadratic 160 * digit squared and cubic 160
  // * digit cubed, so digit 2 gives 320, 640 and 1280. Exponential uses 160 * 2^digit, which means
  // that even digit 0 looks back, by 160.
  const CaseC cases[] = {
      {BLUR_STEP_LINEAR, 2, 320},      {BLUR_STEP_QUADRATIC, 2, 640},   {BLUR_STEP_KUBIC, 2, 1280},
      {BLUR_STEP_EXPONENTIAL, 0, 160}, {BLUR_STEP_EXPONENTIAL, 1, 320}, {BLUR_STEP_EXPONENTIAL, 2, 640},
  };
  for (const CaseC& c : cases) {
    BlurStateC s = linear_time();
    // Three frames are needed for digit 2 to exist. Time is the sole block with several frames, so
    // the pass number is also its digit.
    s.time.frames = 3;
    s.time.step_type = c.type;
    EXPECT_EQ(pass_of(s, c.digit).time, 1000 - c.back) << c.type << " " << c.digit;
  }
  // Huge look-backs saturate instead of wrapping.
  BlurStateC far = linear_time();
  far.time.frames = 32767;
  far.time.step = 32767;
  far.time.step_type = BLUR_STEP_EXPONENTIAL;
  // The factor 2^32766 is beyond the range of even a double, so the result has to be limited
  // before it becomes an integer. Starting at time 0, it ends at the lowest int32_t.
  EXPECT_EQ(pass_of(far, 32766, 0).time, INT32_MIN);
}

TEST(BlurPasses, RotationAndDigits) {
  BlurStateC s;
  s.enabled = true;
  s.rotation = linear_block(2, -30.0f, 30.0f);
  // Digit 0 takes the start angle at full alpha; linear stepping never reaches the end.
  const PassC p0 = pass_of(s, 0);
  EXPECT_NEAR(p0.angle_degrees, -30.0f, 1e-3f);
  EXPECT_EQ(p0.alpha, 1.0f);
  const PassC p1 = pass_of(s, 1);
  // Halfway through two frames: -30 + 60 * 1 / 2 = 0.
  EXPECT_NEAR(p1.angle_degrees, 0.0f, 1e-3f);
  EXPECT_NEAR(p1.alpha, 0.9f, 1e-6f);

  // Time 2 frames and rotation 3 frames: pass 5 has time digit 1, rotation digit 2.
  BlurStateC both = linear_time();
  both.rotation = linear_block(3, -30.0f, 30.0f);
  ASSERT_EQ(blur_pass_count(both), 6);
  // The pass number is split like a mixed-base number in which time is the slower digit: 5 = 1 * 3
  // + 2. Time goes back 160, the angle is -30 + 60 * 2 / 3 = 10, and the alpha losses of both
  // blocks add up.
  const PassC p5 = pass_of(both, 5);
  EXPECT_EQ(p5.time, 840);
  EXPECT_NEAR(p5.angle_degrees, 10.0f, 1e-3f);
  EXPECT_NEAR(p5.alpha, 1.0f - 0.1f - 0.2f, 1e-6f);
}

TEST(BlurPasses, MoveScaleAndFadedPasses) {
  BlurStateC s;
  s.enabled = true;
  s.move_x = linear_block(2, -50.0f, 50.0f);
  s.scale_y = linear_block(2, 1.0f, 3.0f);
  // pass 3: move digit 1 (x = 0), scale digit 1 (sy = 2); the move is scaled too.
  const PassC p = pass_of(s, 3);
  EXPECT_NEAR(p.translation.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.axis_x.x, 1.0f, 1e-6f);
  // The scale digit changes faster than the move digit, so pass 1 = 0 * 2 + 1 keeps the first move
  // position. The y scale of 2 leaves x at -50, and the 0.1 alpha loss comes from the scale block
  // alone.
  const PassC p1 = pass_of(s, 1);  // move digit 0 (x = -50), scale digit 1
  EXPECT_NEAR(p1.translation.x, -50.0f, 1e-4f);
  EXPECT_NEAR(p1.alpha, 0.9f, 1e-6f);

  BlurStateC faded;
  faded.enabled = true;
  // At 0.6 per step, digit 1 keeps alpha 0.4 and is drawn, while digit 2 falls to -0.2. The pass
  // is then reported as not drawn, but the negative alpha is still written out unclamped.
  faded.move_y = linear_block(3, 0.0f, 30.0f, 0.6f);
  EXPECT_TRUE(pass_of(faded, 1).drawn);
  const PassC gone = pass_of(faded, 2);
  EXPECT_FALSE(gone.drawn);
  EXPECT_NEAR(gone.alpha, 1.0f - 1.2f, 1e-6f);
}

TEST(BlurPasses, RandomValuesRepeatForTheSameSeed) {
  BlurStateC s;
  s.enabled = true;
  s.rotation.on = true;
  s.rotation.frames = 2;
  s.rotation.start = -30.0f;
  s.rotation.end = 30.0f;  // both types RANDOM (the defaults)
  platform::random_seed(1);
  // One block draws twice, first for its value and then for its alpha. The factor 3.0518509e-05 is
  // 1 / 32767, so 41 gives about 0.00125 of the 60 degree range, an angle near -29.92, and 18467
  // takes about 0.056 off the alpha.
  const PassC a = pass_of(s, 1);
  // The generator's first values after seed 1 are 41 and 18467.
  EXPECT_NEAR(a.angle_degrees, -30.0f + 41.0f * 3.0518509e-05f * 60.0f, 1e-3f);
  EXPECT_NEAR(a.alpha, 1.0f - 18467.0f * 3.0518509e-05f * 0.1f, 1e-6f);
  // The generator carries its state from call to call. Without a new seed this pass would draw
  // 6334 and 26500 and differ from the first.
  platform::random_seed(1);
  const PassC b = pass_of(s, 1);
  EXPECT_EQ(a.angle_degrees, b.angle_degrees);
  EXPECT_EQ(a.alpha, b.alpha);

  // Several random blocks draw in a fixed order: move x value and alpha, then move y.
  BlurStateC moves;
  moves.enabled = true;
  for (BlurBlockStateC* block : {&moves.move_x, &moves.move_y}) {
    block->on = true;
    block->start = -50.0f;
    block->end = 50.0f;
  }
  platform::random_seed(1);  // then 41, 18467, 6334, 26500
  // Random stepping applies to digit 0 as well, unlike linear stepping, where digit 0 is the plain
  // start. The draws give x near -49.87, y near -30.67 and an alpha of about 0.863; changing the
  // order of the draws would change all three.
  const PassC m = pass_of(moves, 0);
  EXPECT_NEAR(m.translation.x, -50.0f + 41.0f * 3.0518509e-05f * 100.0f, 1e-3f);
  EXPECT_NEAR(m.translation.y, -50.0f + 6334.0f * 3.0518509e-05f * 100.0f, 1e-3f);
  EXPECT_NEAR(m.alpha, 1.0f - (18467.0f + 26500.0f) * 3.0518509e-05f * 0.1f, 1e-5f);
}

// Yields null if the parameter is not a P. The callers use the result directly, so the ID and the
// type have to match.
template <class P>
P* group_param(ParamGroupC* g, int id) {
  return dynamic_cast<P*>(g->get_param(id));
}

TEST(ImageBlurGroup, EvaluationReadsFramesOnlyForBlocksThatAreOn) {
  ReleasablePtr<ImageBlurGroupC> blur(new ImageBlurGroupC(static_cast<EffectC*>(nullptr)));
  ASSERT_EQ(blur->get_param_count(), 42);
  EXPECT_STREQ(blur->get_param(ImageBlurGroupC::TIME + 1)->get_name(), "  Frames");
  EXPECT_STREQ(blur->get_param(ImageBlurGroupC::SCALE_Y + 2)->get_name(), "  Start Scale");
  EXPECT_EQ(blur->get_param(ImageBlurGroupC::SCALE_Y + 2)->get_increment(), 5.0f);
  EXPECT_EQ(blur->get_param(ImageBlurGroupC::SCALE_X + 2)->get_increment(), 0.01f);
  EXPECT_EQ(group_param<IntParamC>(blur.get(), ImageBlurGroupC::TIME + 5)->get_max(), 2);
  EXPECT_EQ(group_param<IntParamC>(blur.get(), ImageBlurGroupC::TIME + 5)->get_label_count(), 5);
  const int32_t on = 1, frames = 4, frames_off = 9;
  group_param<IntParamC>(blur.get(), ImageBlurGroupC::ENABLED)->set_value(0, &on);
  group_param<IntParamC>(blur.get(), ImageBlurGroupC::MOVE_X)->set_value(0, &on);
  group_param<IntParamC>(blur.get(), ImageBlurGroupC::MOVE_X + 1)->set_value(0, &frames);
  // Rotation stays switched off, so its 9 must not reach the state. The pass count multiplies
  // frames without looking at the switches, and evaluation keeps an off block out by leaving its
  // frames at 1: the total is 4, not 36.
  group_param<IntParamC>(blur.get(), ImageBlurGroupC::ROTATION + 1)->set_value(0, &frames_off);
  blur->eval(0);
  EXPECT_EQ(blur->get_state().move_x.frames, 4);
  EXPECT_EQ(blur->get_state().rotation.frames, 1);
  EXPECT_EQ(blur->get_state().rotation.start, -30.0f);
  EXPECT_EQ(blur->get_pass_count(), 4);
  // Saved as 0x1000 then 0x2000 + ID, all of version 2.
  const auto inner = chunks::entry_children(chunks::saved(blur.get()));
  // One leading chunk plus one for each of the 42 parameters. Because the chunk ID is 0x2000 plus
  // the parameter ID, renumbering the parameters would change the stored format.
  ASSERT_EQ(inner.size(), 43u);
  EXPECT_EQ(inner[0].id, 0x1000u);
  for (size_t i = 1; i < inner.size(); ++i) {
    EXPECT_EQ(inner[i].id, 0x2000u + (i - 1));
    EXPECT_EQ(inner[i].version, 2u);
  }
}

TEST(ImageBorderGroup, StorageOrderAndEvaluation) {
  ReleasablePtr<ImageBorderGroupC> border(new ImageBorderGroupC(static_cast<EffectC*>(nullptr)));
  // The two corners get different values, so mixing them up shows both in the state and after
  // loading.
  group_param<Vector2ParamC>(border.get(), ImageBorderGroupC::BL_SHIFT)->set_value(0, Vector2C(-1, -2));
  group_param<Vector2ParamC>(border.get(), ImageBorderGroupC::UL_SHIFT)->set_value(0, Vector2C(-3, 4));
  const int32_t size = 20000;
  group_param<IntParamC>(border.get(), ImageBorderGroupC::SIZE)->set_value(0, &size);
  border->eval(0);
  EXPECT_FALSE(border->get_state().on);
  EXPECT_EQ(border->get_state().shift[0], Vector2C(0, 0));  // nothing else is read while off
  const int32_t on = 1;
  group_param<IntParamC>(border.get(), ImageBorderGroupC::BORDER)->set_value(0, &on);
  // The state is a snapshot taken by eval, so the switch needs a second evaluation to show. This
  // one also reads the values set earlier and limits the size of 20000 to 10000.
  border->eval(0);
  EXPECT_TRUE(border->get_state().on);
  EXPECT_EQ(border->get_state().size, 10000);
  EXPECT_EQ(border->get_state().shift[0], Vector2C(-1, -2));
  EXPECT_EQ(border->get_state().shift[3], Vector2C(-3, 4));

  const auto document = chunks::saved(border.get());
  const auto inner = chunks::entry_children(document);
  // The order in the file is fixed and is not sorted by ID: 0x5000 comes before 0x3000.
  const std::vector<uint32_t> order = {0x1000, 0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003};
  ASSERT_EQ(inner.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(inner[i].id, order[i]);
    EXPECT_EQ(inner[i].version, 2u);
  }
  // A fresh group has none of the shifts set above, so its values can come only from the chunks.
  ReleasablePtr<ImageBorderGroupC> loaded(new ImageBorderGroupC(static_cast<EffectC*>(nullptr)));
  EXPECT_EQ(chunks::load_into(document, loaded.get()), CHUNK_END);
  loaded->eval(0);
  EXPECT_EQ(loaded->get_state().shift[0], Vector2C(-1, -2));  // 0x8002 holds "BL Shift"
  EXPECT_EQ(loaded->get_state().shift[3], Vector2C(-3, 4));
}

TEST(ImageRenderGroup, DefaultsEvaluateToTheDocumentedState) {
  ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  ASSERT_EQ(render->get_param_count(), 48);
  render->eval(0);
  const RenderStatesC& s = render->get_state();
  EXPECT_EQ(s.clear_depth, 1);
  EXPECT_EQ(s.depth_value, 1.0f);
  EXPECT_EQ(s.src_blend, GL_SRC_ALPHA);
  EXPECT_EQ(s.dst_blend, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(s.depth_function, GL_LEQUAL);
  EXPECT_EQ(s.stencil_function, GL_ALWAYS);
  EXPECT_EQ(s.red_mask, 1);
  EXPECT_EQ(s.depth_mask, 1);
  // The UNSET values stand for "not chosen" and are kept apart from off, which is 0 for a switch.
  EXPECT_EQ(s.alpha_test, RENDER_SWITCH_UNSET);
  EXPECT_EQ(s.alpha_function, RENDER_VALUE_UNSET);
  EXPECT_EQ(s.stencil_sfail, RENDER_VALUE_UNSET);
  EXPECT_EQ(s.stencil_mask, -1);
  EXPECT_EQ(s.stipple_pattern, 0);  // -1 brought into 0..65535
  EXPECT_EQ(s.cull_face, 1);
  EXPECT_EQ(s.culling, 1);
  EXPECT_EQ(s.ambient, ColorC(0.2f, 0.2f, 0.2f, 1.0f));
}

// Each case sets one parameter and reads one state field through a member pointer. Blend labels do
// not follow the numeric order of the GL constants: source label 4 is GL_SRC_ALPHA_SATURATE, which
// is larger than GL_DST_ALPHA at label 7. Mask labels are reversed, with label 1 giving 0, and a
// label of -1 passes through as -1 for blend factors and masks.
TEST(ImageRenderGroup, LabelsMapToGlValues) {
  struct CaseC {
    int id;
    int32_t label;
    int32_t RenderStatesC::*field;
    int32_t expected;
  };
  const CaseC cases[] = {
      {ImageRenderGroupC::SRC_BLEND_FACTOR, 7, &RenderStatesC::src_blend, GL_DST_ALPHA},
      {ImageRenderGroupC::SRC_BLEND_FACTOR, 4, &RenderStatesC::src_blend, GL_SRC_ALPHA_SATURATE},
      {ImageRenderGroupC::SRC_BLEND_FACTOR, -1, &RenderStatesC::src_blend, -1},
      {ImageRenderGroupC::DST_BLEND_FACTOR, 2, &RenderStatesC::dst_blend, GL_SRC_COLOR},
      {ImageRenderGroupC::DEPTH_FUNCTION, 0, &RenderStatesC::depth_function, GL_NEVER},
      {ImageRenderGroupC::STENCIL_DPPASS, 5, &RenderStatesC::stencil_dppass, GL_INVERT},
      {ImageRenderGroupC::STENCIL_SFAIL, 0, &RenderStatesC::stencil_sfail, GL_ZERO},
      {ImageRenderGroupC::LOGIC_OP_MODE, 6, &RenderStatesC::logic_op_mode, GL_XOR},
      {ImageRenderGroupC::LOGIC_OP_MODE, 15, &RenderStatesC::logic_op_mode, GL_SET},
      {ImageRenderGroupC::RED_COLOR_MASK, 1, &RenderStatesC::red_mask, 0},
      {ImageRenderGroupC::DEPTH_MASK, -1, &RenderStatesC::depth_mask, -1},
  };
  for (const CaseC& c : cases) {
    // A new group for each case keeps an earlier label from affecting the next result.
    ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
    group_param<IntParamC>(render.get(), c.id)->set_value(0, &c.label);
    render->eval(0);
    EXPECT_EQ(render->get_state().*c.field, c.expected) << c.id << " " << c.label;
  }
  // Switches keep their low byte: "N/A" becomes 255.
  ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  const int32_t na = -1;
  group_param<IntParamC>(render.get(), ImageRenderGroupC::CULL_FACE)->set_value(0, &na);
  render->eval(0);
  EXPECT_EQ(render->get_state().cull_face, RENDER_SWITCH_UNSET);
}

TEST(ImageRenderGroup, StorageOrderAndVersions) {
  ReleasablePtr<ImageRenderGroupC> render(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  const int32_t enabled = 1;
  group_param<IntParamC>(render.get(), ImageRenderGroupC::BLENDING)->set_value(0, &enabled);
  const auto document = chunks::saved(render.get());
  const auto inner = chunks::entry_children(document);
  // One leading chunk and 48 parameters. The IDs count in decimal digits, so 0x9009 is followed by
  // 0x9010, and 0x9043 sits between 0x9018 and 0x9019; they cannot be computed from the position.
  const std::vector<uint32_t> order = {0x1000, 0x3000, 0x5000, 0x7000, 0x8000, 0x9000, 0x9001, 0x9002, 0x9003, 0x9004,
                                       0x9005, 0x9006, 0x9007, 0x9008, 0x9009, 0x9010, 0x9011, 0x9012, 0x9013, 0x9014,
                                       0x9015, 0x9016, 0x9017, 0x9018, 0x9043, 0x9019, 0x9020, 0x9021, 0x9022, 0x9023,
                                       0x9024, 0x9025, 0x9026, 0x9027, 0x9028, 0x9029, 0x9030, 0x9031, 0x9032, 0x9033,
                                       0x9034, 0x9035, 0x9036, 0x9037, 0x9038, 0x9039, 0x9040, 0x9041, 0x9042};
  ASSERT_EQ(inner.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(inner[i].id, order[i]) << i;
  // Read back with version 2; the same chunks as version 1 leave the defaults.
  ReleasablePtr<ImageRenderGroupC> loaded(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  chunks::load_into(document, loaded.get());
  loaded->eval(0);
  EXPECT_EQ(loaded->get_state().blending, 1);
  // The same IDs and bytes marked as version 1 are passed over, so blending stays at its default
  // of 0 although the chunk holds 1.
  std::vector<chunks::ChunkC> old = inner;
  for (auto& c : old) c.version = 1;
  ReleasablePtr<ImageRenderGroupC> untouched(new ImageRenderGroupC(static_cast<EffectC*>(nullptr)));
  chunks::load_into(chunks::wrap_raw(old), untouched.get());
  untouched->eval(0);
  EXPECT_EQ(untouched->get_state().blending, 0);
}

}  // namespace
