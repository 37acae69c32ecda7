/*
 * Checks on a real OpenGL device when a data container puts its array into a buffer object, what
 * that buffer then holds and when it is deleted. Vertices fills containers with known values and
 * BufferContents reads back what GL stores, so the array and its buffer can be compared. glew.h
 * comes first because it must precede other headers that pull in GL.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

class SmartDataContainerGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = gltest::make_device(64, 64);
    ASSERT_NE(nullptr, device.get());
    ASSERT_TRUE(SmartDataContainer::BuffersSupported());
    // Reading the error resets it, so one left by device creation does not fail a later
    // GL_NO_ERROR check.
    glGetError();
  }

  static RefPtr<SmartVector3fDataContainer> Vertices(int count, int usage) {
    RefPtr<SmartVector3fDataContainer> c(new SmartVector3fDataContainer(count));
    for (int i = 0; i < count; ++i) (*c)[i] = Vector3(float(i), float(2 * i), float(3 * i));
    c->SetUsage(usage);
    return c;
  }

  // Needs a created buffer, and leaves the array target bound to 0, so checks of the binding have
  // to run before it.
  static std::vector<Vector3> BufferContents(const SmartVector3fDataContainer& c) {
    std::vector<Vector3> contents(static_cast<std::size_t>(c.GetQuantity()));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, c.GetBufferHandle());
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, c.GetByteSize(), contents.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return contents;
  }

  // Destroyed after the locals of the test body, so containers that delete their buffers on
  // release still have a device.
  gltest::DevicePtr device;
};

TEST_F(SmartDataContainerGlTest, OnlyArraysOf4096BytesOrMoreGetABuffer) {
  struct Case {
    int count;
    int usage;
    bool buffer;
  };
  // A Vector3 takes 12 bytes: 341 make 4092, just under the limit, and 342 make 4104. Usage 0 gets
  // no buffer even at 4104, and CreateBuffer returns true in every case.
  const Case cases[] = {{341, 1, false}, {342, 1, true}, {342, 2, true}, {342, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    RefPtr<SmartVector3fDataContainer> v = Vertices(c.count, c.usage);
    EXPECT_TRUE(v->CreateBuffer());
    EXPECT_EQ(c.buffer, v->GetBufferHandle() != 0) << c.count << " usage " << c.usage;
    EXPECT_EQ(c.buffer ? nullptr : v->GetData(), v->GetDrawPointer());
    if (c.buffer) {
      EXPECT_EQ(v->GetVector(), BufferContents(*v));
    }
  }
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(SmartDataContainerGlTest, DynamicBuffersReuploadAtEveryBind) {
  RefPtr<SmartVector3fDataContainer> stat = Vertices(400, SmartDataContainer::USAGE_STATIC);
  RefPtr<SmartVector3fDataContainer> dyn = Vertices(400, SmartDataContainer::USAGE_DYNAMIC);
  ASSERT_TRUE(stat->CreateBuffer());
  ASSERT_TRUE(dyn->CreateBuffer());
  (*stat)[5] = Vector3(-1, -1, -1);
  (*dyn)[5] = Vector3(-1, -1, -1);
  EXPECT_TRUE(stat->BindBuffer());
  EXPECT_TRUE(stat->UnbindBuffer());
  EXPECT_TRUE(dyn->BindBuffer());
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(static_cast<GLint>(dyn->GetBufferHandle()), bound);
  EXPECT_TRUE(dyn->UnbindBuffer());
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(0, bound);
  // Both arrays changed after the first upload: the static buffer still has (5, 10, 15) from
  // Vertices, while binding sent the new value to the dynamic one.
  EXPECT_EQ(Vector3(5, 10, 15), BufferContents(*stat)[5]);
  EXPECT_EQ(Vector3(-1, -1, -1), BufferContents(*dyn)[5]);
}

TEST_F(SmartDataContainerGlTest, IndicesUseTheElementTargetAndBuffersAreFreed) {
  // 1024 ints of 4 bytes are exactly 4096, the smallest size that gets a buffer.
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(1024));
  indices->SetUsage(SmartDataContainer::USAGE_STATIC);
  ASSERT_TRUE(indices->CreateBuffer());
  const GLuint handle = indices->GetBufferHandle();
  ASSERT_NE(0u, handle);
  indices->BindBuffer();
  GLint bound = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(static_cast<GLint>(handle), bound);
  indices->UnbindBuffer();
  indices->ReleaseBuffer();
  EXPECT_EQ(0u, indices->GetBufferHandle());
  EXPECT_FALSE(glIsBufferARB(handle));

  RefPtr<SmartVector3fDataContainer> v = Vertices(500, SmartDataContainer::USAGE_STATIC);
  ASSERT_TRUE(v->CreateBuffer());
  const GLuint vertex_handle = v->GetBufferHandle();
  // Drops the only reference, which has to delete the buffer too.
  v = nullptr;
  EXPECT_FALSE(glIsBufferARB(vertex_handle));
}

TEST_F(SmartDataContainerGlTest, StreamPassesCreateAndReleaseTheBuffersOfRegisteredContainers) {
  RefPtr<SmartVector3fDataContainer> big = Vertices(500, SmartDataContainer::USAGE_STATIC);
  RefPtr<SmartVector3fDataContainer> small = Vertices(10, SmartDataContainer::USAGE_STATIC);
  Stream stream;
  stream.AddTopLevel(big);
  stream.AddTopLevel(small);
  // Has to come before the buffer passes, which work on registered containers.
  stream.RegisterAll();
  stream.CreateVertexBuffers();
  EXPECT_NE(0u, big->GetBufferHandle());
  EXPECT_EQ(0u, small->GetBufferHandle());
  stream.ReleaseVertexBuffers();
  EXPECT_EQ(0u, big->GetBufferHandle());
  stream.ClearRegistration();
}

}  // namespace
