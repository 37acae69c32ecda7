// The debug tree of every effect shows the EffectState part under child 0 and
// the Object part under that, with their own lines.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/ref_ptr.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/effects/effect_tex_transformer.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/string_tree_levels.h"

namespace {

// One effect class under test: the name its top line must start with, and a factory that makes a
// fresh instance when the loop reaches it.
struct Case {
  const char* kind;
  // Hands back a bare new object, so the caller has to put it in a RefPtr at once to own and
  // release it.
  std::function<EffectState*()> make;
};

TEST(EffectStringTreeTest, EffectStateAndObjectPartsLieUnderTheEffect) {
  StartEngine();
  const std::vector<Case> cases = {
      {"QsgEffectModel", [] { return new EffectModel(); }},
      {"QsgEffectBillboard", [] { return new EffectBillboard(); }},
      {"QsgEffectBillboardWithTrail", [] { return new EffectBillboardWithTrail(); }},
      {"QsgEffectStream", [] { return new EffectStream(); }},
      {"QsgEffectMetaballs", [] { return new EffectMetaballs(); }},
      {"QsgEffectSpikes", [] { return new EffectSpikes(); }},
      {"QsgEffectTexDisplacement", [] { return new EffectTexDisplacement(); }},
      {"QsgEffectTexTransformer", [] { return new EffectTexTransformer(); }},
      {"QsgEffectTCBCurveField", [] { return new EffectTCBCurveField(); }},
      {"QsgEffectTCBCurveMorph", [] { return new EffectTCBCurveMorph(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RefPtr<EffectState> effect(c.make());
    effect->SetName("fx");
    effect->SetId(4711);
    // Index 0 is the concrete effect, 1 its EffectState part and 2 the Object part, outermost
    // first.
    const std::vector<StringTreeLevel> levels = BasePartLevels(*effect);
    EXPECT_EQ(levels.size(), 3u);
    // A wrong depth is reported above and the loop goes on to the other effects; skipping here
    // keeps the indexing below in range.
    if (levels.size() != 3u) continue;
    // Only the start of the title is fixed. Including " <fx>" still tells similar kinds apart:
    // "QsgEffectBillboard <fx>" is not a prefix of "QsgEffectBillboardWithTrail <fx>".
    EXPECT_TRUE(StartsWith(levels[0].title, std::string(c.kind) + " <fx>")) << levels[0].title;
    EXPECT_TRUE(StartsWith(levels[1].title, "QsgEffectState <fx>")) << levels[1].title;
    EXPECT_TRUE(levels[1].lines.empty());
    EXPECT_TRUE(StartsWith(levels[2].title, "QsgObject <fx>")) << levels[2].title;
    // The whole list is compared, so an extra line or a changed order fails too.
    EXPECT_EQ(levels[2].lines, (std::vector<std::string>{"ID = 4711", "host link false"}));
  }
}

}  // namespace
