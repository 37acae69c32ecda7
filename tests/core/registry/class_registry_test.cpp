/*
 * Tests the class registry and the module interface beneath it, with descriptors made in the test
 * and with small modules copied into a temporary folder. Descriptors registered by hand and those
 * found by a folder scan go into one indexed list, where the earliest entry with a given id wins.
 * The captured debug output shows which files the scan tried, in what order, and how far each one
 * got. Files that cannot be loaded must neither stop the scan nor leave classes behind.
 */
#include "core/registry/class_registry.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/document/releasable_object.h"
#include "platform/debug_output.h"
#include "tests/support/double_class_desc.h"

namespace fs = std::filesystem;

namespace {

// The tag is copied into whatever the object creates, so a test can tell which descriptor an
// object goes back to.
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

// A null object and an object of another type both give -1, since dynamic_cast yields null for
// either.
int tag_of(ReleasableObjectC* object) {
  auto* counted = dynamic_cast<CountedObjectC*>(object);
  return counted != nullptr ? counted->tag : -1;
}

// A fresh folder holding copies of the test modules plus files the scan must ignore.
class PluginFolder {
 public:
  PluginFolder() {
    // mkdtemp writes the final name over the six X's, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/sf_plugins_XXXXXX";
    m_path = mkdtemp(pattern);
    for (const char* name : {"good_module.so", "bad_version_module.so", "no_entry_module.so"})
      fs::copy_file(fs::path(SF_TEST_PLUGIN_DIR) / name, m_path / name);
    std::ofstream(m_path / "readme.txt") << "not a module";
    // Has the right suffix but no module inside, so the scan tries it and logs a failure. The text
    // file and the directory named folder.so are passed over without a log line.
    std::ofstream(m_path / "broken.so") << "not a module either";
    fs::create_directory(m_path / "folder.so");
  }
  ~PluginFolder() {
    // The error_code form of remove_all reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  std::string path() const { return m_path.string(); }

 private:
  fs::path m_path;
};

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first bytes of a module, up to the page that holds its dynamic section: the
// loader would map that page from past the end of the file.
std::string cut_short(const std::string& module) {
  Elf64_Ehdr eh;
  if (module.size() < sizeof eh) return std::string();
  // Copied out because the bytes of a string need not be aligned for the header struct.
  std::memcpy(&eh, module.data(), sizeof eh);
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    // Stops at the first program header that would reach past the end of the data.
    if (eh.e_phoff + (i + 1) * sizeof ph > module.size()) break;
    std::memcpy(&ph, module.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    // Rounds down to a 4096-byte page: an offset of 0x2DF0 keeps the first 0x2000 bytes. An offset
    // below 0x1000 would round to 0 and leave nothing, hence the lower bound.
    if (ph.p_type == PT_DYNAMIC && ph.p_offset >= 0x1000) return module.substr(0, ph.p_offset & ~uint64_t{0xFFF});
  }
  return std::string();
}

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

  // Four calls leave three entries: the null is dropped, while the second descriptor with the same
  // id keeps its place at index 1 although a search by id does not return it.
  ASSERT_EQ(registry.get_class_count(), 3);
  EXPECT_EQ(registry.find_class(ClassIdC(0, 10)), &first);
  EXPECT_EQ(registry.find_class(ClassIdC(10, 0)), &swapped);
  EXPECT_EQ(registry.find_class(ClassIdC(0, 11)), nullptr);
  EXPECT_EQ(registry.get_class(1), &again);
  EXPECT_STREQ(registry.get_class_dll_name(2), "<internal>");
  // Valid indexes are 0 to 2; the count itself is the first one out of range and gives null.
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

  // Counts modules, not classes: one module is accepted and brings two classes.
  EXPECT_EQ(registry.load_plugins(folder.path().c_str()), 1);

  EXPECT_EQ(fs::current_path().string(), cwd_before);
  // A version is printed as high word, dot, low word, so 0x10007 reads 1.7 and 7 reads 0.7. The
  // good module announces 3 classes but lists two, because its middle descriptor is null.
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
  // Locals are destroyed in reverse order, so both pointers let go of their objects before the
  // registry goes.
  ReleasablePtr<ReleasableObjectC> blank(object->create());
  EXPECT_NE(blank, nullptr);
}

TEST(ClassRegistryTest, PluginClassesComeBeforeLaterBuiltIns) {
  PluginFolder folder;
  platform::DebugOutputCapture log;
  ClassRegistryC registry;
  registry.load_plugins(folder.path().c_str());
  // Uses the id of the module's second class on purpose; as the scan came first, the module's
  // class wins and this one is reached only by index 2.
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
  // A folder that does not exist and a null path both count as zero modules, with no log line and
  // the working directory unchanged.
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
  // The interface hands the module's null descriptor through; leaving it out is up to the
  // registry.
  EXPECT_EQ(good.get_classdesc(1), nullptr);

  DllInterfaceC missing;
  EXPECT_FALSE(missing.open((std::string(SF_TEST_PLUGIN_DIR) + "/no_entry_module.so").c_str()));
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.get_classdesc_count(), 0);

  DllInterfaceC absent;
  // A file that is not there fails without a message, so the log holds just the line from the
  // module before it.
  EXPECT_FALSE(absent.open("./no_such_module.so"));
  EXPECT_EQ(log.text(), "DLL_IFACE: class_dll_name failed\n");
}

TEST(DllInterfaceTest, ModulesCutShortOrNotElfFailToOpenAndTheScanGoesOn) {
  PluginFolder folder;
  const std::string module = read_bytes(fs::path(SF_TEST_PLUGIN_DIR) / "good_module.so");
  const std::string cut = cut_short(module);
  ASSERT_FALSE(cut.empty());
  const fs::path dir(folder.path());
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before anything tries to load it.
  std::ofstream(dir / "a_cut_short.so", std::ios::binary) << cut;
  std::string other_machine = module;
  // Changes one byte of the identification, which turns an otherwise whole module into one that
  // claims to be 32-bit.
  other_machine[EI_CLASS] = ELFCLASS32;
  std::ofstream(dir / "a_other_class.so", std::ios::binary) << other_machine;
  std::ofstream(dir / "a_header_only.so", std::ios::binary) << module.substr(0, sizeof(Elf64_Ehdr));
  // Opening a pipe for reading normally waits for a writer, so a loader that tried it would hang
  // the test.
  ASSERT_EQ(mkfifo((dir / "a_pipe.so").c_str(), 0600), 0);  // not a regular file: never opened

  for (const char* name : {"a_cut_short.so", "a_other_class.so", "a_header_only.so", "a_pipe.so"}) {
    DllInterfaceC dll;
    EXPECT_FALSE(dll.open((dir / name).c_str())) << name;
    EXPECT_FALSE(dll.is_open()) << name;
  }

  // Capture starts after the direct opens above, so the text holds the output of the scan alone.
  platform::DebugOutputCapture log;
  ClassRegistryC registry;
  EXPECT_EQ(registry.load_plugins(folder.path().c_str()), 1);
  const std::string text = log.text();
  for (const char* name : {"a_cut_short.so", "a_other_class.so", "a_header_only.so"}) {
    EXPECT_NE(text.find(std::string("Loading plugin ") + name + "...\nFailed.\n"), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("a_pipe.so"), std::string::npos) << text;
  // The added names sort before good_module.so, so its two classes prove that the scan went on
  // after the failures.
  EXPECT_EQ(registry.get_class_count(), 2);
}
