// A scene of many small meshes under an ordinary vertex program, which places
// the vertices by the modelview-projection matrix, played as the show plays a
// scene: every mesh is drawn, and the frame bound is far from reached.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/shader_constants.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/gl_image.h"
#include "tests/engine/support/square_mesh.h"
#include "tests/support/scene_gl_player.h"

namespace {

constexpr int kSide = 320;
constexpr int kColumns = 40;
constexpr int kRows = 25;
// The camera shows 8 x 8 units around the origin.
constexpr float kView = 8.0f;

// 10 units in front of the origin, looking down -z, 4 units each way at the origin.
RefPtr<CameraNode> Camera10() {
  RefPtr<Camera> lens = new Camera();
  lens->fov = 43.60282f;
  lens->target_distance = 4.0f;
  lens->near_distance = 1.0f;
  lens->far_distance = 100.0f;
  lens->clip_near = 1.0f;
  lens->clip_far = 100.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->local_translate = Vector3(0.0f, 0.0f, 10.0f);
  return node;
}

// The centre of a cell of the grid, in scene units from its lower left corner.
float CellX(int column) {
  return (static_cast<float>(column) + 0.5f) * kView / kColumns;
}
float CellY(int row) {
  return (static_cast<float>(row) + 0.5f) * kView / kRows;
}

class VertexProgramSceneGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(VertexProgramSceneGlTest, AThousandSmallMeshesUnderAModelviewProjectionProgramAreAllDrawn) {
  RefPtr<VertexShader> program(new VertexShader());
  program->SetProgram(0, kMvpColourVertexProgram, 9);
  RefPtr<ShaderConstants> yellow(new ShaderConstants());
  const float rgba[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  yellow->AddConstant("colour", 0, 1, ShaderConst::TYPE_STORED, 0, rgba);
  RefPtr<Node> root(new Node());
  root->AttachChild(Camera10());
  // Squares of 4 x 4 pixels, one in each cell of the grid over the view.
  const float half = 2.0f * kView / kSide;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      RefPtr<TriMesh> square = SquareMesh(half, 0.0f);
      square->local_translate = Vector3(CellX(column) - kView / 2, CellY(row) - kView / 2, 0.0f);
      square->SetVertexShader(program);
      square->SetVertexShaderConstants(yellow);
      root->AttachChild(square);
    }
  }
  SceneGlPlayerC player(kSide, kSide);
  ASSERT_NO_FATAL_FAILURE(player.OpenDevice());
  ASSERT_NO_FATAL_FAILURE(player.Load(root.Get()));
  ASSERT_NO_FATAL_FAILURE(player.Play("shaded.oxa", 0));
  const std::shared_ptr<SceneBudget>& budget = player.GetImporter()->get_budget();
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
    const std::vector<std::uint8_t> rgb = player.Draw(0.0f, ColorC(0, 0, 0, 1));
    int drawn = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const int x = static_cast<int>(CellX(column) * kSide / kView);
        const int y = static_cast<int>(CellY(row) * kSide / kView);
        const std::uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x))];
        if (p[0] > 200 && p[1] > 200 && p[2] < 50) ++drawn;
      }
    }
    EXPECT_EQ(drawn, kColumns * kRows);
    EXPECT_FALSE(budget->IsFrameSpent());
    EXPECT_LT(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT / 4);
  }
}

}  // namespace
