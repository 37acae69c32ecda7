/*
 * Exercises shaders, their constant lists, the OpenGL camera and the effect model by saving,
 * reloading and comparing them, and by reading back the GL calls they issue. The stream tests
 * build an object, turn it into bytes through a Stream, load those bytes into a second Stream and
 * compare the copy with the source. The GL tests install a RecordingGl through ScopedGlApi, clear
 * its call list between steps and check the names and arguments left there. The engine is started
 * once for the suite, before its first test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/effect_model.h"
#include "engine/render/opengl_camera.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/render_registry.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

class ShaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  // The caller supplies the loading stream, so it outlives this call and can be queried further.
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value;
  // a wrong object count therefore yields null, which callers catch with ASSERT_TRUE(back).
  template <class T>
  static RefPtr<T> RoundTrip(Object* object, Stream& in) {
    const std::vector<uint8_t> data = SaveObjects({object});
    EXPECT_TRUE(LoadObjects(in, data));
    EXPECT_EQ(1, in.GetTopLevelCount());
    return in.GetTopLevelCount() == 1 ? in.GetTopLevel(0)->CastTo<T>() : nullptr;
  }

  // The name "a" appears twice, at positions 0 and 2, so lookup by name has a tie to settle. The
  // first entry has size 2 and carries eight floats, four per unit; the other two are added
  // without data.
  static RefPtr<ShaderConstants> ThreeConstants() {
    RefPtr<ShaderConstants> list(new ShaderConstants());
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    list->AddConstant("a", 0, 2, ShaderConst::TYPE_STORED, 0, a);
    list->AddConstant("b", 4, 1, 6, 3);
    list->AddConstant("a", 5, 1, 22, 1);
    return list;
  }
};

TEST_F(ShaderTest, VertexShaderStreamRoundTrip) {
  const int hints[8] = {0, 1, -1, 3, -1, -1, -1, 7};
  RefPtr<VertexShader> shader(new VertexShader(ThreeConstants(), 5, 6, -1, hints));
  shader->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  shader->SetProgram(1, "second", 12);
  // Renderer data is run-time state that the stream leaves out: 1234 goes in, and the loaded
  // shader must show 0.
  shader->renderer_data[0] = 1234;
  Stream in;
  RefPtr<VertexShader> back = RoundTrip<VertexShader>(shader, in);
  ASSERT_TRUE(back);
  EXPECT_STREQ("!!ARBvp1.0\nEND\n", back->GetProgram(0));
  EXPECT_STREQ("second", back->GetProgram(1));
  EXPECT_EQ(9, back->GetVersion(0));
  EXPECT_EQ(12, back->GetVersion(1));
  EXPECT_EQ(0u, back->renderer_data[0]);
  EXPECT_EQ(5, back->vertex_hint);
  EXPECT_EQ(6, back->normal_hint);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hints[i], back->texture_hints[i]);
  ASSERT_NE(nullptr, back->GetConstants());
  ASSERT_EQ(3, back->GetConstants()->GetCount());
  EXPECT_EQ(8.0f, back->GetConstants()->GetConstant(0)->GetData()[7]);
  // The copy must need as many bytes as its source, which can expose differences in fields not
  // compared above.
  EXPECT_EQ(shader->GetStreamSize(), back->GetStreamSize());
  EXPECT_TRUE(back->IsDerived(Shader::TYPE));
}

TEST_F(ShaderTest, ConstantListsShareTheirConstantsThroughAStream) {
  RefPtr<ShaderConstants> first = ThreeConstants();
  // The copied list is a second ShaderConstants object over the same three constants. Both shaders
  // go into one stream, and after loading the two lists must still point at the same ShaderConst
  // objects, compared by address, not at equal copies.
  RefPtr<ShaderConstants> second(new ShaderConstants(*first));
  RefPtr<PixelShader> one(new PixelShader(first));
  RefPtr<PixelShader> two(new PixelShader(second));
  Stream out;
  out.AddTopLevel(one);
  out.AddTopLevel(two);
  std::vector<uint8_t> data;
  ASSERT_TRUE(out.SaveToBuffer(data));
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  ASSERT_EQ(2, in.GetTopLevelCount());
  ShaderConstants* a = in.GetTopLevel(0)->CastTo<Shader>()->GetConstants();
  ShaderConstants* b = in.GetTopLevel(1)->CastTo<Shader>()->GetConstants();
  ASSERT_EQ(3, a->GetCount());
  EXPECT_STREQ("b", a->GetConstant(1)->GetConstName());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a->GetConstant(i), b->GetConstant(i));
  // The first of two constants of one name is found.
  EXPECT_EQ(a->GetConstant(0), a->FindConstant("a").Get());
  EXPECT_EQ(nullptr, a->FindConstant(nullptr).Get());
}

TEST_F(ShaderTest, HostileConstantRecordsFailTheLoad) {
  // A constant list of one entry whose count claims far more links than bytes remain.
  RefPtr<ShaderConstants> list(new ShaderConstants());
  list->AddConstant("x", 0, 1, 23, 0);
  std::vector<uint8_t> data = SaveObjects({list});
  // Loading the unpatched bytes first shows they are well formed, so the failure expected at the
  // end comes from the changed count alone.
  Stream probe;
  ASSERT_TRUE(LoadObjects(probe, data));
  // Patch every int32 of value 1 that precedes a link (the count) to a huge one.
  bool patched = false;
  // The scan moves one byte at a time and copies with memcpy, because a match need not be aligned
  // for int32_t. A match is the value 1 followed directly by the value 2, taken as the one-entry
  // count and its link. The loop stops after changing the first such pair.
  for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
    int32_t v;
    std::memcpy(&v, &data[i], 4);
    if (v == 1 && i + 8 <= data.size()) {
      int32_t link;
      std::memcpy(&link, &data[i + 4], 4);
      if (link == 2) {
        const int32_t huge = 0x7fffffff;
        std::memcpy(&data[i], &huge, 4);
        patched = true;
        break;
      }
    }
  }
  // Tells a changed stream layout, where no pair was found, from a loader that accepts the huge
  // count.
  ASSERT_TRUE(patched);
  Stream in;
  // LoadFromMemory is called directly, since LoadObjects would go on to register and post-load
  // whatever the refused load left behind.
  EXPECT_FALSE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
}

// A key is 0x5000 plus 16 times the constant's position in the list plus the float's offset within
// it. So 0x5000 + 16 + 1 is float 1 of "second", while offset 5 is past its four floats and gives
// null. Keys below 0x5000, or for position 2 in this list of two, give null as well.
TEST_F(ShaderTest, UserDataKeysAddressConstantFloats) {
  RefPtr<ShaderConstants> list(new ShaderConstants());
  list->AddConstant("first", 0, 2, 23, 0);
  list->AddConstant("second", 2, 1, 23, 0);
  EXPECT_EQ(list->GetConstant(1)->GetData() + 1, list->GetUserData(0x5000 + 16 + 1));
  EXPECT_EQ(nullptr, list->GetUserData(0x5000 + 16 + 5));
  EXPECT_EQ(list->GetConstant(0)->GetData() + 7, list->GetUserData(0x5000 + 7));
  EXPECT_EQ(nullptr, list->GetUserData(0x4fff));
  EXPECT_EQ(nullptr, list->GetUserData(0x5000 + 32));
}

TEST_F(ShaderTest, FileFormRoundTripAndMalformedFiles) {
  RefPtr<VertexShader> shader(new VertexShader());
  shader->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  shader->SetConstants(ThreeConstants());
  std::stringstream file;
  shader->Write(file);
  const std::string bytes = file.str();
  // 11 hints, then N = 1 and one entry of index 0.
  int32_t n = 0;
  std::memcpy(&n, bytes.data() + 44, 4);
  EXPECT_EQ(1, n);

  RefPtr<VertexShader> back(new VertexShader());
  std::stringstream in(bytes);
  ASSERT_TRUE(back->Read(in));
  EXPECT_STREQ("!!ARBvp1.0\nEND\n", back->GetProgram(0));
  EXPECT_EQ(nullptr, back->GetProgram(1));
  ASSERT_EQ(3, back->GetConstants()->GetCount());
  EXPECT_STREQ("b", back->GetConstants()->GetConstant(1)->GetConstName());
  EXPECT_EQ(6, back->GetConstants()->GetConstant(1)->GetType());

  // N = 0 leaves no texts and default versions.
  std::string empty(44, '\0');
  // The bytes are 44 zeros for the hints, N = 0 and four more zeros. The shader still holds the
  // text of the earlier read, so a null program here also shows that Read replaces old contents.
  empty += std::string(8, '\0');
  std::stringstream none(empty);
  ASSERT_TRUE(back->Read(none));
  EXPECT_EQ(nullptr, back->GetProgram(0));
  EXPECT_EQ(Shader::DEFAULT_VERSION, back->GetVersion(0));

  // Truncations and huge lengths or counts are refused, never allocated.
  for (std::size_t cut : {std::size_t{10}, std::size_t{50}, bytes.size() - 3}) {
    std::stringstream shorter(bytes.substr(0, cut));
    EXPECT_FALSE(back->Read(shorter)) << cut;
  }
  std::string huge = bytes;
  const int32_t big = 0x7ffffff0;
  // Offset 52 is 44 bytes of hints, 4 for N and 4 for the entry's index.
  std::memcpy(&huge[52], &big, 4);  // text length of entry 0
  std::stringstream hostile(huge);
  EXPECT_FALSE(back->Read(hostile));
}

TEST_F(ShaderTest, StringTreesShowTheirFields) {
  RefPtr<ShaderConst> c(new ShaderConst("c", 3, 2, 23, 0));
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(c->GetData(), values, sizeof values);
  std::unique_ptr<StringTree> tree(c->BuildStringTree(true));
  EXPECT_EQ("data = [1.00,2.00,3.00,4.00], [5.00,6.00,7.00,8.00]", tree->GetString(3));
  // A long data text is cut at 1023 characters.
  RefPtr<ShaderConst> big(new ShaderConst("big", 0, 200, 23, 0));
  // With zeros, a group of four floats prints as 21 characters, plus two for the separator, so 200
  // groups would come to 4598.
  EXPECT_EQ(1023u, big->FormatData().size());

  RefPtr<PixelShader> shader(new PixelShader());
  shader->SetProgram(0, "text", 10);
  // A pixel shader: its title and one child, the shader's own tree.
  std::unique_ptr<StringTree> shader_tree(shader->BuildStringTree(true));
  ASSERT_EQ(1, shader_tree->GetStringCount());
  EXPECT_EQ(0u, shader_tree->GetString(0).find("QsgPixelShader "));
  ASSERT_EQ(1, shader_tree->GetChildCount());
  EXPECT_EQ(0u, shader_tree->GetChild(0)->GetString(0).find("QsgShader "));
  EXPECT_EQ("program[0] source = text", shader_tree->GetChild(0)->GetString(2));
  // The qualified call skips virtual dispatch and builds the Shader part alone. String 2 is the
  // text of slot 0; string 4 is that of slot 1, which was not set and so prints NONE.
  std::unique_ptr<StringTree> base(shader->Shader::BuildStringTree(true));
  EXPECT_EQ("program[1] source = NONE", base->GetString(4));
  EXPECT_EQ("program[0] source = text", base->GetString(2));

  RefPtr<ShaderConstants> list(new ShaderConstants());
  list->AddConstant("x", 0, 1, 23, 0);
  std::unique_ptr<StringTree> list_tree(list->BuildStringTree(true));
  EXPECT_EQ("quantity = 1", list_tree->GetString(1));
}

TEST_F(ShaderTest, OpenGLCameraViewportFrustumAndStream) {
  RecordingGl gl;
  ScopedGlApi use(gl);
  RefPtr<OpenGLCamera> camera(new OpenGLCamera());
  // The order is left, right, top, bottom, as fractions of the window. Once ApplyResize supplies
  // 800 by 600, x is 0.25 * 800 = 200, the width 0.5 * 800 = 400 and the height 600.
  camera->SetViewport(0.25f, 0.75f, 1.0f, 0.0f);
  camera->ApplyViewport();
  EXPECT_TRUE(gl.Has("Viewport", {0, 0, 0, 0}));  // scales still 0
  gl.calls.clear();
  camera->ApplyResize(800, 600);
  EXPECT_TRUE(gl.Has("Viewport", {200, 0, 400, 600}));
  // SetFrustum takes near, far, left, right, top, bottom, but glFrustum takes left, right, bottom,
  // top, near, far. Top 0.4 is therefore args[3] and far 100 is args[5].
  camera->SetFrustum(1.0f, 100.0f, -0.5f, 0.5f, 0.4f, -0.4f);
  gl.calls.clear();
  camera->ApplyFrustum();
  EXPECT_EQ("MatrixMode LoadIdentity Frustum", gl.Names());
  const std::vector<GlCall> frustum = gl.Named("Frustum");
  ASSERT_EQ(1u, frustum.size());
  EXPECT_FLOAT_EQ(-0.5f, float(frustum[0].args[0]));
  EXPECT_FLOAT_EQ(0.4f, float(frustum[0].args[3]));
  EXPECT_FLOAT_EQ(100.0f, float(frustum[0].args[5]));

  Stream in;
  RefPtr<OpenGLCamera> back = RoundTrip<OpenGLCamera>(camera, in);
  ASSERT_TRUE(back);
  EXPECT_EQ(800.0f, back->viewport_scale_x);
  EXPECT_EQ(600.0f, back->viewport_scale_y);
  float l, r, t, b;
  back->GetViewport(l, r, t, b);
  EXPECT_EQ(0.25f, l);
  EXPECT_EQ(camera->GetStreamSize(), back->GetStreamSize());

  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();

  VeldOGLRenderer& renderer = *renderer_ref;
  EXPECT_TRUE(renderer.IsDerived(OpenGLRenderer::TYPE));
  EXPECT_TRUE(renderer.IsDerived(Renderer::TYPE));
  EXPECT_EQ(320, renderer.GetWidth());
  EXPECT_EQ(200, renderer.GetHeight());
}

// The cases cover a near or far plane that is not positive, pairs of equal planes, an infinite far
// plane and a NaN side. ApplyFrustum must still reset the matrix to identity but leave out the
// Frustum call.
TEST_F(ShaderTest, OpenGLCameraLoadsNoFrustumGlWouldRefuse) {
  struct Case {
    float near_value, far_value, left, right, top, bottom;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 10.0f, -1, 1, 1, -1},  {-1.0f, 10.0f, -1, 1, 1, -1},
      {1.0f, -10.0f, -1, 1, 1, -1}, {2.0f, 2.0f, -1, 1, 1, -1},
      {1.0f, 10.0f, 1, 1, 1, -1},   {1.0f, 10.0f, -1, 1, 1, 1},
      {1.0f, inf, -1, 1, 1, -1},    {1.0f, 10.0f, std::nanf(""), 1, 1, -1},
  };
  RecordingGl gl;
  ScopedGlApi use(gl);
  RefPtr<OpenGLCamera> camera(new OpenGLCamera());
  for (const Case& c : cases) {
    camera->SetFrustum(c.near_value, c.far_value, c.left, c.right, c.top, c.bottom);
    gl.calls.clear();
    camera->ApplyFrustum();
    EXPECT_EQ("MatrixMode LoadIdentity", gl.Names()) << c.near_value << " " << c.far_value << " " << c.left;
  }
}

TEST_F(ShaderTest, EffectModelStreamsAndDrawsOnlyForMeshes) {
  RecordingGl gl;
  ScopedGlApi use(gl);
  RefPtr<Node> node(new Node());
  RefPtr<EffectModel> on_node(new EffectModel());
  node->AttachEffect(on_node);
  EXPECT_TRUE(on_node->Draw());
  EXPECT_TRUE(gl.calls.empty());

  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
  RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 1, indices, nullptr));
  RefPtr<EffectModel> model(new EffectModel());
  mesh->AttachEffect(model);
  // Draw returns true for the plain node, the quad mesh and the triangle mesh alike, so its result
  // does not tell whether something was drawn; the recorded calls do.
  mesh->SetPrimitiveType(TriMesh::PT_QUADS);
  EXPECT_TRUE(model->Draw());
  EXPECT_TRUE(gl.calls.empty());
  mesh->SetPrimitiveType(TriMesh::PT_TRIANGLES);
  EXPECT_TRUE(model->Draw());
  EXPECT_TRUE(gl.Has("DrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT}));

  Stream in;
  RefPtr<TriMesh> back = RoundTrip<TriMesh>(mesh, in);
  ASSERT_TRUE(back);
  ASSERT_NE(nullptr, back->GetEffects());
  EXPECT_EQ(0, back->GetEffects()->GetKind());
  // The back pointer must lead to the loaded mesh, so loading has to set it anew.
  EXPECT_EQ(back.Get(), back->GetEffects()->GetOwner());
  EXPECT_TRUE(back->GetEffects()->IsExactly(EffectModel::TYPE));
}

}  // namespace
