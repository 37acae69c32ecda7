/*
 * Checks loading shared libraries, looking up their symbols and turning away files that are not
 * complete objects. The C maths library serves as the known good module, and cut copies of it as
 * the bad ones. Failures come back as null, with the reason in last_module_error.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/shared_object_check.h"

TEST(ModulesTest, FindsPlainAndDecoratedNames) {
  platform::Module libm("libm.so.6");
  ASSERT_TRUE(libm.is_loaded()) << platform::last_module_error();
  using CosFn = double (*)(double);
  auto plain = reinterpret_cast<CosFn>(libm.find("cos"));
  ASSERT_NE(plain, nullptr);
  // A decorated name has a leading underscore and an "@" with the size of the arguments in bytes;
  // both are stripped, so this finds plain "cos".
  EXPECT_EQ(libm.find("_cos@8"), reinterpret_cast<void*>(plain));
  EXPECT_EQ(plain(0.0), 1.0);
  // Not a decoration: the "@" must be followed by digits only, and a name must remain.
  EXPECT_EQ(libm.find("_cos@x"), nullptr);
  EXPECT_EQ(libm.find("_@8"), nullptr);
  EXPECT_EQ(libm.find("no_such_symbol"), nullptr);
}

TEST(ModulesTest, FailuresGiveNull) {
  EXPECT_EQ(platform::load_module("./no_such_module.so"), nullptr);
  EXPECT_FALSE(platform::last_module_error().empty());
  EXPECT_EQ(platform::load_module(nullptr), nullptr);
  EXPECT_EQ(platform::find_module_symbol(nullptr, "cos"), nullptr);
  // Freeing null must be harmless, as a failed load returns null.
  platform::free_module(nullptr);

  platform::Module moved("libm.so.6");
  platform::Module target;
  target = std::move(moved);
  // A move hands over the handle, so only the target still owns the library.
  EXPECT_FALSE(moved.is_loaded());
  EXPECT_TRUE(target.is_loaded());
}

namespace {

// A fresh folder, removed with its content.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/sf_modules_XXXXXX";
    // mkdtemp writes the final name over the X characters. On failure the path stays empty, and
    // the destructor then removes nothing.
    if (mkdtemp(pattern) != nullptr) m_path = pattern;
  }
  ~ScratchFolder() {
    // With an error code remove_all reports trouble without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string file(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// The file the loader found for a library.
std::string library_file(const platform::Module& module, const char* symbol) {
  Dl_info info{};
  const void* address = module.find(symbol);
  // dladdr names the file that contains an address, so the symbol has to be found in the module
  // first.
  return address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

}  // namespace

TEST(ModulesTest, OnlyRegularFilesHoldingCompleteObjectsReachTheLoader) {
  const platform::Module loaded("libm.so.6");
  const std::string libm_path = library_file(loaded, "cos");
  ASSERT_FALSE(libm_path.empty());
  std::ifstream in(libm_path, std::ios::binary);
  const std::string libm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The library must be clearly larger than the pieces cut from it below.
  ASSERT_GT(libm.size(), 0x10000u);
  EXPECT_TRUE(platform::is_complete_shared_object_file(libm_path.c_str()));
  EXPECT_TRUE(platform::is_complete_shared_object(libm.data(), libm.size()));

  ScratchFolder folder;
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"half.so", libm.substr(0, libm.size() / 2)},
      {"header.so", libm.substr(0, 64)},
      {"text.so", "not a module"},
      {"empty.so", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(folder.file(c.name), std::ios::binary) << c.content;
    // The same bytes are checked in memory, as a file and through the loader; the error text has
    // to name the file.
    EXPECT_FALSE(platform::is_complete_shared_object(c.content.data(), c.content.size())) << c.name;
    EXPECT_FALSE(platform::is_complete_shared_object_file(folder.file(c.name).c_str())) << c.name;
    EXPECT_EQ(platform::load_module(folder.file(c.name).c_str()), nullptr) << c.name;
    EXPECT_NE(platform::last_module_error().find(c.name), std::string::npos) << c.name;
  }
  // A FIFO would keep the loader waiting for a writer; a folder is no file either.
  ASSERT_EQ(mkfifo(folder.file("pipe.so").c_str(), 0600), 0);
  EXPECT_EQ(platform::load_module(folder.file("pipe.so").c_str()), nullptr);
  EXPECT_EQ(platform::load_module("/tmp/"), nullptr);
  EXPECT_FALSE(platform::last_module_error().empty());
}
