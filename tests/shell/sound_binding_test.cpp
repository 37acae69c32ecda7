// Mapping the sound module from memory and binding its entry points.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/player/sound_library.h"
#include "platform/memory_module.h"
#include "platform/modules.h"
#include "shell/sound_binding.h"
#include "tests/shell/shell_test_paths.h"

namespace {

// Reads the sound module's file into memory, maps it with the platform layer and looks up its
// exports, then fills the sound library table from such a mapping or from a module loaded from
// disk. The table is shared by the whole process, so the test that fills it empties it again after
// each binding. The last test counts on that when it expects an incomplete table.
std::vector<unsigned char> module_bytes() {
  std::ifstream in(shell_test::sound_module_path(), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(MemoryModuleTest, MapsAModuleFromMemoryAndFindsExactNamesOnly) {
  const std::vector<unsigned char> image = module_bytes();
  // A file that cannot be opened yields an empty vector, so a wrong path stops the test here and
  // not in the mapping.
  ASSERT_GT(image.size(), 1000u);
  void* base = platform::map_dll_image(image.data(), image.size(), 0);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(platform::find_mapped_export(base, "FSOUND_Stream_GetTime"), nullptr);
  EXPECT_EQ(platform::find_mapped_export(base, "fsound_stream_gettime"), nullptr);
  EXPECT_EQ(platform::find_mapped_export(base, "_FSOUND_Stream_GetTime@4"), nullptr);
  // A tiny integer in place of a name is how GetProcAddress takes an ordinal; this lookup must
  // answer null for it.
  EXPECT_EQ(platform::find_mapped_export(base, reinterpret_cast<const char*>(2)), nullptr);
  EXPECT_EQ(platform::find_mapped_export(nullptr, "FSOUND_Init"), nullptr);
  // A second mapping of the same bytes is a module of its own.
  void* again = platform::map_dll_image(image.data(), image.size(), 0);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(platform::find_mapped_export(again, "FSOUND_Init"), platform::find_mapped_export(base, "FSOUND_Init"));
}

TEST(MemoryModuleTest, BlocksThatAreNotModulesGiveNull) {
  const std::vector<unsigned char> image = module_bytes();
  ASSERT_GT(image.size(), 4096u);
  const std::vector<unsigned char> garbage(4096, 0xCC);
  EXPECT_EQ(platform::map_dll_image(nullptr, 100, 0), nullptr);
  EXPECT_EQ(platform::map_dll_image(image.data(), 0, 0), nullptr);
  EXPECT_EQ(platform::map_dll_image(garbage.data(), garbage.size(), 0), nullptr);
  // A module cut short anywhere in its loaded parts is refused before the loader touches it.
  for (const size_t length : {size_t{16}, size_t{64}, size_t{2048}, size_t{8192}}) {
    const std::vector<unsigned char> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(platform::map_dll_image(cut.data(), cut.size(), 0), nullptr) << length;
  }
}

TEST(SoundBindingTest, BindsAllTwelveEntryPointsFromMemoryOrDisk) {
  const std::vector<unsigned char> image = module_bytes();
  void* base = platform::map_dll_image(image.data(), image.size(), 0);
  ASSERT_TRUE(shell::bind_sound_library_in_memory(base));
  EXPECT_TRUE(get_sound_library_table().is_complete());
  // Comparing addresses shows that the entry came from this very mapping, which a completeness
  // check alone cannot tell.
  EXPECT_EQ(get_sound_library_table().stream_get_time,
            reinterpret_cast<SoundStreamGetTimeFn>(platform::find_mapped_export(base, "FSOUND_Stream_GetTime")));
  // Without this reset the table would still be complete from memory, and the disk check below
  // would prove nothing.
  reset_sound_library_table();

  void* from_disk = shell::load_sound_library_from_disk(shell_test::build_root() + "soundlib/");
  ASSERT_NE(from_disk, nullptr);
  EXPECT_TRUE(shell::bind_sound_library(from_disk));
  EXPECT_TRUE(get_sound_library_table().is_complete());
  reset_sound_library_table();
}

TEST(SoundBindingTest, AModuleWithoutTheEntryPointsDoesNotBind) {
  // The maths library is a real, loadable module without the sound names, so the refusals below
  // come from the missing entry points and not from a bad handle.
  platform::ModuleHandle other = platform::load_module("libm.so.6");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(shell::bind_sound_library(other));
  EXPECT_FALSE(shell::bind_sound_library_in_memory(other));
  EXPECT_FALSE(shell::bind_sound_library(nullptr));
  EXPECT_FALSE(get_sound_library_table().is_complete());
  EXPECT_EQ(shell::load_sound_library_from_disk("/nonexistent/"), nullptr);
}

}  // namespace
