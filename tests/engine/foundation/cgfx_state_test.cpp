/*
 * Drives an effect state against a fake effect that records uploads. Binding walks the effect's
 * parameters and assigns known semantics to slots, updating fills the bound buffers from a render
 * context's matrices and eye position, and uploading sends the buffers that changed. The state
 * gets its effect either from an override in the fake or from an effect file set on it. The fake's
 * parameter list must be filled before binding, which reads it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/document/file_handle.h"
#include "core/document/memory_chunk_writer.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/player_context.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// An effect with a given parameter list that records what it is sent.
class FakeEffect : public CgFXEffect {
 public:
  struct Param {
    const char* name;
    const char* semantic;
    int type;
    int rows;
    int columns;
  };
  std::vector<Param> params;
  std::vector<int> uploads;

  int GetDescription(int& count) override {
    count = static_cast<int>(params.size());
    return 0;
  }
  int GetParameterDescription(int i, CgFXParameterDescription& d) override {
    if (i < 0 || i >= static_cast<int>(params.size())) return -1;
    d.name = params[i].name;
    d.index = i;
    d.semantic = params[i].semantic;
    d.type = params[i].type;
    d.rows = params[i].rows;
    d.columns = params[i].columns;
    // Elements take 4 bytes, so a 4x4 parameter reports 64 bytes, 1x4 reports 16 and 1x3 reports
    // 12.
    d.bytes = 4 * params[i].rows * params[i].columns;
    return 0;
  }
  // Keeps just the index; the tests read the values from the state's own buffers.
  void SetParameterValue(int index, const void*) override { uploads.push_back(index); }
  // Fills with byte 7 so that a test can recognise a buffer loaded from the effect.
  void GetParameterValue(int, void* buffer, int bytes) override { std::memset(buffer, 7, bytes); }
  int BeginTechnique() override { return 1; }
  void BeginPass(int) override {}
  void EndTechnique() override {}
};

class FakeEffectState : public CgFXState {
 public:
  FakeEffect effect;
  // The method is const but hands out a mutable effect, hence the cast. The effect is a member, so
  // the pointer is good for as long as the state lives.
  CgFXEffect* GetEffect() const override { return const_cast<FakeEffect*>(&effect); }
};

// An importable of the effect-file role, and one of another role.
class FakeEffectFile : public FakeImageImportable<ImageImportableC>, public CgFXEffectProvider {
 public:
  FakeEffectFile(uint32_t superclass, std::vector<std::string>* log)
      : FakeImageImportable(ClassIdC(1, 2), log), m_superclass(superclass) {}
  SuperClassIdC get_super_class_id() const override { return SuperClassIdC(m_superclass); }
  CgFXEffect* get_effect() override { return &effect; }
  FakeEffect effect;

 private:
  uint32_t m_superclass;
};

Matrix4 Diagonal(float a, float b, float c) {
  // The fourth entries 1, 2, 3 make a product depend on the order of its factors, which purely
  // diagonal matrices would hide.
  return Matrix4(a, 0, 0, 1, 0, b, 0, 2, 0, 0, c, 3, 0, 0, 0, 1);
}

class CgFXStateTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not before each test as SetUp would.
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(CgFXStateTest, SemanticsBindToSlotsByExactName) {
  RefPtr<FakeEffectState> state(new FakeEffectState());
  // a and c share View, and the later one, index 2, gets the slot. b differs from WorldView in
  // case and binds nothing. e has type 9 and f a 5x5 shape, so neither gets an entry, which also
  // leaves World unbound. g has another type than the matrices before it but still binds.
  state->effect.params = {{"a", "View", 4, 4, 4},      {"b", "worldview", 4, 4, 4}, {"c", "View", 4, 4, 4},
                          {"d", "EyePos", 4, 1, 4},    {"e", nullptr, 9, 1, 1},     {"f", "World", 4, 5, 5},
                          {"g", "Projection", 1, 4, 4}};
  state->BindParameters();
  EXPECT_EQ(2, state->GetSlot(CgFXState::VIEW));
  EXPECT_EQ(-1, state->GetSlot(CgFXState::WORLD_VIEW));
  EXPECT_EQ(3, state->GetSlot(CgFXState::EYE_POS));
  EXPECT_EQ(6, state->GetSlot(CgFXState::PROJECTION));
  // An unknown type and an unknown shape leave empty entries.
  EXPECT_EQ(nullptr, state->GetParameter(4));
  EXPECT_EQ(nullptr, state->GetParameter(5));
  EXPECT_EQ(-1, state->GetSlot(CgFXState::WORLD));
  // Type 4 values come from the effect; key lookups are bounded both ways.
  ASSERT_NE(nullptr, state->GetUserData(0));
  EXPECT_EQ(7, static_cast<unsigned char*>(state->GetUserData(0))[0]);
  EXPECT_EQ(nullptr, state->GetUserData(-1));
  // Seven parameters have indices 0 to 6, so 7 is the first past the end; 4 is in range but its
  // entry is empty.
  EXPECT_EQ(nullptr, state->GetUserData(7));
  EXPECT_EQ(nullptr, state->GetUserData(4));
}

TEST_F(CgFXStateTest, MatrixProductsAndTheUploadProtocol) {
  RefPtr<FakeEffectState> state(new FakeEffectState());
  state->effect.params = {{"wv", "WorldView", 4, 4, 4},
                          {"wvpi", "WorldViewProjectionI", 4, 4, 4},
                          {"eye", "EyePos", 4, 1, 4},
                          {"short world", "World", 4, 1, 3}};
  state->BindParameters();
  PlayerContext context(PlayerContext::CONTEXT_RENDER);
  const Matrix4 world = Diagonal(2, 2, 2);
  const Matrix4 view = Diagonal(1, 3, 1);
  const Matrix4 projection = Diagonal(1, 1, 5);
  context.set_matrix(PlayerContext::WORLD, world.m);
  context.set_matrix(PlayerContext::VIEW, view.m);
  context.set_matrix(PlayerContext::PROJECTION, projection.m);
  const float eye[4] = {1, 2, 3, 1};
  std::memcpy(context.eye_position, eye, sizeof eye);
  // The 12-byte "World" buffer keeps its bytes: a matrix never overruns it.
  std::memset(state->GetUserData(3), 0x55, 12);

  state->UpdateMatrixParameters(&context);
  // The order is view * world, then projection * that result. All 64 bytes are compared, so the
  // grouping has to match as well: another one could round differently.
  const Matrix4 wv = Matrix4::Multiply(view, world);
  EXPECT_EQ(0, std::memcmp(wv.m, state->GetUserData(0), 64));
  const Matrix4 wvpi = Matrix4::InverseUnchecked(Matrix4::Multiply(projection, wv));
  EXPECT_EQ(0, std::memcmp(wvpi.m, state->GetUserData(1), 64));
  EXPECT_EQ(0, std::memcmp(eye, state->GetUserData(2), 16));
  // Byte 11 is the last of the 12; a 64-byte matrix would have overwritten it.
  EXPECT_EQ(0x55, static_cast<unsigned char*>(state->GetUserData(3))[11]);

  state->UploadParameters();
  // Index 3 is missing because the update left its buffer alone.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), state->effect.uploads);
  // Nothing changed since: nothing is sent again.
  state->UploadParameters();
  EXPECT_EQ(3u, state->effect.uploads.size());
}

TEST_F(CgFXStateTest, OnlyAnImportableInTheEffectRoleProvidesTheEffect) {
  std::vector<std::string> log;
  struct Case {
    uint32_t superclass;
    bool provides;
  };
  // Both rows implement the provider interface and differ in the reported superclass, so that
  // alone decides.
  for (const Case c : {Case{CgFXEffectProvider::SUPERCLASS, true}, Case{0x2000001, false}}) {
    FakeEffectFile* importable = new FakeEffectFile(c.superclass, &log);
    importable->effect.params = {{"v", "View", 4, 4, 4}};
    FileHandleC* file = new FileHandleC();
    file->set_importable(importable);
    RefPtr<CgFXState> state(new CgFXState());
    state->SetHostLink(true);
    state->SetEffectFile(file);
    EXPECT_EQ(c.provides, state->GetEffect() != nullptr);
    // A table built on first use (a document patches the file in after loading).
    PlayerContext context(PlayerContext::CONTEXT_RENDER);
    state->UpdateMatrixParameters(&context);
    // No BindParameters call was made: the update has built the table itself, with View as
    // parameter 0.
    EXPECT_EQ(c.provides ? 0 : -1, state->GetSlot(CgFXState::VIEW));
    // The state goes first, while the file and the importable it was given still exist; the test
    // then gives back its own reference to each.
    state = nullptr;
    file->release();
    importable->release();
  }
  // Without a host link or a file the state is inert.
  RefPtr<CgFXState> inert(new CgFXState());
  EXPECT_EQ(nullptr, inert->GetEffect());
  // Without an effect there is nothing to fill, so even a null context is accepted.
  inert->UpdateMatrixParameters(nullptr);
  inert->UploadParameters();
  EXPECT_EQ(0, inert->GetParameterCount());

  // Host data: nothing without a host link, -1 without a resolved file.
  MemoryChunkWriterC writer;
  EXPECT_EQ(0, inert->SaveHostData(writer));
  EXPECT_TRUE(writer.get_data().empty());
  inert->SetHostLink(true);
  inert->SaveHostData(writer);
  ASSERT_EQ(4u, writer.get_data().size());
  int32_t index = 0;
  std::memcpy(&index, writer.data(), 4);
  EXPECT_EQ(-1, index);
}

}  // namespace
