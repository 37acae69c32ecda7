// The sound module loaded the way the shell loads it, driven through its exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/modules.h"
#include "soundlib/fsound.h"
#include "tests/shell/shell_test_paths.h"

namespace {

struct Api {
  decltype(&FSOUND_Init) init;
  decltype(&FSOUND_Close) close;
  decltype(&FSOUND_GetError) get_error;
  decltype(&FSOUND_SetPan) set_pan;
  decltype(&FSOUND_Stream_Open) open;
  decltype(&FSOUND_Stream_Close) stream_close;
  decltype(&FSOUND_Stream_Play) play;
  decltype(&FSOUND_Stream_Stop) stop;
  decltype(&FSOUND_Stream_SetTime) set_time;
  decltype(&FSOUND_Stream_GetTime) get_time;
};

template <class F>
void bind(platform::ModuleHandle m, const char* name, F& out) {
  void* p = platform::find_module_symbol(m, name);
  ASSERT_NE(p, nullptr) << name;
  out = reinterpret_cast<F>(p);
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class SoundModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_module = platform::load_module(shell_test::sound_module_path().c_str());
    ASSERT_NE(m_module, nullptr) << platform::last_module_error();
    bind(m_module, "FSOUND_Init", m_api.init);
    bind(m_module, "FSOUND_Close", m_api.close);
    bind(m_module, "FSOUND_GetError", m_api.get_error);
    bind(m_module, "FSOUND_SetPan", m_api.set_pan);
    bind(m_module, "FSOUND_Stream_Open", m_api.open);
    bind(m_module, "FSOUND_Stream_Close", m_api.stream_close);
    bind(m_module, "FSOUND_Stream_Play", m_api.play);
    bind(m_module, "FSOUND_Stream_Stop", m_api.stop);
    bind(m_module, "FSOUND_Stream_SetTime", m_api.set_time);
    bind(m_module, "FSOUND_Stream_GetTime", m_api.get_time);
    m_music = read_file(shell_test::content_path("music.mp3"));
    ASSERT_GT(m_music.size(), 10000u);
  }
  void TearDown() override {
    if (m_api.close) m_api.close();
    // The module stays loaded: SDL's audio thread may still unwind inside it.
  }

  FsoundStream* open_memory() {
    return m_api.open(reinterpret_cast<const char*>(m_music.data()), 0x802B, 0, static_cast<int>(m_music.size()));
  }

  platform::ModuleHandle m_module = nullptr;
  Api m_api{};
  std::vector<unsigned char> m_music;
};

TEST_F(SoundModuleTest, CallsBeforeInitFailWithTheUninitialisedCode) {
  EXPECT_EQ(open_memory(), nullptr);
  EXPECT_EQ(m_api.get_error(), 2);
  EXPECT_EQ(m_api.play(-1, nullptr), -1);
  EXPECT_EQ(m_api.set_pan(0, -1), 0);
  EXPECT_EQ(m_api.get_error(), 2);
}

TEST_F(SoundModuleTest, InitTwiceIsRefusedAndCloseAllowsItAgain) {
  ASSERT_NE(m_api.init(44100, 32, 0), 0);
  EXPECT_EQ(m_api.init(44100, 32, 0), 0);
  EXPECT_EQ(m_api.get_error(), 1);
  m_api.close();
  EXPECT_NE(m_api.init(44100, 32, 0), 0);
  EXPECT_EQ(m_api.init(-5, 32, 0), 0);
}

TEST_F(SoundModuleTest, BadStreamsGiveTheirErrorCodes) {
  ASSERT_NE(m_api.init(44100, 32, 0), 0);
  char dir_template[] = "/tmp/sf_sound_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string empty = dir + "/empty.mp3";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  const std::vector<unsigned char> garbage(4096, 0x5A);
  struct Case {
    const char* what;
    const char* data;
    unsigned mode;
    int length;
    int error;
  } cases[] = {
      {"missing file", "/nonexistent/music.mp3", 0x2B, 0, 9},
      {"a folder", dir.c_str(), 0x2B, 0, 11},
      {"an empty file", empty.c_str(), 0x2B, 0, 11},
      {"memory of length 0", reinterpret_cast<const char*>(m_music.data()), 0x802B, 0, 14},
      {"null data", nullptr, 0x802B, 100, 14},
      {"not MP3", reinterpret_cast<const char*>(garbage.data()), 0x802B, static_cast<int>(garbage.size()), 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_api.open(c.data, c.mode, 0, c.length), nullptr) << c.what;
    EXPECT_EQ(m_api.get_error(), c.error) << c.what;
  }
  // A handle never handed out is refused, not followed.
  int not_a_stream = 0;
  EXPECT_EQ(m_api.get_time(reinterpret_cast<FsoundStream*>(&not_a_stream)), 0);
  EXPECT_EQ(m_api.stream_close(reinterpret_cast<FsoundStream*>(&not_a_stream)), 0);
  EXPECT_EQ(m_api.get_error(), 14);
  std::remove(empty.c_str());
  rmdir(dir.c_str());
}

TEST_F(SoundModuleTest, ThePositionRunsWithPlaybackAndStopsWithIt) {
  ASSERT_NE(m_api.init(44100, 32, 0), 0);
  FsoundStream* stream = open_memory();
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(m_api.set_time(stream, 0), 0);
  EXPECT_EQ(m_api.get_time(stream), 0);
  const int channel = m_api.play(-1, stream);
  ASSERT_GE(channel, 0);
  EXPECT_NE(m_api.set_pan(channel, -1), 0);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int played = m_api.get_time(stream);
  const auto wall =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The device takes audio in blocks of about 23 ms; the clock follows the wall clock.
  EXPECT_GT(played, 250);
  EXPECT_LE(played, wall + 100);
  ASSERT_NE(m_api.stop(stream), 0);
  const int stopped = m_api.get_time(stream);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(m_api.get_time(stream), stopped);
  // Seeking moves the position; closing a stream that plays is allowed.
  ASSERT_NE(m_api.set_time(stream, 10000), 0);
  EXPECT_EQ(m_api.get_time(stream), 10000);
  ASSERT_GE(m_api.play(-1, stream), 0);
  EXPECT_NE(m_api.stream_close(stream), 0);
}

// The device takes audio in blocks of about 23 ms; the position still moves smoothly
// between them (a frame every 16 ms must not see the same time twice in a row), and
// never runs backwards.
TEST_F(SoundModuleTest, ThePositionMovesSmoothlyBetweenDeviceBlocks) {
  ASSERT_NE(m_api.init(44100, 32, 0), 0);
  FsoundStream* stream = open_memory();
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(m_api.play(-1, stream), 0);
  std::set<int> seen;
  int last = m_api.get_time(stream);
  for (int i = 0; i < 400; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int now = m_api.get_time(stream);
    EXPECT_GE(now, last);
    last = now;
    seen.insert(now);
  }
  // 400 ms in blocks of 23 ms would give at most about 18 values.
  EXPECT_GT(seen.size(), 40u);
  ASSERT_NE(m_api.stop(stream), 0);
  EXPECT_NE(m_api.stream_close(stream), 0);
}

// A program that ends while the music plays (a device that failed to start ends the
// show without closing the library): the module's state goes away at exit while the
// audio thread still runs. The handler below runs after the state is gone and gives
// that thread time to touch it.
TEST_F(SoundModuleTest, EndingTheProcessWhilePlayingIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        if (m_api.init(44100, 32, 0) == 0) std::_Exit(3);
        FsoundStream* stream = open_memory();
        if (!stream || m_api.set_time(stream, 0) == 0 || m_api.play(-1, stream) < 0) std::_Exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundModuleTest, OpensTheSameMusicFromAFile) {
  ASSERT_NE(m_api.init(44100, 32, 0), 0);
  const std::string path = shell_test::content_path("music.mp3");
  FsoundStream* stream = m_api.open(path.c_str(), 0x2B, 0, 0);
  ASSERT_NE(stream, nullptr) << m_api.get_error();
  ASSERT_GE(m_api.play(-1, stream), 0);
  // Close with the stream still open and playing: the module frees it.
  m_api.close();
  EXPECT_EQ(m_api.get_time(stream), 0);
}

}  // namespace
