// The embedded-resource table, writing a resource out, and reading the music file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "shell/music_file.h"
#include "shell/resource_export.h"
#include "tests/support/scratch_folder.h"

namespace {

// These tests install a two-entry resource table, then check looking an entry up, writing it to
// disk and reading a music file back. The fixture points the platform layer at the table before
// each test and detaches it afterwards, so the table is shared state that lasts for one test. File
// tests work inside a scratch folder, and read_all fetches what was written for comparison.
const unsigned char kLibrary[] = {0x7F, 'E', 'L', 'F', 1, 2, 3};
const unsigned char kDemo[] = "BRASK|VELDRANE";

const platform::EmbeddedResource kTable[] = {
    {"DLL", "FMOD.DLL", kLibrary, sizeof kLibrary},
    {"DMO", "DEMO", kDemo, sizeof kDemo - 1},
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_resource_table(kTable, 2);
    ASSERT_FALSE(m_folder.path().empty());
  }
  void TearDown() override { platform::set_resource_table(nullptr, 0); }

  ScratchFolder m_folder{"sf_resources_"};
  // Initialised from m_folder, so it must stay declared after it.
  const std::string m_dir = m_folder.path();
};

std::vector<unsigned char> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator; a file that cannot be opened gives an empty
  // vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ResourcesTest, LookupIgnoresCaseAndMissingGivesNullAndZero) {
  // 99 is a marker: a lookup that left size untouched would be noticed.
  size_t size = 99;
  EXPECT_EQ(shell::load_resource_data("dll", "fmod.dll", &size), kLibrary);
  EXPECT_EQ(size, sizeof kLibrary);
  EXPECT_EQ(shell::load_resource_data("Dmo", "Demo", &size), kDemo);
  struct Missing {
    const char* type;
    // The second entry pairs a real name with the wrong type, and the third is only a prefix of a
    // real name; neither may match.
    const char* name;
  } missing[] = {{"MP3", "music"}, {"DLL", "demo"}, {"DLL", "fmod.dl"}, {nullptr, "demo"}, {"DMO", nullptr}};
  for (const Missing& m : missing) {
    size = 99;
    EXPECT_EQ(shell::load_resource_data(m.type, m.name, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(ResourcesTest, WritesTheWholeResourceAndReplacesAFile) {
  const std::string out = m_dir + "/out.bin";
  // The temporary stream closes at the end of the statement, so the 37 old characters are on disk
  // before the export. Without truncation, 23 of them would trail the 14 new ones.
  std::ofstream(out) << "an older and longer file that must go";
  ASSERT_TRUE(shell::write_resource_file("DMO", "demo", out));
  const std::vector<unsigned char> got = read_all(out);
  EXPECT_EQ(std::string(got.begin(), got.end()), "BRASK|VELDRANE");
}

TEST_F(ResourcesTest, AFailedExportIsReportedAndLeavesNoTornFile) {
  // A missing resource, a folder in the way, and a device that takes no bytes.
  EXPECT_FALSE(shell::write_resource_file("MP3", "music", m_dir + "/out.bin"));
  ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0755), 0);
  EXPECT_FALSE(shell::write_resource_file("DLL", "fmod.dll", m_dir + "/sub"));
  const std::string full = m_dir + "/full";
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  EXPECT_FALSE(shell::write_resource_file("DLL", "fmod.dll", full));
  struct stat st {};
  // lstat looks at the link itself, not the device behind it.
  EXPECT_EQ(lstat(full.c_str(), &st), 0) << "only regular files are removed";
}

TEST_F(ResourcesTest, ExecutableFolderEndsWithASlash) {
  const std::string folder = shell::executable_directory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder.front(), '/');
}

TEST_F(ResourcesTest, MusicFileMustBeARegularFileReadWhole) {
  const std::string music = m_dir + "/music.mp3";
  std::vector<unsigned char> data;
  EXPECT_FALSE(shell::read_music_file(music, data)) << "missing";
  std::ofstream(music, std::ios::binary).close();
  EXPECT_FALSE(shell::read_music_file(music, data)) << "empty";
  ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0755), 0);
  EXPECT_FALSE(shell::read_music_file(m_dir + "/sub", data)) << "a folder";
  // This device never reaches an end, so reading until end of file would not return.
  EXPECT_FALSE(shell::read_music_file("/dev/zero", data)) << "not a regular file";
  ASSERT_EQ(mkfifo((m_dir + "/fifo.mp3").c_str(), 0600), 0);
  EXPECT_FALSE(shell::read_music_file(m_dir + "/fifo.mp3", data)) << "a FIFO, refused without waiting";
  std::ofstream(music, std::ios::binary) << std::string(70000, 'x');
  ASSERT_TRUE(shell::read_music_file(music, data));
  EXPECT_EQ(data.size(), 70000u);
}

}  // namespace
