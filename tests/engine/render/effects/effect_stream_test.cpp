/*
 * Checks flares that travel along parallel threads, using the Vertex3f and Color4f calls they
 * produce. Update sets the phase and Draw emits one quad per flare, so a test changes fields or
 * the phase first, clears the log and then draws. A fixed seed makes the layout repeatable, which
 * lets flares from separate draws be compared by index.
 */
#include "engine/render/effects/effect_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// Writes 1 - time into one float parameter of its object.
class RampController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgRampController", &Controller::TYPE};
  explicit RampController(int param_id) : m_param_id(param_id) {}
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // Answers to a single id, so the effect's other parameters keep their values.
  bool MatchesParamId(int param_id) const override { return param_id == m_param_id; }
  bool Update(float time) override {
    *static_cast<float*>(GetObject()->GetUserData(m_param_id)) = 1.0f - time;
    return true;
  }

 protected:
  // Being protected, it rules out instances on the stack; the tests hold the controller through a
  // RefPtr.
  ~RampController() override = default;

 private:
  int m_param_id;
};

class EffectStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    effect->SetSeed(7);
    owner->AttachEffect(effect);
  }
  // The z of every flare's first corner.
  std::vector<double> FlareDepths() const {
    std::vector<double> z;
    const std::vector<GlCall> v = gl.Named("Vertex3f");
    // A flare is one quad of four vertices, hence the step of 4.
    for (size_t i = 0; i < v.size(); i += 4) z.push_back(v[i].args[2]);
    return z;
  }

  RecordingGl gl;
  ScopedGlApi scoped{gl};
  RefPtr<Node> owner{new Node()};
  RefPtr<EffectStream> effect{new EffectStream()};
};

TEST_F(EffectStreamTest, LayoutRepeatsAndFlaresWrapAtTheLength) {
  effect->Update(1.25f);
  ASSERT_TRUE(effect->Draw());
  const std::vector<GlCall> first = gl.Named("Vertex3f");
  ASSERT_EQ(first.size(), 8u * 100u * 4u);
  gl.calls.clear();
  effect->Draw();
  const std::vector<GlCall> second = gl.Named("Vertex3f");
  // Exact equality is meant: a second draw at the same phase must neither advance the flares nor
  // draw new random numbers.
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i].args, second[i].args);

  // Length 100 and speed 20: a phase of 5 brings every flare back to its distance.
  gl.calls.clear();
  effect->Update(0.0f);
  effect->Draw();
  const std::vector<double> at_zero = FlareDepths();
  gl.calls.clear();
  effect->Update(5.0f);
  effect->Draw();
  const std::vector<double> at_five = FlareDepths();
  ASSERT_EQ(at_zero.size(), at_five.size());
  for (size_t i = 0; i < at_zero.size(); ++i) EXPECT_NEAR(at_zero[i], at_five[i], 0.011) << i;
  EXPECT_EQ(gl.Named("PushAttrib")[0].args[0], 0x2044);
}

TEST_F(EffectStreamTest, CountsAreClampedAndDegenerateLengthsDrawNothing) {
  struct Case {
    int threads, flares;
    float length;
    bool drawn;
    int quads;
  };
  // Forty threads with 2 flares each give 32 quads, so the thread count is capped at 16. Zero
  // threads or a negative flare count is still a successful draw with no quads, whereas a length
  // of 0 or 0.005 makes Draw return false.
  for (const Case& c : {Case{1, 3, 100, true, 3}, Case{40, 2, 100, true, 32}, Case{0, 5, 100, true, 0},
                        Case{2, -1, 100, true, 0}, Case{2, 2, 0, false, 0}, Case{2, 2, 0.005f, false, 0}}) {
    gl.calls.clear();
    effect->threads = c.threads;
    effect->flares = c.flares;
    effect->length = c.length;
    EXPECT_EQ(effect->Draw(), c.drawn);
    EXPECT_EQ(gl.Count("Vertex3f"), 4 * c.quads);
    // A refused draw must return before it touches any GL state, as nothing would restore it.
    if (!c.drawn) {
      EXPECT_TRUE(gl.calls.empty());
    }
  }
  // Huge phases do not overflow the wrap.
  gl.calls.clear();
  effect->threads = 1;
  effect->flares = 4;
  effect->length = 100;
  // At speed 20 this is a distance of about 2e31, far outside the range of an integer, so the wrap
  // can't go through an int conversion.
  effect->Update(1e30f);
  EXPECT_TRUE(effect->Draw());
  for (double z : FlareDepths()) EXPECT_LE(std::abs(z), 100.1);
}

TEST_F(EffectStreamTest, MaterialAndAttributeControllersColourTheFlares) {
  RefPtr<MaterialState> material(new MaterialState());
  material->diffuse = ColorRGB(0.8f, 0.8f, 0.8f);
  owner->SetRenderState(material);
  RefPtr<RampController> fade(new RampController(10254));
  fade->SetMinTime(0.0f);
  fade->SetMaxTime(1.0f);
  // Attached to the effect and not to the node, because Update writes through GetObject() to the
  // object that owns the parameter.
  effect->AttachController(fade);
  effect->threads = 1;
  effect->Draw();
  const std::vector<GlCall> colours = gl.Named("Color4f");
  const std::vector<double> depths = FlareDepths();
  ASSERT_EQ(colours.size(), depths.size());
  // There is one colour per flare, so colour i belongs to depth i. A flare at depth 49.7 is (49.7
  // + 0.3) / 100 = 0.5 along its thread and should have an alpha near 0.5, while red stays at the
  // material's 0.8.
  for (size_t i = 0; i < colours.size(); ++i) {
    EXPECT_FLOAT_EQ(colours[i].args[0], 0.8f);
    // Alpha = 1 - u, u the flare's distance along the thread of length 100 (layout z of thread 0: -0.3).
    EXPECT_NEAR(colours[i].args[3], 1.0 - (depths[i] + 0.3 - (-0.0)) / 100.0, 0.05) << i;
  }
}

}  // namespace
