#include "core/player/sound_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_sound_library.h"

namespace {

TEST(SoundLibraryTest, SetOutputNeverReachesTheLibrary) {
  FakeSoundLibraryC fake;
  // Zero, a positive and a negative type all get false, and the empty call list shows that the
  // answer comes from the wrapper itself.
  for (int type : {0, 2, -1}) EXPECT_FALSE(sound_set_output(type));
  EXPECT_TRUE(fake.calls.empty());
}

TEST(SoundLibraryTest, StreamOpenInsertsOffsetZero) {
  FakeSoundLibraryC fake;
  const char data[] = "ID3 music bytes";
  // The wrapper takes three arguments and the library's entry four: 0 goes in as the offset and
  // the length moves to last place. Here 15 is the size of the text without its terminator.
  EXPECT_EQ(sound_stream_open(data, 0x802B, 15), fake.stream_handle());
  EXPECT_EQ(sound_stream_open("music.mp3", 0x2B, 0), fake.stream_handle());
  ASSERT_EQ(fake.opens.size(), 2u);
  // Compares addresses, not text, so the caller's own buffer has to arrive and not a copy of it.
  EXPECT_EQ(fake.opens[0].name_or_data, static_cast<const void*>(data));
  EXPECT_EQ(fake.opens[0].mode, 0x802Bu);
  EXPECT_EQ(fake.opens[0].offset, 0);
  EXPECT_EQ(fake.opens[0].length, 15);
  EXPECT_EQ(fake.opens[1].name, "music.mp3");
  EXPECT_EQ(fake.opens[1].offset, 0);
  EXPECT_EQ(fake.opens[1].length, 0);
}

TEST(SoundLibraryTest, WrappersPassArgumentsAndResults) {
  FakeSoundLibraryC fake;
  fake.error_code = 9;
  fake.time_ms = 1234;
  EXPECT_TRUE(sound_init(44100, 32, 0));
  EXPECT_EQ(fake.init_rate, 44100);
  EXPECT_EQ(fake.init_channels, 32);
  EXPECT_EQ(sound_get_error(), 9);
  SoundStreamHandle s = fake.stream_handle();
  EXPECT_TRUE(sound_stream_set_time(s, 0));
  EXPECT_EQ(fake.set_time_value, 0);
  // The channel -1 must go through unchanged, as must the pan of -1 below; neither may be clamped
  // or taken for an error.
  EXPECT_EQ(sound_stream_play(-1, s), fake.channel());
  EXPECT_EQ(fake.play_channel, -1);
  EXPECT_TRUE(sound_set_pan(fake.channel(), -1));
  EXPECT_EQ(fake.pan_value, -1);
  EXPECT_EQ(sound_stream_get_time(s), 1234);
  EXPECT_TRUE(sound_stream_stop(s));
  EXPECT_TRUE(sound_stream_close(s));
  sound_close();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"Init", "GetError", "Stream_SetTime", "Stream_Play", "SetPan",
                                                  "Stream_Stop", "Stream_Close", "Close"}));
  // Set only after the call list has been compared, so this second init does not have to appear in
  // it.
  fake.init_result = false;
  EXPECT_FALSE(sound_init(44100, 32, 0));
}

TEST(SoundLibraryTest, UnboundLibraryAnswersAsAbsent) {
  // With no entries bound, each wrapper has to answer by itself: false, a nonzero error, a null
  // stream or time 0. The closing call has no result to check and only has to return.
  reset_sound_library_table();
  EXPECT_FALSE(sound_init(44100, 32, 0));
  EXPECT_NE(sound_get_error(), 0);
  EXPECT_EQ(sound_stream_open("x", 0x2B, 0), nullptr);
  EXPECT_EQ(sound_stream_get_time(nullptr), 0);
  EXPECT_FALSE(sound_stream_stop(nullptr));
  sound_close();
}

// Entry points of a stand-in module, found by their plain names.
extern "C" {
signed char probe_init(int, int, unsigned) {
  return 1;
}
// 42 differs from the 0 that an unbound table gives, so the bind test can tell that its call
// arrived here.
int probe_get_time(SoundStreamHandle) {
  return 42;
}
signed char probe_int1(int) {
  return 1;
}
signed char probe_int2(int, int) {
  return 1;
}
signed char probe_stream(SoundStreamHandle) {
  return 1;
}
signed char probe_stream_int(SoundStreamHandle, int) {
  return 1;
}
int probe_int_stream(int, SoundStreamHandle) {
  return 3;
}
int probe_void0() {
  return 0;
}
void probe_close() {}
SoundStreamHandle probe_open(const char*, unsigned, int, int) {
  return nullptr;
}
}

// Copies the bytes of the pointer because C++ leaves casts between function and object pointers to
// the implementation. The size check stops the build where the two kinds differ in size and the
// copy would be wrong.
template <typename F>
void* as_address(F fn) {
  void* p;
  static_assert(sizeof p == sizeof fn, "function pointers are address-sized");
  std::memcpy(&p, &fn, sizeof p);
  return p;
}

// Keys are the plain names, so a lookup has to strip the decoration first: "_FSOUND_Init@12" finds
// "FSOUND_Init". Some probes serve two names, which is why a separate test checks that each name
// fills its own entry.
std::map<std::string, void*> probe_module() {
  return {
      {"FSOUND_Stream_Close", as_address(&probe_stream)},
      {"FSOUND_Stream_Open", as_address(&probe_open)},
      {"FSOUND_GetError", as_address(&probe_void0)},
      {"FSOUND_Init", as_address(&probe_init)},
      {"FSOUND_Close", as_address(&probe_close)},
      {"FSOUND_SetOutput", as_address(&probe_int1)},
      {"FSOUND_Stream_Play", as_address(&probe_int_stream)},
      {"FSOUND_Stream_SetTime", as_address(&probe_stream_int)},
      {"FSOUND_Stream_GetTime", as_address(&probe_get_time)},
      {"FSOUND_Stream_Stop", as_address(&probe_stream)},
      {"FSOUND_SetPan", as_address(&probe_int2)},
      {"FSOUND_SetBufferSize", as_address(&probe_int1)},
  };
}

TEST(SoundLibraryTest, BindLooksUpTwelveNamesInOrder) {
  reset_sound_library_table();
  const auto module = probe_module();
  std::vector<std::string> asked;
  // Records the name before looking it up, so the list holds the names exactly as the binder asked
  // for them, decoration included.
  ASSERT_TRUE(bind_sound_entry_points([&](const char* name) -> void* {
    asked.push_back(name);
    auto it = module.find(sound_plain_entry_name(name));
    return it == module.end() ? nullptr : it->second;
  }));
  EXPECT_EQ(asked,
            std::vector<std::string>(SOUND_ENTRY_POINT_NAMES, SOUND_ENTRY_POINT_NAMES + SOUND_ENTRY_POINT_COUNT));
  EXPECT_EQ(asked.front(), "_FSOUND_Stream_Close@4");
  EXPECT_EQ(asked.back(), "_FSOUND_SetBufferSize@4");
  EXPECT_TRUE(get_sound_library_table().is_complete());
  EXPECT_TRUE(sound_init(44100, 32, 0));
  EXPECT_EQ(sound_stream_get_time(nullptr), 42);
  EXPECT_EQ(sound_stream_play(-1, nullptr), 3);
  // The table still points at the probes; without this a later test could call them.
  reset_sound_library_table();
}

TEST(SoundLibraryTest, EachNameLandsInItsOwnEntry) {
  // Twelve distinct addresses, never called.
  static char marks[SOUND_ENTRY_POINT_COUNT];
  reset_sound_library_table();
  // Answers name number i with the address of marks[i], so an entry's address tells which name
  // filled it.
  ASSERT_TRUE(bind_sound_entry_points([](const char* name) -> void* {
    for (int i = 0; i < SOUND_ENTRY_POINT_COUNT; ++i)
      if (std::strcmp(name, SOUND_ENTRY_POINT_NAMES[i]) == 0) return &marks[i];
    return nullptr;
  }));
  const SoundLibraryTableC& t = get_sound_library_table();
  const std::map<std::string, void*> bound = {
      {"_FSOUND_Stream_Close@4", as_address(t.stream_close)},
      {"_FSOUND_Stream_Open@16", as_address(t.stream_open)},
      {"_FSOUND_GetError@0", as_address(t.get_error)},
      {"_FSOUND_Init@12", as_address(t.init)},
      {"_FSOUND_Close@0", as_address(t.close)},
      {"_FSOUND_SetOutput@4", as_address(t.set_output)},
      {"_FSOUND_Stream_Play@8", as_address(t.stream_play)},
      {"_FSOUND_Stream_SetTime@8", as_address(t.stream_set_time)},
      {"_FSOUND_Stream_GetTime@4", as_address(t.stream_get_time)},
      {"_FSOUND_Stream_Stop@4", as_address(t.stream_stop)},
      {"_FSOUND_SetPan@8", as_address(t.set_pan)},
      {"_FSOUND_SetBufferSize@4", as_address(t.set_buffer_size)},
  };
  // The map above pairs names and entries by hand, so two swapped entries show up as the wrong
  // mark. A name the map lacks makes at() throw and the test fail.
  for (int i = 0; i < SOUND_ENTRY_POINT_COUNT; ++i)
    EXPECT_EQ(bound.at(SOUND_ENTRY_POINT_NAMES[i]), static_cast<void*>(&marks[i])) << SOUND_ENTRY_POINT_NAMES[i];
  reset_sound_library_table();
}

TEST(SoundLibraryTest, BindFailsWhenAnyNameIsMissingAndKeepsTheOldTable) {
  FakeSoundLibraryC fake;  // the table in use
  auto module = probe_module();
  module.erase("FSOUND_Stream_GetTime");
  // One name out of twelve is missing, and that is enough to refuse the whole module.
  EXPECT_FALSE(bind_sound_entry_points([&](const char* name) -> void* {
    auto it = module.find(sound_plain_entry_name(name));
    return it == module.end() ? nullptr : it->second;
  }));
  // Reads through the very entry that the module lacked: 77 comes from the fake, so its table is
  // still the one in use.
  fake.time_ms = 77;
  EXPECT_EQ(sound_stream_get_time(fake.stream_handle()), 77);
  EXPECT_FALSE(bind_sound_entry_points(nullptr));
}

TEST(SoundLibraryTest, PlainEntryNames) {
  const struct {
    const char* decorated;
    const char* plain;
  } cases[] = {
      {"_FSOUND_Init@12", "FSOUND_Init"},
      {"_FSOUND_GetError@0", "FSOUND_GetError"},
      {"FSOUND_Close", "FSOUND_Close"},
      {"", ""},
  };
  // A name without decoration comes back unchanged, so the function can be applied to names of
  // either form.
  for (const auto& c : cases) EXPECT_EQ(sound_plain_entry_name(c.decorated), c.plain) << c.decorated;
  EXPECT_EQ(sound_plain_entry_name(nullptr), "");
}

}  // namespace
