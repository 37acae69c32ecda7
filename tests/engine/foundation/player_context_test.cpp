/*
 * Checks the record that describes a playback pass, the stack that makes one record current, and
 * the look-up of host files by name. Time conversions go through the record's time base and
 * matrices are stored in four forms at once. The stack is one shared instance, so a test that
 * pushes a record has to pop it again before it ends. The file look-up tests run on a file list
 * with a single entry and capture debug output to tell a reported miss from a silent one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/time_base.h"
#include "core/registry/class_id.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "platform/debug_output.h"
#include "tests/support/recording_importable.h"

namespace {

TEST(PlayerContextTest, TicksAndSecondsThroughTheTimeBase) {
  TimeBaseC host(120, 4, 2);
  PlayerContext render(PlayerContext::CONTEXT_RENDER);
  render.time_base = &host;
  // These settings give 2048 ticks per second, so 2048 ticks are 1.0 second and 1.5 seconds are
  // 3072 ticks; negative times convert the same way.
  render.set_ticks(2048);
  EXPECT_EQ(2048, render.ticks);
  EXPECT_FLOAT_EQ(1.0f, render.seconds);
  EXPECT_EQ(3072, render.seconds_to_ticks(1.5f));
  EXPECT_EQ(-2048, render.seconds_to_ticks(-1.0f));

  PlayerContext bare;
  bare.seconds = 4.0f;
  // Without a time base the ticks are stored, but seconds keeps its old 4.0 and the conversion to
  // ticks answers 0.
  bare.set_ticks(1024);
  EXPECT_EQ(1024, bare.ticks);
  EXPECT_EQ(4.0f, bare.seconds);
  EXPECT_EQ(0, bare.seconds_to_ticks(3.0f));
  EXPECT_EQ(nullptr, bare.file_list);
  EXPECT_EQ(nullptr, bare.param_registry);
}

TEST(PlayerContextTest, EveryRecordClearsTheTimingFlag) {
  set_timing_message_shown(true);
  PlayerContext first(PlayerContext::CONTEXT_PREPARE);
  EXPECT_FALSE(is_timing_message_shown());
  set_timing_message_shown(true);
  EXPECT_TRUE(is_timing_message_shown());
  PlayerContext second;
  EXPECT_FALSE(is_timing_message_shown());
}

TEST(PlayerContextTest, MatrixForms) {
  PlayerContext render(PlayerContext::CONTEXT_RENDER);
  // Translation combined with scaling makes the plain, transposed, inverse and inverse-transposed
  // matrices differ, so a form stored in the wrong place is noticed.
  const Matrix4 view = Matrix4::Multiply(Matrix4::Translation(Vector3(1, 2, 3)), Matrix4::Scaling(Vector3(2, 2, 2)));
  render.set_matrix(PlayerContext::VIEW, view.m);
  const auto at = [&](int form) {
    Matrix4 m;
    std::copy(render.matrices[PlayerContext::MatrixNumber(form, PlayerContext::VIEW)],
              render.matrices[PlayerContext::MatrixNumber(form, PlayerContext::VIEW)] + 16, m.m);
    return m;
  };
  EXPECT_EQ(view, at(PlayerContext::FORM_PLAIN));
  EXPECT_EQ(Matrix4::Transpose(view), at(PlayerContext::FORM_TRANSPOSE));
  EXPECT_EQ(Matrix4::Inverse(view), at(PlayerContext::FORM_INVERSE));
  EXPECT_EQ(Matrix4::Transpose(Matrix4::Inverse(view)), at(PlayerContext::FORM_INVERSE_TRANSPOSE));
  EXPECT_EQ(7, PlayerContext::MatrixNumber(PlayerContext::FORM_TRANSPOSE, PlayerContext::PROJECTION));
  EXPECT_EQ(17, PlayerContext::MatrixNumber(PlayerContext::FORM_INVERSE_TRANSPOSE, PlayerContext::PROJECTION));
}

TEST(PlayerContextStackTest, PushTopPop) {
  // Holds only if earlier tests in the same process left the shared stack empty.
  EXPECT_EQ(nullptr, current_player_context());
  pop_player_context();  // nothing when empty
  PlayerContext outer(PlayerContext::CONTEXT_LOAD);
  PlayerContext inner(PlayerContext::CONTEXT_RENDER);
  push_player_context(&outer);
  {
    // The scope's destructor pops inner, which makes outer current again without an explicit call.
    ScopedPlayerContext scoped(&inner);
    EXPECT_EQ(&inner, current_player_context());
    EXPECT_EQ(2, PlayerContextStack::Instance().GetDepth());
  }
  EXPECT_EQ(&outer, current_player_context());
  pop_player_context();
  EXPECT_EQ(nullptr, current_player_context());
}

TEST(PlayerContextStackTest, PluginTimeBase) {
  TimeBaseC& base = plugin_time_base();
  EXPECT_EQ(120, base.get_bpm());
  EXPECT_EQ(4, base.get_beat_subdivision());
  EXPECT_EQ(2, base.get_grid_divisor());
  EXPECT_DOUBLE_EQ(2048.0, base.get_ticks_per_second());
}

// The context borrows a plain pointer to the file list, while files owns the list and releases it
// through ReleaseDeleter. The list is declared first and so outlives the context.
class FindHostFileHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* scene = new RecordingImportableC(nullptr, RECORDING_IMPORTABLE_CLASS, SUPERCLASS_IMAGEIMPORT);
    scene->set_file_name("scene.tex");
    scene_handle = files->add_file(scene, nullptr);
    context.file_list = files.get();
  }

  std::unique_ptr<FileListC, ReleaseDeleter> files{new FileListC()};
  FileHandleC* scene_handle = nullptr;
  PlayerContext context{PlayerContext::CONTEXT_PREPARE};
};

TEST_F(FindHostFileHandleTest, CutsTheNameAtItsSecondDot) {
  platform::DebugOutputCapture capture;
  // The name is cut to "scene.tex" before the search. The null superclass and class id act as
  // wildcards here, while the next call matches on both.
  EXPECT_EQ(scene_handle, FindHostFileHandle(&context, "scene.tex.param", NULL_SUPERCLASS, NULL_CLASSID));
  EXPECT_EQ(scene_handle,
            FindHostFileHandle(&context, "scene.tex", SUPERCLASS_IMAGEIMPORT, RECORDING_IMPORTABLE_CLASS));
  EXPECT_EQ("", capture.text());
  // A name with no dot is searched as it stands; it does not match "scene.tex", and the miss is
  // reported with the name.
  EXPECT_EQ(nullptr, FindHostFileHandle(&context, "scene", NULL_SUPERCLASS, NULL_CLASSID));
  EXPECT_EQ("No file handle for 'scene'!\n", capture.text());
}

TEST_F(FindHostFileHandleTest, FiltersAndMissingFileList) {
  platform::DebugOutputCapture capture;
  EXPECT_EQ(nullptr, FindHostFileHandle(&context, "scene.tex", SUPERCLASS_EFFECT, NULL_CLASSID));
  EXPECT_EQ(nullptr, FindHostFileHandle(&context, "scene.tex", NULL_SUPERCLASS, ClassIdC(1, 2)));
  // Drops whatever the two filtered misses may have printed, so that the check for silence below
  // covers just the calls without a file list or without a context.
  capture.clear();
  PlayerContext playback(PlayerContext::CONTEXT_RENDER);
  EXPECT_EQ(nullptr, FindHostFileHandle(&playback, "scene.tex", NULL_SUPERCLASS, NULL_CLASSID));
  EXPECT_EQ(nullptr, FindHostFileHandle(nullptr, "scene.tex", NULL_SUPERCLASS, NULL_CLASSID));
  EXPECT_EQ("", capture.text());
  // A long name is reported whole-safely.
  EXPECT_EQ(nullptr, FindHostFileHandle(&context, std::string(3000, 'x').c_str(), NULL_SUPERCLASS, NULL_CLASSID));
  EXPECT_FALSE(capture.text().empty());
}

}  // namespace
