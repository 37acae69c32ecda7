#include "core/registry/class_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/document/releasable_object.h"
#include "platform/debug_output.h"
#include "tests/support/double_class_desc.h"

namespace fs = std::filesystem;

namespace {

class CountedObjectC : public ReleasableObjectC {
 public:
  explicit CountedObjectC(int tag) : tag(tag) {}
  ReleasableObjectC* create() override { return new CountedObjectC(tag); }
  int tag;
};

class FakeDescC : public DoubleClassDescC {
 public:
  FakeDescC(const char* name, ClassIdC id, int tag)
      : DoubleClassDescC(name, CLASS_TYPE_EFFECT, nullptr, id, SUPERCLASS_EFFECT), m_tag(tag) {}
  ReleasableObjectC* create() override { return new CountedObjectC(m_tag); }

 private:
  int m_tag;
};

int tag_of(ReleasableObjectC* object) {
  auto* counted = dynamic_cast<CountedObjectC*>(object);
  return counted != nullptr ? counted->tag : -1;
}

// A fresh folder holding copies of the test modules plus files the scan must ignore.
class PluginFolder {
 public:
  PluginFolder() {
    char pattern[] = "/tmp/sf_plugins_XXXXXX";
    m_path = mkdtemp(pattern);
    for (const char* name : {"good_module.so", "bad_version_module.so", "no_entry_module.so"})
      fs::copy_file(fs::path(SF_TEST_PLUGIN_DIR) / name, m_path / name);
    std::ofstream(m_path / "readme.txt") << "not a module";
    std::ofstream(m_path / "broken.so") << "not a module either";
    fs::create_directory(m_path / "folder.so");
  }
  ~PluginFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  std::string path() const { return m_path.string(); }

 private:
  fs::path m_path;
};

}  // namespace

TEST(ClassRegistryTest, FirstRegistrationWinsAndIndexesAreChecked) {
  FakeDescC first("First", ClassIdC(0, 10), 1);
  FakeDescC again("Again", ClassIdC(0, 10), 2);
  FakeDescC swapped("Swapped", ClassIdC(10, 0), 3);
  ClassRegistryC registry;
  registry.register_class(&first);
  registry.register_class(&again);
  registry.register_class(&swapped);
  registry.register_class(nullptr);

  ASSERT_EQ(registry.get_class_count(), 3);
  EXPECT_EQ(registry.find_class(ClassIdC(0, 10)), &first);
  EXPECT_EQ(registry.find_class(ClassIdC(10, 0)), &swapped);
  EXPECT_EQ(registry.find_class(ClassIdC(0, 11)), nullptr);
  EXPECT_EQ(registry.get_class(1), &again);
  EXPECT_STREQ(registry.get_class_dll_name(2), "<internal>");
  EXPECT_EQ(registry.get_class(3), nullptr);
  EXPECT_EQ(registry.get_class_dll_name(3), nullptr);

  ReleasablePtr<ReleasableObjectC> object(registry.create_object(ClassIdC(0, 10)));
  EXPECT_EQ(tag_of(object.get()), 1);
  ReleasablePtr<ReleasableObjectC> other(registry.create_object(ClassIdC(10, 0)));
  EXPECT_EQ(tag_of(other.get()), 3);
  EXPECT_EQ(registry.create_object(NULL_CLASSID), nullptr);
}

TEST(ClassRegistryTest, ScansModulesInNameOrderAndSkipsBadOnes) {
  PluginFolder folder;
  const std::string cwd_before = fs::current_path().string();
  platform::DebugOutputCapture log;
  ClassRegistryC registry;

  EXPECT_EQ(registry.load_plugins(folder.path().c_str()), 1);

  EXPECT_EQ(fs::current_path().string(), cwd_before);
  EXPECT_EQ(log.text(),
            "Loading plugin bad_version_module.so...\n"
            "API version: 1.7\n"
            "Failed.\n"
            "Loading plugin broken.so...\n"
            "Failed.\n"
            "Loading plugin good_module.so...\n"
            "API version: 0.7\n"
            "3 classes\n"
            " * Module First\n"
            " * Module Second\n"
            "Loading plugin no_entry_module.so...\n"
            "DLL_IFACE: class_dll_name failed\n"
            "Failed.\n");
  ASSERT_EQ(registry.get_class_count(), 2);
  EXPECT_STREQ(registry.get_class(0)->get_name(), "Module First");
  EXPECT_STREQ(registry.get_class_dll_name(0), "good_module.so");
  EXPECT_STREQ(registry.get_class(1)->get_name(), "Module Second");
  EXPECT_EQ(registry.find_class(ClassIdC(0x22220000, 1)), nullptr);
  EXPECT_EQ(registry.find_class(ClassIdC(0x33330000, 1)), nullptr);

  // A module's class makes objects of its own type, given up through release
  // while the registry (and so the module) is still there.
  ReleasablePtr<ReleasableObjectC> object(registry.create_object(ClassIdC(0x11110000, 1)));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->get_alive(), 1);
  ReleasablePtr<ReleasableObjectC> blank(object->create());
  EXPECT_NE(blank, nullptr);
}

TEST(ClassRegistryTest, PluginClassesComeBeforeLaterBuiltIns) {
  PluginFolder folder;
  platform::DebugOutputCapture log;
  ClassRegistryC registry;
  registry.load_plugins(folder.path().c_str());
  FakeDescC built_in("Built In", ClassIdC(0x11110000, 2), 7);
  registry.register_class(&built_in);

  PluginClass::ClassDescC* found = registry.find_class(ClassIdC(0x11110000, 2));
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->get_name(), "Module Second");
  EXPECT_STREQ(registry.get_class_dll_name(2), "<internal>");
}

TEST(ClassRegistryTest, MissingFolderLoadsNothing) {
  const std::string cwd_before = fs::current_path().string();
  platform::DebugOutputCapture log;
  ClassRegistryC registry;
  EXPECT_EQ(registry.load_plugins("/nonexistent/plugins"), 0);
  EXPECT_EQ(registry.load_plugins(nullptr), 0);
  EXPECT_EQ(registry.get_class_count(), 0);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(fs::current_path().string(), cwd_before);
}

TEST(DllInterfaceTest, OpensByPathAndReportsEachMissingEntryPoint) {
  platform::DebugOutputCapture log;
  DllInterfaceC good;
  ASSERT_TRUE(good.open((std::string(SF_TEST_PLUGIN_DIR) + "/good_module.so").c_str()));
  EXPECT_EQ(good.get_api_version(), 7);
  EXPECT_EQ(good.get_classdesc_count(), 3);
  EXPECT_EQ(good.get_classdesc(1), nullptr);

  DllInterfaceC missing;
  EXPECT_FALSE(missing.open((std::string(SF_TEST_PLUGIN_DIR) + "/no_entry_module.so").c_str()));
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.get_classdesc_count(), 0);

  DllInterfaceC absent;
  EXPECT_FALSE(absent.open("./no_such_module.so"));
  EXPECT_EQ(log.text(), "DLL_IFACE: class_dll_name failed\n");
}
