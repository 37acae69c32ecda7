/*
 * Checks how PlayerC loads documents, opens music, runs the play loop and keeps time, with fakes
 * in place of the device, the sound library and the frame time. Shape structs describe a scene,
 * write_scene turns them into a composition, and DocC strings chunks together into a document in
 * memory. The fixture registers the test classes and initialises the player; play() then loads a
 * document, scripts the music positions and runs the loop. Effects, devices and, on request, the
 * sound library write to one shared log, from which the tests read what was called and in which
 * order.
 */
#include "core/player/player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/document_builder.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/player/frame_clock.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/core/player/player_doubles.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/fake_frame_time.h"
#include "tests/support/fake_sound_library.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace player_test;
using Bytes = std::vector<std::uint8_t>;

// --- documents ------------------------------------------------------------

struct EffectShape {
  // Becomes the first word of the effect's log lines, as in "E1 render 2048".
  const char* name;
  // Counted in the layer's time. The effect is drawn with the layer's time less this start: at
  // layer time 2048 a start of 50 gives 1998.
  int start;
  std::vector<int> keys;  // relative to start
};

// The keys here are relative to start as well, and the start shifts the time of the effects
// inside: at tick 2048 a layer starting at 1000 hands its effects 1048.
struct LayerShape {
  int start;
  std::vector<int> keys;
  std::vector<EffectShape> effects;  // in file order
  // Shows up in the debug line about a frame cut short; the other tests can leave it out.
  const char* name = "";
};

// The default tempo gives 2048 ticks a second, so the default end of 20480 ticks is ten seconds.
// Tests that check the layout size set one that differs from the default.
struct SceneShape {
  std::vector<LayerShape> layers;  // in file order
  int end = 20480;
  int bpm = 120;
  int subdivision = 4;
  int width = 640;
  int height = 480;
};

// The segment stores keys as absolute ticks, so the start is added to each: start 50 with keys 0
// and 1000000 stores 50 and 1000050. An empty list leaves the segment without keys, and its effect
// is never drawn.
void fill_segment(TimeSegmentC* segment, int start, const std::vector<int>& keys) {
  segment->set_start(start);
  for (int k : keys) segment->add_key(start + k);
}

// Builds a real scene only to have the builder write it out. The scene is released on return; the
// layers and effects are handed to it as raw pointers and are not released here.
void write_scene(DocumentBuilderC& builder, const SceneShape& shape) {
  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_tempo(shape.bpm, shape.subdivision, 2);
  scene->set_end_time(shape.end);
  scene->set_layout_size(shape.width, shape.height);
  // These components are exact in binary, so the log shows them unrounded in "clear 15 0.25 0.5
  // 0.75 1 1 0".
  scene->set_layout_color(ColorC(0.25f, 0.5f, 0.75f, 1.0f));
  for (const LayerShape& layer_shape : shape.layers) {
    LayerC* layer = LayerC::create(scene.get());
    scene->add_layer(layer);
    layer->set_name(layer_shape.name);
    fill_segment(layer->get_time_segment(), layer_shape.start, layer_shape.keys);
    for (const EffectShape& effect_shape : layer_shape.effects) {
      TestEffectC* effect = new TestEffectC();
      effect->set_name(effect_shape.name);
      fill_segment(effect->get_time_segment(), effect_shape.start, effect_shape.keys);
      layer->insert_effect(effect);
    }
  }
  builder.write_composition(scene.get());
}

// Chunks land in the document in the order of the calls, which the load tests rely on. Each call
// returns the same object, so a chain on a temporary has to end in bytes(), or be passed on,
// within one expression.
class DocC {
 public:
  // The signature has to precede the first chunk, so it is written before a caller can add one.
  DocC() { m_builder.write_signature(); }
  // Writes a device chunk without data. Passing an ID that no registered class has makes the load
  // fail at this chunk.
  DocC& device(const ClassIdC& id = FAKE_DEVICE_DRIVER_CLASS, const char* name = "Fake Device Driver") {
    m_builder.begin_device(id, name);
    m_builder.end_chunk();
    return *this;
  }
  // The link is the index of another file entry and may point forwards, or to nothing at all. The
  // parent is the index of a folder entry, with -1 for none.
  DocC& importable(const char* name, std::int32_t link = TestImportableC::NO_LINK, std::int32_t parent = -1) {
    TestImportableC object;
    object.name = name;
    object.link_index = link;
    m_builder.write_file_entry(TestImportableC::id(), "Test Importable", &object, parent);
    return *this;
  }
  // Writes only the class ID and name, with no object data. That is enough for entries whose class
  // cannot be created, since loading stops there.
  DocC& file_entry_of(const ClassIdC& id, const char* class_name) {
    m_builder.begin_file_entry(id, class_name);
    m_builder.end_chunk();
    return *this;
  }
  // A folder takes an entry index like an importable does, so it shifts the indexes of the entries
  // after it.
  DocC& folder(const char* name, std::int32_t parent = -1) {
    m_builder.write_folder_entry(name, parent);
    return *this;
  }
  // An entry of the old form: class ID, class name, data; never a folder.
  DocC& old_importable(const char* name) {
    m_writer.begin_chunk(DOCUMENT_CHUNK_FILE, DOCUMENT_FILE_ENTRY_OLD_VERSION);
    m_writer.write_class_id(TestImportableC::id());
    m_writer.write_name("Test Importable");
    TestImportableC object;
    object.name = name;
    // The object saves itself straight to the writer, as the builder writes entries of the current
    // form only. No parent is stored, so the loaded entry reports folder index -1.
    object.save(&m_writer);
    m_writer.end_chunk();
    return *this;
  }
  // Writes a chunk with an ID and version of the caller's choice, for versions and IDs the reader
  // does not know. Empty data skips the write, because data() of an empty vector may be null.
  DocC& chunk(std::uint32_t id, std::uint32_t version, const Bytes& data = {}) {
    m_writer.begin_chunk(id, version);
    if (!data.empty()) m_writer.write(data.data(), data.size());
    m_writer.end_chunk();
    return *this;
  }
  DocC& music(const char* name) {
    m_builder.write_music_file_name(name);
    return *this;
  }
  DocC& scene(const SceneShape& shape = SceneShape()) {
    write_scene(m_builder, shape);
    return *this;
  }
  Bytes bytes() const { return m_writer.get_data(); }

 private:
  MemoryChunkWriterC m_writer;
  // Declared after the writer it points to, so it is constructed later and destroyed earlier.
  DocumentBuilderC m_builder{&m_writer};
};

// --- fixture --------------------------------------------------------------

TestDescC<TestEffectC> g_effect_desc(CLASS_TYPE_EFFECT, SUPERCLASS_EFFECT, "Test Effect");
// Players register these descriptions by address. As globals they outlive every player the tests
// create, including the ones local to a test body.
TestDescC<TestImportableC> g_importable_desc(CLASS_TYPE_IMPORTER, SUPERCLASS_IMPORT, "Test Importable");

// Holds one initialised player together with the fakes around it. Tests that need another mode or
// a fresh registry create their own PlayerC and pass it to prepare().
class PlayerTest : public ::testing::Test {
 protected:
  // A stop message left in the queue by an earlier test would end the first run, so the queue is
  // emptied first. The global log is set before a load can create objects that write to it.
  PlayerTest() {
    platform::discard_messages();
    test_log() = log;
    prepare(player, false);
  }
  // Runs before the members are destroyed, so the global log is already cleared when the player
  // goes.
  ~PlayerTest() override {
    platform::discard_messages();
    test_log() = nullptr;
  }
  // A fatal assertion needs a function returning void, so this check cannot stand in the
  // constructor.
  void SetUp() override { ASSERT_FALSE(m_folder.path().empty()); }

  // Registers the test classes (the default device class only when asked) and
  // initialises the player.
  void prepare(PlayerC& p, bool fullscreen, bool default_driver = false, bool effect = true) {
    // Registration comes before init(), which appends the three scene classes: with the default
    // arguments the test classes take indexes 0 to 2 and the scene classes 3 to 5.
    p.register_class(&driver_desc);
    // Leaving the effect class out lets a test load a document whose effect cannot be created.
    if (effect) p.register_class(&g_effect_desc);
    p.register_class(&g_importable_desc);
    if (default_driver) p.register_class(&default_driver_desc);
    p.init(nullptr, fullscreen);
    // Without music, playing ends at the first frame unless a test sets a clock.
    p.set_clock_source([this] { return m_clock_ms += std::int64_t(1) << 30; });
  }

  int load(const Bytes& bytes) { return player.load_document_memory(bytes.data(), bytes.size()); }

  // Gives null when the player has no device list, as after a run, or when the device is not the
  // fake.
  FakeDeviceDriverC* driver(PlayerC& p, int i = 0) {
    return p.get_device_list() ? dynamic_cast<FakeDeviceDriverC*>(p.get_device_list()->get_device(i)) : nullptr;
  }

  // Loads the document, lets the script adjust the driver, and plays with the
  // music positions given.
  int play(const DocC& doc, std::deque<int> times, const std::function<void(FakeDeviceDriverC&)>& adjust = nullptr) {
    // Kept in a member so that the bytes stay valid while the player runs, not just during the
    // load.
    m_document = doc.bytes();
    // A function returning int cannot use fatal assertions, so a failed load is recorded and the
    // steps below still run; hence the null check on the driver.
    EXPECT_EQ(load(m_document), 0);
    FakeDeviceDriverC* d = driver(player);
    EXPECT_NE(d, nullptr);
    // The driver exists only once the device chunk has been loaded, so it can be adjusted no
    // earlier than here.
    if (d && adjust) adjust(*d);
    // Each reading of the music position takes the next entry, in milliseconds. {1000, 20000}
    // gives one frame at 1000 ms and then, with an end of 20480 ticks, the end at 20000 ms.
    sound.times = std::move(times);
    sound.time_ms = 1 << 30;  // past any end once the script is used up
    // Drops what loading logged, so the log holds the run alone.
    log->clear();
    return player.run();
  }

  // The log from the first frame on, without the release line.
  std::vector<std::string> frames() const {
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& line : log->lines()) {
      // Device setup and initialisation are logged before the first "activate" and are skipped.
      // Once set, started stays true, so the later frames are all kept.
      started = started || line == "activate";
      if (started && line != "released") out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> renders() const {
    std::vector<std::string> out;
    // The blanks around the word keep "E1 initialize 1" and other lines out. The order of the log
    // is kept.
    for (const std::string& line : log->lines())
      if (line.find(" render ") != std::string::npos) out.push_back(line);
    return out;
  }
  // A path in the test's own folder, removed with the fixture.
  std::string temp_path(const char* name) const { return m_folder.file(name); }
  // Matches at the start of a line only, so "init " finds the device's line but not "E1 initialize
  // 1".
  std::vector<std::string> lines_with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log->lines())
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
  }

  // Shared with the driver descriptions and the global test log, so that calls from different
  // objects end up in one sequence.
  CallLogPtr log = std::make_shared<CallLogC>();
  FakeDeviceDriverDescC driver_desc{log};
  // The same fake driver under the class ID of the OpenGL driver, so that a document without a
  // device chunk finds a default class.
  FakeDeviceDriverDescC default_driver_desc{log, CLASS_OPENGL_DEVICEDRIVER};
  platform::MessageBoxRecorder boxes;
  platform::DebugOutputCapture debug;
  FakeSoundLibraryC sound;
  // The fake library does not decode it. Tests compare its address and its length of 4 with what
  // the player passes on.
  const char m_music[4] = {'I', 'D', '3', 0};
  Bytes m_document;
  // Moves on by 2^30 ms, about twelve days, with each reading. The start takes one reading, so the
  // first frame's difference is already past the end of the scenes here.
  std::int64_t m_clock_ms = 0;
  ScratchFolder m_folder{"player_test_"};
  PlayerC player;  // last: destroyed before the fakes
};

struct ExpectedBox {
  std::string caption;
  std::string text;
};

// Compares the boxes in the order they were shown. A differing count leaves this function at once,
// so the loop cannot index past the expected list; the calling test goes on.
void expect_boxes(const std::vector<platform::MessageBoxCall>& calls, const std::vector<ExpectedBox>& expected) {
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].caption, expected[i].caption) << i;
    EXPECT_EQ(calls[i].text, expected[i].text) << i;
    // Load and sound failures carry the error icon; the device box has none.
    const unsigned icon = calls[i].caption == "Error" ? 0u : static_cast<unsigned>(platform::MB_ICONERROR);
    // The mask keeps the icon bits of the box type and ignores the button bits. Only the exact
    // caption "Error" expects no icon; "Load Error" and "FMOD Error" do.
    EXPECT_EQ(calls[i].type & 0xF0u, icon) << i;
  }
}

// --- loading --------------------------------------------------------------

struct LoadCase {
  const char* what;
  // A function rather than finished bytes, so each document is built when its case runs.
  std::function<Bytes()> document;
  bool default_driver_registered;
  // The cases use 0 for success, 3 for no usable device, 5 for a failure within the chunks and 6
  // for a wrong signature.
  int result;
  std::vector<ExpectedBox> boxes;
  // Devices in the list after loading, failed loads included: a device chunk read before the
  // failure still counts.
  int devices;
  // The default lets all cases but one leave the field out.
  bool effect_registered = true;
};

// The whole text when no error line was recorded. With recorded errors the text begins with LINES
// instead, followed by one line for each.
const char* const FAILED = "Loading file failed.\n\n";
const std::vector<int> ALWAYS_KEYS = {0, 1000000};
const char* const LINES = "Loading file failed.\n\nFollowing error occured:\n";

std::vector<LoadCase> load_cases() {
  return {
      {"complete document",
       [] { return DocC().chunk(0x3000, 0x10001).music("m.mp3").device().importable("a").folder("f").scene().bytes(); },
       false,
       0,
       {},
       1},
      {"wrong signature",
       [] {
         Bytes b = DocC().device().scene().bytes();
         // Changes one byte inside the signature. The load is refused before any chunk is read,
         // hence no device.
         b[13] = 'X';
         return b;
       },
       false,
       6,
       {{"Load Error", "File is in wrong format."}},
       0},
      {"importable of a missing class",
       [] { return DocC().device().file_entry_of(ClassIdC(0x12345678, 0xABCDEF01), "Lost").scene().bytes(); },
       false,
       5,
       {{"Load Error", std::string(LINES) + "- Load File: Importable Lost (0x12345678, 0xabcdef01) cannot be created. "
                                            "Propably missing DLL.\n"}},
       1},
      {"file entry naming a device class",
       [] { return DocC().device().file_entry_of(FAKE_DEVICE_DRIVER_CLASS, "Fake Device Driver").scene().bytes(); },
       false,
       5,
       {{"Load Error", std::string(LINES) +
                           "- Load File: Importable Fake Device Driver (0x7e57de71, 0x00000001) cannot be created. "
                           "Propably missing DLL.\n"}},
       1},
      {"device of a missing class",
       [] { return DocC().device(ClassIdC(1, 2), "Gone").scene().bytes(); },
       false,
       5,
       {{"Load Error", std::string(LINES) +
                           "- Device driver: Device driver Gone (0x00000001, 0x00000002) cannot be created. "
                           "Propably missing DLL.\n"}},
       0},
      {"device chunk naming an importable class",
       [] { return DocC().device(TestImportableC::id(), "Test Importable").scene().bytes(); },
       false,
       5,
       {{"Load Error", std::string(LINES) +
                           "- Device driver: Device driver Test Importable (0x7e570000, 0x00000004) cannot be "
                           "created. Propably missing DLL.\n"}},
       0},
      {"header cut short",
       [] {
         Bytes b = DocC().device().scene().bytes();
         // Starts another chunk header after the scene and breaks off inside it. The device was
         // loaded before that, so one is expected, and no error line goes with the message.
         b.insert(b.end(), {0x00, 0x10, 0x00, 0x00, 0x01, 0x00});
         return b;
       },
       false,
       5,
       {{"Load Error", FAILED}},
       1},
      {"no device and no default class",
       [] { return DocC().scene().bytes(); },
       false,
       3,
       {{"Load Error", "No default device driver."},
        {"Load Error", std::string(LINES) + "Load Doc: Could not initialise graphics device.\n"}},
       0},
      {"no device, default class present",
       [] { return DocC().scene().bytes(); },
       true,
       3,
       {{"Load Error", "No default device driver."}, {"Load Error", FAILED}},
       1},
      {"effect of a missing class (the layer stops, the document loads)",
       [] {
         SceneShape shape;
         // The layer holds one effect of the unregistered class. Unlike a missing importable or
         // device class, this neither fails the load nor shows a box.
         shape.layers = {{0, ALWAYS_KEYS, {{"E", 0, ALWAYS_KEYS}}}};
         return DocC().device().scene(shape).bytes();
       },
       false,
       0,
       {},
       1,
       false},
      {"only a chunk the reader skips",
       [] {
         // The chunk is passed over without an error of its own. The load then fails like a
         // document without a device, because nothing in it named one.
         return DocC().chunk(0x7777, 1, {1, 2, 3}).bytes();
       },
       false,
       3,
       {{"Load Error", "No default device driver."},
        {"Load Error", std::string(LINES) + "Load Doc: Could not initialise graphics device.\n"}},
       0},
  };
}

// Runs each case through both entry points, which must give the same result, boxes and device
// count.
TEST_F(PlayerTest, LoadResultsAndMessagesFromMemoryAndFile) {
  for (const LoadCase& c : load_cases()) {
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (from_file ? " (file)" : " (memory)"));
      // A recorder for each pass, so the boxes of one case are not counted in the next. It is
      // declared before the player and therefore outlives it.
      platform::MessageBoxRecorder local;
      // A fresh player is needed because devices add up over several loads and the registered
      // classes differ between cases.
      PlayerC p;
      prepare(p, false, c.default_driver_registered, c.effect_registered);
      const Bytes doc = c.document();
      int result;
      if (from_file) {
        const std::string path = temp_path("doc.dmo");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(doc.data(), 1, doc.size(), f);
        std::fclose(f);
        result = p.load_document(path.c_str());
        // The file can go as soon as the load returns, since the checks below use only what the
        // player holds.
        std::remove(path.c_str());
      } else {
        result = p.load_document_memory(doc.data(), doc.size());
      }
      EXPECT_EQ(result, c.result);
      expect_boxes(local.calls(), c.boxes);
      ASSERT_NE(p.get_device_list(), nullptr);
      EXPECT_EQ(p.get_device_list()->get_device_count(), c.devices);
      // Objects made before a failure stay with the player.
      EXPECT_NE(p.get_scene(), nullptr);
      EXPECT_NE(p.get_file_list(), nullptr);
    }
  }
}

// A missing file gives result 3 with a box; a null or empty block gives the same result silently,
// so the box count stays at 1.
TEST_F(PlayerTest, MissingFileAndEmptyBlock) {
  EXPECT_EQ(player.load_document(temp_path("absent.dmo").c_str()), 3);
  expect_boxes(boxes.calls(), {{"Load Error", "Cannot open file for input."}});
  EXPECT_EQ(boxes.calls()[0].type & 0xF0u, static_cast<unsigned>(platform::MB_ICONERROR));

  const Bytes doc = DocC().device().scene().bytes();
  EXPECT_EQ(player.load_document_memory(nullptr, doc.size()), 3);
  EXPECT_EQ(player.load_document_memory(doc.data(), 0), 3);
  // An empty block is turned down before a scene is made, whereas a document with a wrong
  // signature still leaves one behind.
  EXPECT_EQ(player.get_scene(), nullptr);
  EXPECT_EQ(boxes.calls().size(), 1u);
}

// Five top-level chunks and the leading zero make six calls. The values must rise strictly and
// finish between 0.99 and 1, which leaves room for float rounding.
TEST_F(PlayerTest, ProgressOncePerTopLevelChunkAfterAZero) {
  std::vector<float> calls;
  player.set_progress_callback([&](float v) { calls.push_back(v); });
  ASSERT_EQ(load(DocC().chunk(0x3000, 0x10001).music("m").device().importable("a").scene().bytes()), 0);
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], 0.0f);
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i], calls[i - 1]);
  EXPECT_LE(calls.back(), 1.0f);
  EXPECT_GT(calls.back(), 0.99f);

  calls.clear();
  // The device chunk fails, so the scene chunk after it is never reached or reported.
  EXPECT_EQ(load(DocC().device(ClassIdC(1, 2), "Gone").scene().bytes()), 5);
  EXPECT_EQ(calls.size(), 2u);  // the zero, then the failing chunk
  EXPECT_EQ(calls[0], 0.0f);
}

TEST_F(PlayerTest, FileReferencesResolveByEntryIndex) {
  // Entries: 0 a -> 2, 1 folder, (skipped entry of a newer version), 2 b -> 0,
  // 3 old-form c, 4 d -> -1, 5 e -> 99, 6 f -> 1 (the folder).
  const Bytes doc = DocC()
                        .device()
                        .importable("a", 2)
                        .folder("dir")
                        .chunk(DOCUMENT_CHUNK_FILE, 0x10002, {1, 2, 3, 4})
                        .importable("b", 0, 1)
                        .old_importable("c")
                        .importable("d", -1)
                        .importable("e", 99)
                        .importable("f", 1)
                        .scene()
                        .bytes();
  // Uses its own reader instead of load(), because the recorded errors are read from it
  // afterwards.
  MemoryChunkReaderC reader(player.get_class_registry());
  ASSERT_EQ(reader.open_memory(doc.data(), doc.size(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
  // References that cannot be resolved are recorded as errors but do not fail the load.
  EXPECT_EQ(player.read_document(&reader), 0);

  FileListC* files = player.get_file_list();
  // Eight file chunks give seven entries: the one with the newer version takes no index. If it
  // did, the link from a to 2 would miss b.
  ASSERT_EQ(files->get_file_count(), 7);
  auto importable = [&](unsigned i) { return dynamic_cast<TestImportableC*>(files->get_file(i)->get_importable()); };
  ASSERT_NE(importable(0), nullptr);
  EXPECT_EQ(importable(0)->name, "a");
  // Entry 0 points forwards to 2 and entry 2 back to 0, so links can be resolved only after the
  // entries have been read.
  EXPECT_EQ(importable(0)->link, files->get_file(2));
  EXPECT_EQ(importable(2)->link, files->get_file(0));
  // A link may name a folder: it leads to the file handle, which exists even though the folder has
  // no importable.
  EXPECT_EQ(importable(6)->link, files->get_file(1));
  // Both -1 and 99 lie outside the seven entries. Each leaves the link null and adds one of the
  // two errors checked below.
  EXPECT_EQ(importable(4)->link, nullptr);
  EXPECT_EQ(importable(5)->link, nullptr);
  EXPECT_EQ(importable(3)->name, "c");
  EXPECT_EQ(files->get_file(1)->get_importable(), nullptr);
  EXPECT_STREQ(files->get_file(1)->get_folder_name(), "dir");
  EXPECT_EQ(files->get_file(2)->get_folder_index(), 1);
  EXPECT_EQ(files->get_file(3)->get_folder_index(), -1);

  ASSERT_EQ(reader.get_error_count(), 2);
  EXPECT_STREQ(reader.get_error(0), "Load Doc: FileHandle patching failed.");
  EXPECT_STREQ(reader.get_error(1), "Load Doc: FileHandle patching failed.");
  // read_document only records errors in the reader and shows none of them itself.
  EXPECT_TRUE(boxes.calls().empty());
}

// The second document has two layers and no file entry. Counts of 2 and 0 therefore show
// replacement, where adding up would give 3 and 1, while the two loads leave 1 + 1 devices.
TEST_F(PlayerTest, LoadingAgainReplacesTheDocumentAndAppendsDevices) {
  ASSERT_EQ(load(DocC().device().importable("a").scene(SceneShape{{{0, {0, 10}, {}}}}).bytes()), 0);
  ASSERT_EQ(load(DocC().device().scene(SceneShape{{{0, {0, 10}, {}}, {0, {0, 10}, {}}}}).bytes()), 0);
  EXPECT_EQ(player.get_scene()->get_layer_count(), 2);
  EXPECT_EQ(player.get_file_list()->get_file_count(), 0);
  EXPECT_EQ(player.get_device_list()->get_device_count(), 2);
}

TEST_F(PlayerTest, InitRegistersTheSceneClassesAfterEarlierOnes) {
  ClassRegistryC* registry = player.get_class_registry();
  // Three test classes from prepare() and three scene classes from init().
  ASSERT_EQ(registry->get_class_count(), 6);
  EXPECT_EQ(registry->get_class(3)->get_class_id(), CLASS_SCENE_IMPORT);
  EXPECT_EQ(registry->get_class(4)->get_class_id(), CLASS_SCENETOIMAGE_IMPORT);
  EXPECT_EQ(registry->get_class(5)->get_class_id(), CLASS_SCENE_EFFECT);
  EXPECT_STREQ(registry->get_class_dll_name(5), "<internal>");
  ASSERT_NE(player.get_device_list(), nullptr);
  EXPECT_EQ(player.get_device_list()->get_device_count(), 0);
}

// --- music ----------------------------------------------------------------

TEST_F(PlayerTest, ErrorTexts) {
  // Takes the first and last known codes, some in between, and the nearest codes outside the range
  // on both sides. The text for 12 ends in a blank, which the comparison includes.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
      {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
      {12, "Not enough memory "},
      {19, "Required Mediaplayer codec is not installed"},
      {20, "Unknown error"},
      {-1, "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(PlayerC::get_fmod_error_text(c.code), c.text) << c.code;
}

// Both a file name and data in memory are present. The single open call shows that the data wins
// and the name is not tried.
TEST_F(PlayerTest, OpenMusicFromMemoryBeforeTheDocumentName) {
  ASSERT_EQ(load(DocC().music("C:\\music\\Song.mp3").device().scene().bytes()), 0);
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_TRUE(player.open_music());
  ASSERT_EQ(sound.opens.size(), 1u);
  // The library gets the caller's own block and not a copy, so the block has to stay valid while
  // the stream is in use.
  EXPECT_EQ(sound.opens[0].name_or_data, static_cast<const void*>(m_music));
  // Differs from the mode for opening by name, 0x2B, in the one bit 0x8000.
  EXPECT_EQ(sound.opens[0].mode, 0x802Bu);
  EXPECT_EQ(sound.opens[0].length, 4);
  EXPECT_EQ(sound.init_rate, 44100);
  EXPECT_EQ(sound.init_channels, 32);
  EXPECT_EQ(sound.init_flags, 0u);
  EXPECT_NE(debug.text().find("load music data from memory\n"), std::string::npos);
  EXPECT_EQ(sound.count("SetOutput"), 0);
}

TEST_F(PlayerTest, OpenMusicByNameRetriesTheBareName) {
  ASSERT_EQ(load(DocC().music("C:\\music\\Song.mp3").device().scene().bytes()), 0);
  // Refuses the first attempt by its mode, which forces the retry with the part of the name after
  // the last backslash.
  sound.accept_open = [](const FakeSoundLibraryC::OpenCallC& call) { return call.mode != 0x2Bu; };
  EXPECT_TRUE(player.open_music());
  ASSERT_EQ(sound.opens.size(), 2u);
  EXPECT_EQ(sound.opens[0].name, "C:\\music\\Song.mp3");
  EXPECT_EQ(sound.opens[0].mode, 0x2Bu);
  EXPECT_EQ(sound.opens[1].name, "Song.mp3");
  EXPECT_EQ(sound.opens[1].mode, 0x2002Bu);

  // Now both attempts fail while the stream from the call above is still open.
  sound.accept_open = [](const FakeSoundLibraryC::OpenCallC&) { return false; };
  EXPECT_FALSE(player.open_music());
  EXPECT_EQ(sound.open_streams, 0);  // the earlier stream was closed first
}

// Having no music counts as success and opens nothing. A library that fails to initialise gives
// false and a box with the text for its error code, here 3.
TEST_F(PlayerTest, OpenMusicWithoutAnyMusicOrLibrary) {
  ASSERT_EQ(load(DocC().device().scene().bytes()), 0);
  EXPECT_TRUE(player.open_music());
  EXPECT_TRUE(sound.opens.empty());
  EXPECT_TRUE(boxes.calls().empty());

  sound.init_result = false;
  sound.error_code = 3;
  EXPECT_FALSE(player.open_music());
  expect_boxes(boxes.calls(), {{"FMOD Error", "Error initializing output device."}});
}

// --- play loop ------------------------------------------------------------

const std::vector<int> ALWAYS = {0, 1000000};

// One layer with one effect, both on from tick 0. At the default tempo an end of 20480 ticks is
// ten seconds and 4096 is two.
SceneShape one_effect(int end = 20480) {
  SceneShape shape;
  shape.end = end;
  shape.layers = {{0, ALWAYS, {{"E", 0, ALWAYS}}}};
  return shape;
}

// At 1000 ms the composition is at tick 2048. The last layer is off until 3000, the middle one
// draws first at 2048 - 1000 = 1048, and the first one follows at 2048, with E2 at 2048 - 50 =
// 1998.
TEST_F(PlayerTest, LayersLastToFirstEffectsInFileOrderAtRelativeTimes) {
  SceneShape shape;
  shape.layers = {
      {0, ALWAYS, {{"E1", 0, ALWAYS}, {"E2", 50, ALWAYS}, {"Later", 0, {5000, 6000}}, {"Never", 0, {}}}},
      // An effect's segment is tested at the layer's time (1048), not at the
      // composition's (2048).
      {1000, ALWAYS, {{"F1", 0, ALWAYS}, {"LayerTime", 0, {0, 1500}}, {"SceneTime", 0, {2000, 3000}}}},
      {0, {3000, 4000}, {{"Hidden", 0, ALWAYS}}},
  };
  // With music data set, playing takes its time from the scripted positions; without it the clock
  // source would count.
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(shape), {1000, 20000}), 0);
  EXPECT_EQ(frames(), (std::vector<std::string>{"activate", "begin_draw", "clear 15 0.25 0.5 0.75 1 1 0", "push_state",
                                                "F1 render 1048", "LayerTime render 1048", "E1 render 2048",
                                                "E2 render 1998", "pop_state", "end_draw", "flush"}));
}

TEST_F(PlayerTest, AFrameEndsAtTheTimeLimitBetweenLayersAndTheNextFrameIsWhole) {
  SceneShape shape;
  shape.layers = {{0, ALWAYS, {{"A", 0, ALWAYS}, {"B", 0, ALWAYS}}, "top"},
                  {0, ALWAYS, {{"C", 0, ALWAYS}, {"D", 0, ALWAYS}}, "bottom"}};
  // Each effect takes 400 ms, except in the second frame: the first and third
  // frames pass the limit after three effects.
  FakeFrameTimeC time;
  // Counts effects over all frames: 1 to 3 make up the first frame, 4 to 7 the whole second one,
  // and the third begins at 8. Three steps of 400 ms reach 1200, past the limit of 1000, so B is
  // left out.
  int drawn = 0;
  render_hook() = [&](DeviceListC*) {
    ++drawn;
    if (drawn <= 3 || drawn >= 8) time.advance(400);
  };
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(shape), {1000, 1500, 2000}), 0);
  // The hook refers to locals of this test and has to be cleared before they go out of scope.
  render_hook() = nullptr;
  EXPECT_EQ(renders(), (std::vector<std::string>{"C render 2048", "D render 2048", "A render 2048", "C render 3072",
                                                 "D render 3072", "A render 3072", "B render 3072", "C render 4096",
                                                 "D render 4096", "A render 4096"}));
  EXPECT_EQ(log->count_prefix("flush"), 3) << "a frame cut short is still shown";
  // One line, for the first frame cut only.
  const std::string text = debug.text();
  const std::string line = "Layer 'top': what a frame draws past 1000 ms is left out.\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // The first and the last match being the same place means the line appears exactly once,
  // although the third frame is cut as well.
  EXPECT_EQ(text.find(line), text.rfind(line)) << text;
  EXPECT_EQ(text.find("bottom"), std::string::npos) << text;
  // The frame clock must not be left open once the run has ended.
  EXPECT_FALSE(FrameClockC::player().is_open());
}

// A position becomes ticks by 2048 / 1000, cut off to a whole number: 1 ms gives 2 and 9999 ms
// gives 20477. At 10000 ms the tick equals the end, 20480, which already ends playing, so 11000 is
// not read.
TEST_F(PlayerTest, TicksFromMusicPositionAndTheEndRule) {
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(one_effect()), {1, 1000, 9999, 10000, 11000}), 0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 2", "E render 2048", "E render 20477"}));
  EXPECT_EQ(sound.get_time_calls, 4);  // the fourth position ends playing
}

// 140 beats a minute at 1024 ticks a beat are 2389.33 ticks a second. With a rate rounded to 2389,
// 60000 ms would give 143340 instead of 143360.
TEST_F(PlayerTest, TickRateIsNotRoundedToWholeTicksPerSecond) {
  SceneShape shape;
  shape.bpm = 140;
  shape.end = 1000000;
  shape.layers = {{0, {0, 2000000}, {{"E", 0, {0, 2000000}}}}};
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(shape), {1000, 3000, 60000}), 0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 2389", "E render 7168", "E render 143360"}));
}

TEST_F(PlayerTest, APassThatTakesAMessageDrawsNoFrame) {
  player.set_music_data(m_music, sizeof m_music);
  // After the first frame two messages wait: each takes a pass of its own,
  // and the stop message ends playing before another frame.
  EXPECT_EQ(play(DocC().device().scene(one_effect()), {1000, 2000, 3000},
                 [](FakeDeviceDriverC& d) {
                   d.post_after_flush(1, {platform::MSG_PAINT, DEVICE_STOP_MESSAGE});
                 }),
            0);
  EXPECT_EQ(log->count_prefix("flush"), 1);
  // One reading for one frame shows that the passes spent on messages do not ask for the time
  // either.
  EXPECT_EQ(sound.get_time_calls, 1);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 2048"}));
}

// The paint message costs a pass but playing goes on to a second frame. The stop message after
// that frame ends it, so the position 3000 is never drawn.
TEST_F(PlayerTest, OnlyTheStopMessageEndsPlaying) {
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(one_effect()), {1000, 2000, 3000},
                 [](FakeDeviceDriverC& d) {
                   d.post_after_flush(1, {platform::MSG_PAINT});
                   d.post_after_flush(2, {DEVICE_STOP_MESSAGE});
                 }),
            0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 2048", "E render 4096"}));
}

TEST_F(PlayerTest, RunSetsUpDevicesInitialisesAndTearsDown) {
  SceneShape shape;
  shape.width = 800;
  shape.height = 600;
  // E1 and E2 are drawn in this order but initialised as E2, E1, because initialisation follows
  // the layer's list, which runs opposite to the file order.
  shape.layers = {{0, ALWAYS, {{"E1", 0, ALWAYS}, {"E2", 0, ALWAYS}}}, {0, ALWAYS, {{"F1", 0, ALWAYS}}}};
  player.set_music_data(m_music, sizeof m_music);
  // Puts the sound calls into the same log, so their order against the device calls can be
  // checked.
  sound.log = log;
  EXPECT_EQ(play(DocC().device().importable("pic").scene(shape), {1000}), 0);
  // Music opened, devices set up, every effect (layers and effects in list
  // order) and then every importable initialised, and only then the music
  // started; one frame; then the music stopped, the devices released and the
  // library closed.
  const std::vector<std::string> expected = {"sound Init",
                                             "sound Stream_Open",
                                             "viewport set_view_rect (0,0)-(800,600)",
                                             "viewport set_layout_rect (0,0)-(800,600)",
                                             "INIT",
                                             "E2 initialize 1",
                                             "E1 initialize 1",
                                             "F1 initialize 1",
                                             "pic initialize 1",
                                             "sound Stream_SetTime",
                                             "sound Stream_Play",
                                             "sound SetPan",
                                             "activate",
                                             "begin_draw",
                                             "clear 15 0.25 0.5 0.75 1 1 0",
                                             "push_state",
                                             "F1 render 2048",
                                             "E1 render 2048",
                                             "E2 render 2048",
                                             "pop_state",
                                             "end_draw",
                                             "flush",
                                             "sound Stream_Stop",
                                             "released",
                                             "sound Stream_Close",
                                             "sound Close"};
  // A copy, because the device line is replaced below before the whole sequence is compared.
  std::vector<std::string> lines = log->lines();
  ASSERT_EQ(lines.size(), expected.size());
  // The desktop's depth depends on the display the test runs on.
  EXPECT_EQ(lines[4].substr(0, 15), "init 2 800x600 ");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 7), " id 123");
  // Its fixed beginning and end have been checked by now; only the part that varies with the
  // display is dropped from the comparison.
  lines[4] = "INIT";
  EXPECT_EQ(lines, expected);

  EXPECT_EQ(sound.play_channel, -1);
  EXPECT_EQ(sound.pan_channel, sound.channel());
  EXPECT_EQ(sound.pan_value, -1);
  // The stream is set to position 0 before it plays, so the run starts at tick 0.
  EXPECT_EQ(sound.set_time_value, 0);

  // Afterwards the player holds no document and no devices.
  EXPECT_EQ(player.get_scene(), nullptr);
  EXPECT_EQ(player.get_file_list(), nullptr);
  EXPECT_EQ(player.get_device_list(), nullptr);
  EXPECT_EQ(player.get_time_base(), nullptr);
}

// The mode set by the caller counts only when both numbers are given: 1024 by 0 still falls back
// to the layout's 800 by 600.
TEST_F(PlayerTest, FullScreenModeTakesTheLayoutSizeUnlessSet) {
  const struct {
    int width, height;
    const char* init;
  } cases[] = {{0, 0, "init 3 800x600"}, {1024, 0, "init 3 800x600"}, {1024, 768, "init 3 1024x768"}};
  for (const auto& c : cases) {
    // The three players write to the same log, and exactly one init line is expected for each.
    log->clear();
    PlayerC p;
    prepare(p, true);
    p.set_resolution(c.width, c.height);
    SceneShape shape;
    shape.width = 800;
    shape.height = 600;
    const Bytes doc = DocC().device().scene(shape).bytes();
    ASSERT_EQ(p.load_document_memory(doc.data(), doc.size()), 0);
    sound.time_ms = 1 << 30;
    EXPECT_EQ(p.run(), 0);
    const std::vector<std::string> inits = lines_with("init ");
    ASSERT_EQ(inits.size(), 1u);
    // Compares only the beginning of the line, as the rest holds values that are not fixed here.
    // The 3 stands where a windowed run logs 2.
    EXPECT_EQ(inits[0].substr(0, std::string(c.init).size()), c.init);
  }
}

// No music is set, so the fixture's clock ends playing at its first frame time. The device still
// gets its one init call, and no viewport call is logged.
TEST_F(PlayerTest, DeviceWithoutViewportIsInitialisedWithoutOne) {
  EXPECT_EQ(play(DocC().device().scene(), {}, [](FakeDeviceDriverC& d) { d.set_has_viewport(false); }), 0);
  EXPECT_EQ(lines_with("init ").size(), 1u);
  EXPECT_TRUE(lines_with("viewport").empty());
}

TEST_F(PlayerTest, DeviceInitFailureEndsRun) {
  for (bool fullscreen : {false, true}) {
    platform::MessageBoxRecorder local;
    PlayerC p;
    prepare(p, fullscreen);
    const Bytes doc = DocC().device().scene().bytes();
    ASSERT_EQ(p.load_document_memory(doc.data(), doc.size()), 0);
    // Set after loading, because the driver does not exist before.
    driver(p)->set_init_result(false);
    log->clear();
    EXPECT_EQ(p.run(), -1);
    expect_boxes(local.calls(), {{"Error", fullscreen ? "Could not initialise graphics device (init fullscreen)."
                                                      : "Could not initialise graphics device (init windowed)."}});
    EXPECT_EQ(local.calls()[0].type, static_cast<unsigned>(platform::MB_OK));
    // Without an initialised device no frame may be started.
    EXPECT_EQ(log->count_prefix("activate"), 0);
  }
}

// The first run has no document at all, the second one a scene but no device. Both return -1.
TEST_F(PlayerTest, RunWithoutDocumentOrDrawingDevice) {
  EXPECT_EQ(player.run(), -1);
  EXPECT_EQ(load(DocC().scene().bytes()), 3);  // no device, none by default
  // The failed load has already shown its boxes. The count is kept to prove that run() adds none
  // of its own.
  const std::size_t shown = boxes.calls().size();
  log->clear();
  EXPECT_EQ(player.run(), -1);
  EXPECT_EQ(boxes.calls().size(), shown);
  EXPECT_EQ(log->count_prefix("activate"), 0);
}

// --- the clock without music ------------------------------------------------

TEST_F(PlayerTest, ClockWithoutMusicCountsFromStartInWholeMilliseconds) {
  // A counter far beyond 32 bits of milliseconds (about 58 days).
  std::deque<std::int64_t> clock = {5000000000LL, 5000000001LL, 5000001000LL, 5000010000LL};
  player.set_clock_source([&] {
    const std::int64_t now = clock.front();
    // The last value is never removed, so front() stays valid however often the clock is read.
    if (clock.size() > 1) clock.pop_front();
    return now;
  });
  sound.init_result = false;
  sound.error_code = 2;
  // The start takes 5000000000, and the frames then see 1 ms and 1000 ms, ticks 2 and 2048. The
  // next difference, 10000 ms, is tick 20480 and ends playing.
  EXPECT_EQ(play(DocC().device().scene(one_effect()), {}), 0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 2", "E render 2048"}));
  expect_boxes(boxes.calls(), {{"FMOD Error", "This command failed because FSOUND_Init was not called"}});
  EXPECT_EQ(sound.get_time_calls, 0);
  // A library that failed to initialise must not be closed.
  EXPECT_EQ(sound.count("Close"), 0);
}

TEST_F(PlayerTest, ClockWithoutMusicWhenTheStreamDoesNotOpen) {
  std::int64_t now = 0;
  // The start takes 500, so the frames see 500, 1000 and 1500 ms, which are ticks 1024, 2048 and
  // 3072. The next, 2000 ms, reaches the end at 4096.
  player.set_clock_source([&] { return now += 500; });
  sound.accept_open = [](const FakeSoundLibraryC::OpenCallC&) { return false; };
  player.set_music_data(m_music, sizeof m_music);
  EXPECT_EQ(play(DocC().device().scene(one_effect(4096)), {}), 0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 1024", "E render 2048", "E render 3072"}));
  // A stream that does not open is no reason for a box; playing goes on with the clock.
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(sound.count("Close"), 1);  // the library was initialised
}

TEST_F(PlayerTest, ClockWithoutMusicWhenNoChannelPlaysTheStream) {
  // The stream opens but does not play: its position stays 0, and playing
  // would never reach the end.
  std::int64_t now = 0;
  player.set_clock_source([&] { return now += 500; });
  sound.play_result = -1;
  sound.times = {0, 0, 0, 0};  // then far past the end, so that a fault fails instead of hanging
  sound.time_ms = 1 << 30;
  player.set_music_data(m_music, sizeof m_music);
  // Loads and runs directly, because play() would overwrite the positions scripted above.
  m_document = DocC().device().scene(one_effect(4096)).bytes();
  ASSERT_EQ(load(m_document), 0);
  EXPECT_EQ(player.run(), 0);
  EXPECT_EQ(renders(), (std::vector<std::string>{"E render 1024", "E render 2048", "E render 3072"}));
  // The position of a stream that has no channel is never asked for, though the stream itself is
  // still closed.
  EXPECT_EQ(sound.get_time_calls, 0);
  EXPECT_EQ(sound.count("Stream_Close"), 1);
}

TEST_F(PlayerTest, ClockDifferenceSaturatesInsteadOfWrapping) {
  std::int64_t now = 0;
  // The clock refers to the variable, so assigning to now changes the next reading.
  player.set_clock_source([&] { return now; });
  player.start_music();
  now = 10000000000LL;
  // 10000000000 ms does not fit into 32 bits. Cut down to them it would read 1410065408, a
  // plausible but wrong time, so the largest int is expected instead.
  EXPECT_EQ(player.get_time(), 2147483647);
  now = -10000000000LL;
  // Written as a subtraction because 2147483648 by itself does not fit into an int.
  EXPECT_EQ(player.get_time(), -2147483647 - 1);
}

}  // namespace
