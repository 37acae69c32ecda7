/*
 * Runs four effects on a real GL context and judges them by pixels, GL errors and the state they
 * leave behind. SetUp gives each test a new 64 by 64 device with identity matrices, so x and y
 * from -1 to 1 fill the view and a coordinate c falls on pixel (c + 1) * 32. Tests then draw,
 * check glGetError and read single pixels chosen well inside or outside the expected shape.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/foundation/node.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/effects/effect_tex_transformer.h"
#include "engine/startup/engine_startup.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

class EffectsGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    device = gltest::make_device(64, 64);
    // A fatal failure in SetUp makes the test framework skip the test body, so no GL call runs
    // without a device.
    ASSERT_NE(nullptr, device.get());
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Lighting, depth, culling and texturing are off so that a pixel shows the plain vertex
    // colour, whichever way a quad faces.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Reads off an error the setup may have left, so that a later one comes from the test itself.
    glGetError();
  }

  static RefPtr<TriMesh> Mesh(int vertex_count, int triangles) {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(vertex_count));
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * triangles));
    return RefPtr<TriMesh>(new TriMesh(vertex_count, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, triangles, indices, nullptr));
  }

  gltest::DevicePtr device;
};

TEST_F(EffectsGlTest, BillboardCoversItsCentreAndGivesTheMeshArraysBack) {
  RefPtr<TriMesh> mesh = Mesh(1, 0);
  RefPtr<EffectBillboard> effect(new EffectBillboard());
  effect->size_x = 1.0f;
  effect->size_y = 1.0f;
  mesh->AttachEffect(effect);
  // The contents don't matter; the address serves as a marker to recognise the caller's vertex
  // array after the draw.
  const float mesh_vertices[9] = {};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh_vertices);
  glColor4f(1, 1, 1, 1);
  EXPECT_TRUE(effect->Draw());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(gltest::read_pixel(32, 32)[0], 255);
  EXPECT_EQ(gltest::read_pixel(2, 2)[0], 0);
  void* pointer = nullptr;
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, static_cast<const void*>(mesh_vertices));
  // The caller never enabled the normal array, so the effect mustn't leave it on.
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  // The pointer refers to a local array that ends with this test.
  glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(EffectsGlTest, DisplacementCellsTakeTheTexelColour) {
  RefPtr<TriMesh> mesh = Mesh(1, 0);
  RefPtr<EffectTexDisplacement> effect(new EffectTexDisplacement());
  effect->size_x = 2.0f;
  effect->size_y = 2.0f;
  // Two cells over a size of 2 are one unit each, or 32 pixels, so pixels 16 and 48 are cell
  // centres.
  effect->columns = 2;
  effect->rows = 2;
  effect->height_scale = 0.0f;  // flat cells at z = 0
  mesh->AttachEffect(effect);
  EXPECT_TRUE(effect->Draw());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (const auto& at : {std::make_pair(16, 16), std::make_pair(48, 48)}) {
    // The mesh has no picture, so the cells are grey 128; the tolerance of 1 allows for rounding
    // in the framebuffer.
    EXPECT_NEAR(gltest::read_pixel(at.first, at.second)[1], 128, 1);
  }
}

TEST_F(EffectsGlTest, TextureTransformerRestoresTheTextureMatrices) {
  RefPtr<TriMesh> mesh = Mesh(3, 0);
  RefPtr<EffectTexTransformer> effect(new EffectTexTransformer());
  // Both settings move the matrix away from identity, so a missing restore would show in the check
  // below.
  effect->translate_x = 0.5f;
  effect->rotate_z = 90.0f;
  mesh->AttachEffect(effect);
  EXPECT_TRUE(effect->Draw());
  EXPECT_GE(effect->GetTextureUnits(), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  float m[16] = {};
  // The entry point is null where multitexture isn't available. Otherwise unit 0 is selected,
  // because the matrix query reads the active unit.
  if (glActiveTextureARB != nullptr) glActiveTextureARB(GL_TEXTURE0_ARB);
  glMatrixMode(GL_TEXTURE);
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  // Entries 0, 5, 10 and 15 form the diagonal of the identity matrix.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(EffectsGlTest, MetaballSurfaceCoversItsBallOnly) {
  RefPtr<EffectMetaballs> effect(new EffectMetaballs());
  effect->grid_size_x = effect->grid_size_y = effect->grid_size_z = 2.0f;
  // A grid of size 2 in 24 steps has cells about 2.7 pixels wide, so the probes below keep a few
  // pixels' distance from the outline.
  effect->resolution_x = effect->resolution_y = effect->resolution_z = 24;
  effect->active_x = effect->active_y = effect->active_z = 24;
  effect->balls[0] = EffectMetaballs::Ball{1, 0.5f, 0, 0, 0.2f, 0, 0};
  effect->Update(0.0f);
  glColor4f(1, 1, 1, 1);
  EXPECT_TRUE(effect->Draw());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The ball spans x 0.2 +- 0.5 and y +- 0.5 of the unit square view.
  EXPECT_EQ(gltest::read_pixel(38, 32)[0], 255);
  // The ball's top is at (0.5 + 1) * 32 = 48, so row 44 is inside and row 56 outside. Its left
  // edge is at (-0.3 + 1) * 32 = 22.4, so column 16 is outside.
  EXPECT_EQ(gltest::read_pixel(38, 44)[0], 255);
  EXPECT_EQ(gltest::read_pixel(16, 32)[0], 0);
  EXPECT_EQ(gltest::read_pixel(38, 56)[0], 0);
}

}  // namespace
