/*
 * Exercises Stream from end to end: building graphs, saving them to memory or files, loading them,
 * and running passes over the loaded objects. Valid input mostly comes from SampleGraph or from
 * records put together with StreamBytes, and damaged input from the same records cut short or
 * wrongly linked. The fixture compares the live object count before and after each of its tests,
 * so a leak or double free fails even a test that checks something else. Test classes have to be
 * registered with a factory before a stream can create them by type name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/object_id_allocator.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

class StreamTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, since the factories must be in place before any
  // record naming these classes is loaded.
  static void SetUpTestSuite() {
    StartEngine();
    TestController::RegisterTestFactory();
    TestHolder::RegisterTestFactory();
  }

  void SetUp() override { m_live = Object::GetLiveObjectCount(); }
  // Runs after the test body has returned, so its local streams and references are already
  // destroyed and the count must be back at its starting value.
  void TearDown() override { EXPECT_EQ(m_live, Object::GetLiveObjectCount()) << "objects leaked or freed twice"; }

  static bool Load(Stream& stream, const StreamBytes& bytes) {
    return stream.LoadFromMemory(0, bytes.Size(), bytes.Data());
  }

  // Returns a path in a new directory without creating the file itself. mkdtemp overwrites the X
  // characters in place, which is why the template is a writable array and not a pointer to a
  // literal.
  std::string TempPath(const char* name) {
    char dir[] = "/tmp/engine_stream_testXXXXXX";
    const char* made = mkdtemp(dir);
    EXPECT_NE(nullptr, made);
    m_dirs.push_back(made ? made : "");
    return std::string(made ? made : "/tmp") + "/" + name;
  }

  // rmdir removes only empty directories, so a test that writes a file under another name has to
  // add that name here or its directory stays behind.
  ~StreamTest() override {
    for (const std::string& d : m_dirs) {
      std::remove((d + "/scene.v3d").c_str());
      std::remove((d + "/short.v3d").c_str());
      rmdir(d.c_str());
    }
  }

  int m_live = 0;
  std::vector<std::string> m_dirs;
};

// A graph with a shared container, a controller chain and two top-level objects.
struct SampleGraph {
  RefPtr<TestHolder> root{new TestHolder()};
  RefPtr<TestHolder> second{new TestHolder()};
  RefPtr<SmartIntDataContainer> ints{new SmartIntDataContainer(3)};
  RefPtr<TestController> first_controller{new TestController()};
  RefPtr<TestController> second_controller{new TestController()};

  // Builds the graph so that root is reachable both as a top-level object and through second, and
  // the container through two links of root. A loader that copied instead of sharing would be
  // caught by pointer comparisons.
  SampleGraph() {
    root->SetName("root");
    root->SetHostLink(true);
    root->SetId(424242);
    root->value = -17;
    (*ints)[0] = 1;
    (*ints)[1] = 2;
    (*ints)[2] = 3;
    root->any = ints.Get();
    root->ints = ints;
    first_controller->SetMinTime(0.5f);
    first_controller->SetMode(Controller::MODE_POSTPROCESS);
    first_controller->SetActive(false);
    second_controller->SetRepeatType(Controller::RT_CYCLE);
    // Attach order is chain order: first_controller becomes the head and second_controller its
    // next, which the round trip and the registration order both rely on.
    root->AttachController(first_controller);
    root->AttachController(second_controller);
    second->any = root.Get();
    second->value = 99;
  }
};

// Saves the sample graph, destroys it, loads the bytes and compares every kind of link: top-level
// order, shared objects, the controller chain and the controllers' links back to their object.
TEST_F(StreamTest, RoundTripKeepsSharingChainsAndTopLevelOrder) {
  std::vector<uint8_t> saved;
  {
    SampleGraph graph;
    Stream out;
    ASSERT_TRUE(out.AddTopLevel(graph.root));
    ASSERT_TRUE(out.AddTopLevel(graph.second));
    // An object already in the list and a null pointer are both turned down, so the stream still
    // has exactly two top-level entries.
    EXPECT_FALSE(out.AddTopLevel(graph.root));
    EXPECT_FALSE(out.AddTopLevel(nullptr));
    // Each of the five objects is counted once, even the container that is linked twice, plus a
    // 13-byte marker for each of the two top-level objects.
    const int expected = 2 * 13 + graph.root->GetStreamSize() + graph.second->GetStreamSize() +
                         graph.ints->GetStreamSize() + graph.first_controller->GetStreamSize() +
                         graph.second_controller->GetStreamSize();
    // The total covers the object records only; the 26 bytes are the two top-level markers.
    EXPECT_EQ(expected - 26, out.GetTotalStreamSize());
    ASSERT_TRUE(out.SaveToBuffer(saved));
    EXPECT_EQ(static_cast<std::size_t>(expected), saved.size());
    // Saving leaves no registration behind, so the stream holds no extra references to the graph.
    EXPECT_EQ(0, out.GetRegisteredCount());
  }

  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
  // The number is major times 100 plus minor, so 1.06 gives 106.
  EXPECT_EQ(106, in.GetVersion().GetNumber());
  ASSERT_EQ(2, in.GetTopLevelCount());
  auto* root = in.GetTopLevel(0)->CastTo<TestHolder>();
  auto* second = in.GetTopLevel(1)->CastTo<TestHolder>();
  ASSERT_NE(nullptr, root);
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("root", root->GetName());
  EXPECT_TRUE(root->GetHostLink());
  EXPECT_EQ(424242, root->GetId());
  EXPECT_TRUE(ObjectIdAllocator::IsReserved(424242));
  EXPECT_EQ(-17, root->value);
  EXPECT_EQ(root, second->any.Get());
  ASSERT_NE(nullptr, root->ints.Get());
  // Both links must lead to the same object; equal contents in two separate containers would not
  // be enough.
  EXPECT_EQ(root->ints.Get(), root->any.Get());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), root->ints->GetVector());
  Controller* c1 = root->GetFirstController();
  ASSERT_NE(nullptr, c1);
  Controller* c2 = c1->GetNextController();
  ASSERT_NE(nullptr, c2);
  EXPECT_EQ(nullptr, c2->GetNextController());
  EXPECT_EQ(root, c1->GetObject());
  EXPECT_EQ(root, c2->GetObject());
  EXPECT_EQ(0.5f, c1->GetMinTime());
  EXPECT_EQ(Controller::MODE_POSTPROCESS, c1->GetMode());
  // first_controller was inactive when saved but comes back active: the active flag does not
  // survive a round trip, unlike the mode and the minimum time.
  EXPECT_TRUE(c1->IsActive());
  EXPECT_EQ(Controller::RT_CYCLE, c2->GetRepeatType());
  EXPECT_EQ(nullptr, second->GetName());

  std::vector<uint8_t> again;
  // The loaded objects sit at other addresses, so equal bytes show that link IDs and record order
  // follow from the graph alone.
  ASSERT_TRUE(in.SaveToBuffer(again));
  EXPECT_EQ(saved, again);
}

TEST_F(StreamTest, RecordFrameBytes) {
  RefPtr<SmartIntDataContainer> ints(new SmartIntDataContainer(2));
  ints->SetId(5);
  (*ints)[1] = 7;
  Stream out;
  out.AddTopLevel(ints);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(out.SaveToBuffer(saved));
  StreamBytes expected;
  // After the common frame a container writes its element count and then the elements. Element 0
  // was never assigned and is expected as 0, so new containers start out zeroed.
  expected.Frame("QsgSmartIntDataContainer", 1, "", 5, 0, true).Int(2).Int(0).Int(7);
  EXPECT_EQ(expected.bytes, saved);
}

TEST_F(StreamTest, LinksResolveInAnyRecordOrder) {
  StreamBytes bytes;
  // The holder names link 0x42 twice before the record defining it appears, so links can be
  // resolved only once the later records have been read.
  bytes.HolderRecord(0x00A1B2C0, 0x42, 0x42).IntsRecord(0x42, {4, 5});
  Stream stream;
  ASSERT_TRUE(Load(stream, bytes));
  ASSERT_EQ(1, stream.GetTopLevelCount());
  auto* holder = stream.GetTopLevel(0)->CastTo<TestHolder>();
  ASSERT_NE(nullptr, holder);
  ASSERT_NE(nullptr, holder->ints.Get());
  EXPECT_EQ(holder->ints.Get(), holder->any.Get());
  EXPECT_EQ((std::vector<int32_t>{4, 5}), holder->ints->GetVector());
}

TEST_F(StreamTest, DanglingZeroAndDuplicateLinkIds) {
  {
    // A link ID that no record defines resolves to null.
    StreamBytes bytes;
    bytes.HolderRecord(1, 77, 0);
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes));
    EXPECT_EQ(nullptr, stream.GetTopLevel(0)->CastTo<TestHolder>()->any.Get());
  }
  {
    // A record with link ID 0 is never entered: null references stay null.
    StreamBytes bytes;
    bytes.HolderRecord(1, 0, 0).IntsRecord(0, {1});
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes));
    EXPECT_EQ(nullptr, stream.GetTopLevel(0)->CastTo<TestHolder>()->any.Get());
  }
  {
    // Two records with one link ID: the first wins, the second is freed.
    StreamBytes bytes;
    bytes.HolderRecord(1, 9, 9).IntsRecord(9, {1}).IntsRecord(9, {2, 3});
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes));
    auto* holder = stream.GetTopLevel(0)->CastTo<TestHolder>();
    ASSERT_NE(nullptr, holder->ints.Get());
    EXPECT_EQ(1, holder->ints->GetQuantity());
    // Two objects remain, the holder and the container with the single value 1; the container with
    // 2 and 3 is already gone while the stream still exists.
    EXPECT_EQ(m_live + 2, Object::GetLiveObjectCount());
  }
}

TEST_F(StreamTest, OldTypeNamesAreRenamed) {
  struct Case {
    const char* stored;
    const TypeRecord* loaded;
  };
  // The rows cover an old prefix alone, a vector name lacking the f after its dimension, and both
  // differences in one name.
  const Case cases[] = {
      {"ZupSmartIntDataContainer", &SmartIntDataContainer::TYPE},
      {"QsgSmartVector3DataContainer", &SmartVector3fDataContainer::TYPE},
      {"ZupSmartVector3DataContainer", &SmartVector3fDataContainer::TYPE},
      {"QsgSmartVector2DataContainer", &SmartVector2fDataContainer::TYPE},
      {"ZupSmartVector2fDataContainer", &SmartVector2fDataContainer::TYPE},
  };
  for (const Case& c : cases) {
    StreamBytes bytes;
    // The trailing 0 is the element count, giving an empty container, so the same body suits every
    // type in the table.
    bytes.Frame(c.stored, 1, "", 1, 0, true).Int(0);
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes)) << c.stored;
    ASSERT_EQ(1, stream.GetTopLevelCount());
    EXPECT_TRUE(stream.GetTopLevel(0)->IsExactly(*c.loaded)) << c.stored;
  }
}

// Zero bytes from a null pointer are a valid empty scene, and loading it moves the version from
// the unset -1 to 1.06.
TEST_F(StreamTest, EmptyStreams) {
  Stream stream;
  EXPECT_EQ(-1, stream.GetVersion().GetMajor());
  EXPECT_TRUE(stream.LoadFromMemory(0, 0, nullptr));
  EXPECT_EQ(0, stream.GetTopLevelCount());
  EXPECT_EQ(1, stream.GetVersion().GetMajor());
  EXPECT_EQ(6, stream.GetVersion().GetMinor());
  // The buffer starts with old contents to show that saving replaces them instead of appending.
  std::vector<uint8_t> saved{1, 2, 3};
  EXPECT_TRUE(stream.SaveToBuffer(saved));
  EXPECT_TRUE(saved.empty());
}

// Each case has to fail and leave nothing alive. Several start with a good record, so there is
// already a finished object to free when the bad one is met.
TEST_F(StreamTest, BadRecordsFailAndFreeEverything) {
  struct Case {
    const char* what;
    StreamBytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown type", StreamBytes().IntsRecord(1, {1}, true).Frame("QsgNoSuchThing", 2)});
  cases.push_back({"empty type name", StreamBytes().IntsRecord(1, {1}, true).Text("")});
  cases.push_back({"type name differs in case", StreamBytes().Frame("qsgSmartIntDataContainer", 1).Int(0)});
  cases.push_back({"abstract QsgObject", StreamBytes().Frame("QsgObject", 1)});
  cases.push_back({"abstract controller", StreamBytes().Frame("QsgController", 1)});
  cases.push_back({"abstract container", StreamBytes().Frame("QsgSmartDataContainer", 1)});
  cases.push_back(
      {"negative count", StreamBytes().IntsRecord(1, {}, true).Frame("QsgSmartIntDataContainer", 2).Int(-1)});
  // The count asks for 0x7fffffff elements while only one 4-byte value follows, so it has to be
  // checked against the remaining data before it is used as a size.
  cases.push_back({"count beyond the data", StreamBytes().Frame("QsgSmartIntDataContainer", 2).Int(0x7fffffff).Int(1)});
  cases.push_back({"text longer than the data", StreamBytes().Int(0x7ffffff0).Int(1)});
  cases.push_back(
      {"name longer than the data", StreamBytes().Text("QsgSmartIntDataContainer").UInt(1).Int(1000).Byte(0)});
  cases.push_back({"record cut short", StreamBytes().IntsRecord(1, {1, 2}, true).Frame("QsgTestHolder", 2).Int(0)});
  // The third argument is the link to the integer container, and here it names another TestHolder.
  // The second link takes any Object, so it could not produce this failure.
  cases.push_back({"link to the wrong class", StreamBytes().HolderRecord(1, 0, 2).HolderRecord(2, 0, 0, false)});
  cases.push_back(
      {"first controller of the wrong class", StreamBytes().HolderRecord(1, 0, 0, true, 2).IntsRecord(2, {})});
  cases.push_back({"controller chain loop",
                   StreamBytes().HolderRecord(1, 0, 0, true, 2).ControllerRecord(2, 1, 3).ControllerRecord(3, 1, 2)});
  cases.push_back(
      {"controller next is itself", StreamBytes().HolderRecord(1, 0, 0, true, 2).ControllerRecord(2, 1, 2)});
  // A controller is itself an Object and can have a first controller. Here that link is its own
  // ID, and objects that own themselves or each other would never reach a reference count of zero.
  cases.push_back({"controller owns itself", StreamBytes().ControllerRecord(2, 0, 0, 2, true)});
  cases.push_back(
      {"controllers own each other", StreamBytes().ControllerRecord(2, 0, 0, 3, true).ControllerRecord(3, 0, 0, 2)});
  for (Case& c : cases) {
    Stream stream;
    EXPECT_FALSE(Load(stream, c.bytes)) << c.what;
    EXPECT_EQ(0, stream.GetTopLevelCount()) << c.what;
    // The stream is still in scope here, so the failed load itself must have released the objects,
    // not the stream's destructor.
    EXPECT_EQ(m_live, Object::GetLiveObjectCount()) << c.what;
  }
}

// Loads every proper prefix of a valid three-record stream. Only prefixes that end exactly between
// records may succeed; a cut inside a length, a name or a field has to fail.
TEST_F(StreamTest, EveryTruncationFailsCleanly) {
  StreamBytes bytes;
  bytes.HolderRecord(1, 2, 2, true, 3).IntsRecord(2, {1, 2, 3}).ControllerRecord(3, 1, 0);
  {
    Stream whole;
    ASSERT_TRUE(Load(whole, bytes));
  }
  // Cuts at a record boundary leave whole records with dangling links, which load.
  const int first_record = StreamBytes().HolderRecord(1, 2, 2, true, 3).Size();
  // These lengths come from rebuilding the leading records, so the arguments must stay the same as
  // those used for the full stream above.
  const int two_records = StreamBytes().HolderRecord(1, 2, 2, true, 3).IntsRecord(2, {1, 2, 3}).Size();
  // Size 0 is left out because an empty buffer loads successfully.
  for (int size = 1; size < bytes.Size(); ++size) {
    Stream stream;
    const bool ok = stream.LoadFromMemory(0, size, bytes.Data());
    if (size == first_record || size == two_records) {
      EXPECT_TRUE(ok);
    } else {
      EXPECT_FALSE(ok) << size;
    }
  }
}

TEST_F(StreamTest, LongControllerChainLoadsAndFreesWithoutRecursion) {
  // Link IDs run downwards along the chain, the hardest order for the loop check.
  // The holder and its chain form one path of references: up to the depth cap
  // it loads, beyond it the load fails and frees everything it made.
  struct Case {
    uint32_t controllers;
    bool loads;
  };
  // The holder takes the first place on the path, leaving one fewer than the cap for controllers.
  const uint32_t at_cap = static_cast<uint32_t>(Stream::MAX_LINK_DEPTH) - 1;
  const Case cases[] = {{at_cap, true}, {at_cap + 1, false}, {100000, false}};
  for (const Case& c : cases) {
    const uint32_t count = c.controllers;
    StreamBytes bytes;
    bytes.HolderRecord(1, 0, 0, true, count + 10);
    for (uint32_t i = 0; i < count; ++i) {
      // With a count of 3 the holder links to 13, and the chain runs 13, 12, 11 and then 0, which
      // ends it.
      const uint32_t id = count + 10 - i;
      bytes.ControllerRecord(id, 1, i + 1 < count ? id - 1 : 0);
    }
    Stream stream;
    ASSERT_EQ(c.loads, Load(stream, bytes)) << count;
    if (c.loads) {
      // The extra 1 is the holder at the head of the chain.
      EXPECT_EQ(m_live + 1 + static_cast<int>(count), Object::GetLiveObjectCount());
      // The recursive passes run at the cap.
      stream.RegisterAll();
      EXPECT_EQ(static_cast<int>(count) + 1, stream.GetRegisteredCount());
      // No object has this name, so the search cannot stop early at a match.
      EXPECT_EQ(nullptr, stream.GetTopLevel(0)->GetFirstController()->FindByName("absent"));
      stream.ClearRegistration();
    } else {
      EXPECT_EQ(0, stream.GetTopLevelCount());
      EXPECT_EQ(m_live, Object::GetLiveObjectCount());
    }
  }
}

TEST_F(StreamTest, ControllerBackLinkOnlyToTheObjectHoldingIt) {
  // The controller claims holder 1 but only holder 2's chain holds it.
  StreamBytes bytes;
  // Holder 1 is not top-level and only the controller's claim names it, so top-level index 0 is
  // holder 2.
  bytes.HolderRecord(1, 0, 0, false).HolderRecord(2, 0, 0, true, 3).ControllerRecord(3, 1, 0);
  Stream stream;
  ASSERT_TRUE(Load(stream, bytes));
  Controller* c = stream.GetTopLevel(0)->GetFirstController();
  ASSERT_NE(nullptr, c);
  // The claim is dropped instead of being redirected to holder 2, leaving the controller without
  // an object; the name search below must cope with that.
  EXPECT_EQ(nullptr, c->GetObject());
  EXPECT_EQ(nullptr, c->FindByName("x"));
}

TEST_F(StreamTest, SaveRefusesASizeThatDoesNotMatch) {
  class Lying : public TestHolder {
   public:
    explicit Lying(int delta) : m_delta(delta) {}
    // Reports a size that is off by m_delta while the bytes written stay those of TestHolder, so
    // the announced and the actual length disagree.
    int GetStreamSize() const override { return TestHolder::GetStreamSize() + m_delta; }
    int m_delta;
  };
  // Covers a size one byte too small, one byte too large and far too small. All are refused, and
  // the buffer stays empty instead of holding a partial save.
  for (int delta : {-1, 1, -40}) {
    RefPtr<Lying> lying(new Lying(delta));
    Stream out;
    out.AddTopLevel(lying);
    std::vector<uint8_t> saved;
    EXPECT_FALSE(out.SaveToBuffer(saved)) << delta;
    EXPECT_TRUE(saved.empty());
  }
}

TEST_F(StreamTest, TopLevelList) {
  RefPtr<Object> a(new Object());
  RefPtr<Object> b(new Object());
  Stream stream;
  stream.AddTopLevel(a);
  stream.AddTopLevel(b);
  // One reference belongs to the local pointer and one to the stream's list; removing the object
  // returns the count to 1.
  EXPECT_EQ(2, a->GetReferences());
  EXPECT_EQ(nullptr, stream.GetTopLevel(2));
  EXPECT_EQ(nullptr, stream.GetTopLevel(-1));
  EXPECT_TRUE(stream.IsTopLevel(b));
  EXPECT_TRUE(stream.RemoveTopLevel(a));
  EXPECT_FALSE(stream.RemoveTopLevel(a));
  EXPECT_EQ(1, a->GetReferences());
  // Removal closes the gap, so the second object moves down to index 0.
  EXPECT_EQ(b.Get(), stream.GetTopLevel(0));
  stream.ClearTopLevel();
  EXPECT_EQ(1, b->GetReferences());
}

// Only second is added as top-level; root, the container and the controllers are reached through
// its links. The test then checks how each pass visits that graph.
TEST_F(StreamTest, PassesCombineHookResultsAndClearRegistration) {
  SampleGraph graph;
  graph.root->resolve_bits = 1;
  graph.second->resolve_bits = 4;
  graph.second->export_bits = 2;
  Stream stream;
  stream.AddTopLevel(graph.second);
  // root returns 1 and second returns 4, and the pass hands back both bits together as 5.
  EXPECT_EQ(5, stream.ResolveHostFiles(nullptr));
  EXPECT_EQ(2, stream.ExportHostParameters(nullptr));
  // Two passes have run and root was called twice, although it is linked from second and is not
  // top-level itself.
  EXPECT_EQ(2, graph.root->hook_calls);
  EXPECT_EQ(0, stream.GetRegisteredCount());
  std::vector<FileHandleC*> files;
  stream.CollectHostFiles(files);
  EXPECT_TRUE(files.empty());
  int memory = 0;
  for (Object* o :
       std::vector<Object*>{graph.root, graph.second, graph.ints, graph.first_controller, graph.second_controller}) {
    memory += o->GetMemorySize();
  }
  // The container counts once in the total although root links to it twice.
  EXPECT_EQ(memory, stream.GetTotalMemorySize());
  stream.RegisterAll();
  // Depth-first pre-order from the top-level objects, each once.
  ASSERT_EQ(5, stream.GetRegisteredCount());
  // After second comes root, then root's whole controller chain, and only then root's own links.
  // The container reached through both of them is listed a single time.
  EXPECT_EQ(graph.second.Get(), stream.GetRegistered(0));
  EXPECT_EQ(graph.root.Get(), stream.GetRegistered(1));
  EXPECT_EQ(graph.first_controller.Get(), stream.GetRegistered(2));
  EXPECT_EQ(graph.second_controller.Get(), stream.GetRegistered(3));
  EXPECT_EQ(graph.ints.Get(), stream.GetRegistered(4));
  stream.PostLoadAll();
  EXPECT_EQ(1, graph.root->post_loads);
  EXPECT_EQ(1, graph.second->post_loads);
  stream.ClearRegistration();
  EXPECT_EQ(0, stream.GetRegisteredCount());
}

// Records the stream version its Load sees; before 1.03 its record has no value field.
class VersionProbe : public Object {
 public:
  static inline const TypeRecord TYPE{"QsgVersionProbe", &Object::TYPE};
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // The registered factory function: the stream calls it on meeting this type name, and LoadNew
  // makes the object that Load then fills.
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<VersionProbe>(); }
  void Load(Stream& stream, StreamLink& link) override {
    // The base part comes first in the record, so it has to be read before the value or the value
    // would be taken from the wrong bytes.
    Object::Load(stream, link);
    seen = stream.GetVersion().GetNumber();
    if (stream.GetVersion() >= StreamVersion(1, 3)) stream.Read(value);
  }
  int seen = 0;
  // Stays at -1 when Load skips the field, which lets a test tell an absent value from a stored
  // one.
  int32_t value = -1;
};

TEST_F(StreamTest, ClassesReadTheFileVersion) {
  ::RegisterStreamFactory(VersionProbe::TYPE, &VersionProbe::CreateFromStream, nullptr);
  const std::string path = TempPath("scene.v3d");
  const struct {
    const char* header;
    StreamBytes body;
    int seen;
    int32_t value;
  } cases[] = {
      {"Vexil3D Version 1.00", StreamBytes().Frame("QsgVersionProbe", 1, "", 1, 0, true), 100, -1},
      {"Vexil3D Version 1.02", StreamBytes().Frame("ZupVersionProbe", 1, "", 1, 0, true), 102, -1},
      {"Vexil3D Version 1.03", StreamBytes().Frame("QsgVersionProbe", 1, "", 1, 0, true).Int(12), 103, 12},
  };
  // The two older files carry no value and must leave the default; the 1.03 file supplies 12. The
  // 1.02 row also uses the old type name prefix, so renaming is checked through the file form too.
  for (const auto& c : cases) {
    {
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      // The header has 20 characters, and the 21st byte written is the literal's terminating zero,
      // which is part of the format.
      file.write(c.header, 21);
      file.write(reinterpret_cast<const char*>(c.body.Data()), c.body.Size());
    }
    Stream stream;
    ASSERT_TRUE(stream.LoadFromFile(path)) << c.header;
    ASSERT_EQ(1, stream.GetTopLevelCount());
    const auto* probe = static_cast<const VersionProbe*>(stream.GetTopLevel(0));
    EXPECT_EQ(c.seen, probe->seen);
    EXPECT_EQ(c.value, probe->value);
  }
  // The memory form reads as 1.06.
  const StreamBytes body = StreamBytes().Frame("QsgVersionProbe", 1, "", 1, 0, true).Int(3);
  Stream stream;
  ASSERT_TRUE(Load(stream, body));
  EXPECT_EQ(106, static_cast<const VersionProbe*>(stream.GetTopLevel(0))->seen);
}

TEST_F(StreamTest, AHookDroppingAReferenceFreesNothingTheRegistrationLists) {
  class Dropping : public TestHolder {
   public:
    void PostLoad() override {
      TestHolder::PostLoad();
      // Gives up the only counted reference to the second holder besides the registration's own,
      // while the pass has still to visit that holder.
      any = nullptr;
    }
  };
  RefPtr<Dropping> holder(new Dropping());
  holder->any = new TestHolder();
  Stream stream;
  stream.AddTopLevel(holder);
  stream.RegisterAll();
  ASSERT_EQ(2, stream.GetRegisteredCount());
  stream.PostLoadAll();
  // Index 1 is the dropped holder. It is still alive and gets its own PostLoad call, so the
  // registration list must hold counted references.
  EXPECT_EQ(1, static_cast<TestHolder*>(stream.GetRegistered(1))->post_loads);
  EXPECT_EQ(m_live + 2, Object::GetLiveObjectCount());
  stream.ClearRegistration();
  // Clearing the list releases the last reference to the dropped holder, and only the local one
  // remains.
  EXPECT_EQ(m_live + 1, Object::GetLiveObjectCount());
}

TEST(StreamVersionTest, HeaderTable) {
  struct Case {
    std::string header;
    int major;
    int minor;
    bool valid;
  };
  // The zero byte is appended separately because a string built from a literal would end before
  // it. Parsing and validity are distinct: 0.06 keeps its numbers but is not valid, while a
  // malformed header gives -1 for both.
  const Case cases[] = {
      {std::string("Vexil3D Version 1.06") + '\0', 1, 6, true},
      {std::string("Vexil3D Version 2.10") + '\0', 2, 10, true},
      {std::string("Vexil3D Version 0.06") + '\0', 0, 6, false},
      {std::string("Vexil3D Version x.06") + '\0', -1, -1, false},
      {std::string("Vexil3D Version 1.0") + '\0' + '\0', -1, -1, false},
      {std::string("Vexil3D Version 1.06X"), -1, -1, false},
      {std::string("vexil3D Version 1.06") + '\0', -1, -1, false},
      // The version digits read as "%1d.%2d" reads them.
      {std::string("Vexil3D Version  1.0") + '\0', 1, 0, true},
      {std::string("Vexil3D Version 1. 6") + '\0', 1, 6, true},
      {std::string("Vexil3D Version 1.6x") + '\0', 1, 6, true},
      {std::string("Vexil3D Version 1.-5") + '\0', 1, -5, false},
      {std::string("Vexil3D Version -.06") + '\0', -1, -1, false},
      {std::string("Vexil3D Version 1x06") + '\0', -1, -1, false},
  };
  // In "1.-5" the sign uses one of the two places for the minor number, giving -5; in "-.06" it
  // uses the only place for the major number, so no digit is read and parsing fails.
  for (const Case& c : cases) {
    const StreamVersion v = StreamVersion::FromHeader(reinterpret_cast<const unsigned char*>(c.header.data()),
                                                      static_cast<int>(c.header.size()));
    EXPECT_EQ(c.major, v.GetMajor()) << c.header;
    EXPECT_EQ(c.minor, v.GetMinor()) << c.header;
    EXPECT_EQ(c.valid, v.IsValid()) << c.header;
  }
  EXPECT_LT(StreamVersion(1, 2), StreamVersion(1, 3));
  EXPECT_GE(StreamVersion(1, 6), StreamVersion(1, 6));
  EXPECT_EQ(103, StreamVersion(1, 3).GetNumber());
}

TEST_F(StreamTest, FileForm) {
  const std::string path = TempPath("scene.v3d");
  Stream missing;
  // TempPath has made the directory but not the file, so this load must fail.
  EXPECT_FALSE(missing.LoadFromFile(path));
  {
    SampleGraph graph;
    Stream out;
    out.AddTopLevel(graph.root);
    ASSERT_TRUE(out.SaveToFile(path));
  }
  Stream in;
  ASSERT_TRUE(in.LoadFromFile(path));
  ASSERT_EQ(1, in.GetTopLevelCount());
  EXPECT_STREQ("root", in.GetTopLevel(0)->GetName());
  in.ClearTopLevel();

  // A header alone is a valid empty scene. When the header is bad the load fails, yet a version
  // that could be parsed stays readable: 0.06 leaves major 0 and the last row leaves major 1,
  // because only its body is wrong. That body is a length of 4 and a type name with no factory,
  // and its explicit size of 8 keeps the zero bytes.
  const struct {
    std::string bytes;
    bool ok;
    int major;
  } files[] = {
      {std::string("Vexil3D Version 1.06") + '\0', true, 1},
      {std::string("Vexil3D Version 1.06"), false, -1},
      {std::string("Vexil3D Version 0.06") + '\0', false, 0},
      {std::string("Vexil3D Version A.06") + '\0', false, -1},
      {std::string("Vexil3D Version 1.06") + '\0' + std::string("\x04\0\0\0Junk", 8), false, 1},
  };
  const std::string short_path = TempPath("short.v3d");
  for (const auto& f : files) {
    {
      // The inner block closes the file, so everything is flushed before the stream opens it.
      std::ofstream file(short_path, std::ios::binary | std::ios::trunc);
      file.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    }
    Stream stream;
    EXPECT_EQ(f.ok, stream.LoadFromFile(short_path)) << f.bytes;
    EXPECT_EQ(f.major, stream.GetVersion().GetMajor()) << f.bytes;
    EXPECT_EQ(0, stream.GetTopLevelCount());
  }
}

}  // namespace
