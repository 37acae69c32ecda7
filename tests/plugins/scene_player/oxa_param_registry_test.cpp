/*
 * Exercises a registry that sorts parameters into named groups and finds them again by a pair of
 * object ID and parameter ID. The first tests bind parameters directly and look at the returned
 * positions, the lookups and the group flags. The later ones save the registry to memory chunks
 * and load it into a fresh one, first whole and then with damaged or shortened bytes. A reader
 * that counts opened chunks keeps a runaway load from hanging the test run.
 */
#include "plugins/scene_player/oxa_param_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "plugins/scene_player/oxa_param_group.h"

namespace {

// The result goes straight into bind_parameter, and the tests release a parameter themselves only
// where the binding is refused.
FloatParamC* MakeFloat(const char* name, float value) {
  FloatParamC* p = FloatParamC::create(nullptr, name, value, 0, 1, true, 0.0f, 0.0f, 0.01f);
  return p;
}

// Saves to memory and loads into a new registry. The reader works on the writer's buffer, so the
// writer has to stay alive until the load is done. The load status goes out through the pointer,
// and the registry is returned whatever it says.
ReleasablePtr<OxaParamRegistryC> Reload(OxaParamRegistryC& registry, int* status) {
  MemoryChunkWriterC writer;
  registry.save(&writer);
  ReleasablePtr<OxaParamRegistryC> loaded(new OxaParamRegistryC());
  MemoryChunkReaderC reader;
  reader.open_memory(writer.data(), writer.size(), nullptr, 0);
  *status = loaded->load(&reader);
  return loaded;
}

TEST(OxaParamRegistry, GroupsByNameBindingsAndFlags) {
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  // Group IDs count up from 1000. Asking for Box01 again gives the same ID and leaves the counter
  // alone, so two names give 1000, 1001 and a counter of 2.
  EXPECT_EQ(r->find_or_add_group("Box01"), 1000);
  EXPECT_EQ(r->find_or_add_group("Box01"), 1000);
  EXPECT_EQ(r->find_or_add_group("Cam01"), 1001);
  EXPECT_EQ(r->get_group_counter(), 2);

  // The return value is the parameter's position in its group. The second call repeats the pair 1,
  // 10: its parameter still joins the group at position 1, but the lookup goes on finding the
  // first.
  EXPECT_EQ(r->bind_parameter(1, 10, 1000, MakeFloat("a", 1.0f), false), 0);
  EXPECT_EQ(r->bind_parameter(1, 10, 1000, MakeFloat("b", 2.0f), false), 1) << "the second is kept in the group";
  // Held by a smart pointer because a refused binding leaves the parameter with the caller, who
  // then has to release it.
  ReleasablePtr<FloatParamC> refused(MakeFloat("refused", 0.0f));
  EXPECT_EQ(r->bind_parameter(2, 10, 5555, refused.get(), true), -1) << "a missing group takes nothing";
  EXPECT_STREQ(r->find_parameter(1, 10)->get_name(), "a") << "the first binding stays";
  EXPECT_EQ(r->find_parameter(3, 10), nullptr);

  // The flags are worked out in this call, not while binding. Both parameters in group 1000 were
  // bound with false, so the group counts as not exposed.
  r->update_group_flags();
  EXPECT_NE(r->find_group(1000)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);
  EXPECT_NE(r->find_group(1001)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u) << "an empty group";
  // A single parameter bound with true is enough to clear the flag of its group at the next
  // update.
  r->bind_parameter(4, 11, 1000, MakeFloat("c", 3.0f), true);
  r->update_group_flags();
  EXPECT_EQ(r->find_group(1000)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);
}

// Object and parameter IDs come from scene streams, so any value can reach the
// registry: each binds and is found again under its own pair only.
TEST(OxaParamRegistry, AnyIdPairBindsAndIsFound) {
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  // Besides the extremes, the list holds 7 and the lowest value in both orders, so a key that
  // mixed up its two halves would find the wrong parameter.
  const std::pair<std::int32_t, std::int32_t> keys[] = {
      {-1073741657, 0}, {-1, -1}, {lowest, 7}, {7, lowest}, {highest, -1}, {0, highest}, {5, 0},
  };
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  const int group = r->find_or_add_group("Hostile");
  std::vector<std::string> names;
  for (const auto& [object_id, param_id] : keys) {
    // Each name spells out its own pair, such as -1/-1, so a lookup that lands on another binding
    // shows in the comparison.
    names.push_back(std::to_string(object_id) + "/" + std::to_string(param_id));
    ASSERT_EQ(r->bind_parameter(object_id, param_id, group, MakeFloat(names.back().c_str(), 0.0f), true),
              static_cast<int>(names.size()) - 1);
  }
  // The lookups run after the last binding, so a pair overwritten by a later one would be noticed.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ParamC* found = r->find_parameter(keys[i].first, keys[i].second);
    ASSERT_NE(found, nullptr) << names[i];
    EXPECT_EQ(names[i], found->get_name());
  }
  EXPECT_EQ(r->find_parameter(-1073741657, 1), nullptr);
  // Both halves occur in the list, but in different pairs, so a match on the halves taken
  // separately would wrongly succeed.
  EXPECT_EQ(r->find_parameter(lowest, lowest), nullptr);
}

TEST(OxaParamRegistry, SavedRegistryLoadsBackWhole) {
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  // Box01 is created first but gets its parameter last, so the order checked after the reload is
  // that of creation and not of binding.
  const int box = r->find_or_add_group("Box01");
  const int cam = r->find_or_add_group("Cam01");
  r->bind_parameter(7, 1025, cam, MakeFloat("x", 1.5f), true);
  // An integer among the floats shows that the type of each parameter is stored and restored.
  r->bind_parameter(7, 1026, cam, IntParamC::create(nullptr, "on", 1, 0, 2, true, 0, 0, 1), true);
  r->bind_parameter(8, 1025, box, MakeFloat("y", -2.0f), false);
  int status = -1;
  ReleasablePtr<OxaParamRegistryC> loaded = Reload(*r, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(loaded->get_group_count(), 2);
  EXPECT_STREQ(loaded->get_group(0)->get_name(), "Box01");
  EXPECT_EQ(loaded->get_group_counter(), 2);
  ASSERT_NE(loaded->find_parameter(7, 1026), nullptr);
  EXPECT_EQ(loaded->find_parameter(7, 1026)->get_type(), ParamC::TYPE_INT);
  // Starts at a value other than the saved one, so a read that wrote nothing would fail the check.
  float y = 0.0f;
  static_cast<FloatParamC*>(loaded->find_parameter(8, 1025))->get_value(0, &y);
  EXPECT_FLOAT_EQ(y, -2.0f);
  // Binding with false also marks the parameter itself, and that mark has to survive the round
  // trip.
  EXPECT_NE(loaded->find_parameter(8, 1025)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);

  ReleasablePtr<OxaParamRegistryC> empty(new OxaParamRegistryC());
  MemoryChunkWriterC writer;
  empty->save(&writer);
  // An empty registry still writes 42 bytes. Comparing them one by one makes a change of the
  // stored format visible, even one that saving and loading together would hide.
  const std::vector<uint8_t> expected = {0x00, 0x05, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0,
                                         0x00, 0x10, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0,
                                         0x00, 0x20, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0};
  EXPECT_EQ(writer.get_data(), expected);
}

// Counts the chunks a load opens; past a hundred it answers a read error, so
// a loop that would go on past the chunks present ends at once and shows.
class CountingChunkReaderC : public MemoryChunkReaderC {
 public:
  // Failed attempts to open a chunk are counted too, so a loop that keeps trying after the end of
  // the data also runs into the limit.
  int open_chunk() override {
    if (++m_opened > 100) return CHUNK_READ_ERROR;
    return MemoryChunkReaderC::open_chunk();
  }
  long get_opened() const { return m_opened; }

 private:
  long m_opened = 0;
};

// Where the four bytes of a chunk header's id stand, from the given offset on.
std::size_t FindChunk(const std::vector<uint8_t>& bytes, std::uint32_t id, std::size_t from) {
  for (std::size_t i = from; i + 12 <= bytes.size(); ++i) {
    // Matches the two low bytes of the id, two zero bytes above them and a version byte of 1, so
    // it suits ids up to 0xFFFF. It scans raw bytes without following chunk sizes, and the caller
    // picks a start offset that skips earlier matches.
    if (bytes[i] == (id & 0xFF) && bytes[i + 1] == ((id >> 8) & 0xFF) && bytes[i + 2] == 0 && bytes[i + 3] == 0 &&
        bytes[i + 4] == 1) {
      return i;
    }
  }
  // 0 stands for not found, so a chunk at the very start could not be told from a miss; the
  // callers treat 0 as a failure.
  return 0;
}

// Overwrites four bytes in place, low byte first. The caller must make sure that they lie inside
// the vector.
void PutU32(std::vector<uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(OxaParamRegistry, DamagedDataEndsTheLoad) {
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  r->bind_parameter(1, 2, r->find_or_add_group("G"), MakeFloat("p", 1.0f), true);
  MemoryChunkWriterC writer;
  r->save(&writer);
  const std::vector<uint8_t> good = writer.get_data();
  // The group's parameter count: chunk 0x1500 inside the group's own chunk 0x1500.
  const std::size_t params_at = FindChunk(good, OxaParamGroupC::CHUNK_PARAMS, 40);
  ASSERT_NE(params_at, 0u);
  // The 12 bytes of the chunk header are skipped to reach the first byte of its data. The next
  // line confirms that the count of 1 really stands there before it is changed.
  const std::size_t count_at = params_at + 12;
  ASSERT_EQ(good[count_at], 1) << "one parameter";
  std::vector<uint8_t> huge_count = good;
  // Claims over two billion parameters where one is present, so a load that followed the count
  // alone would run until the counting reader stopped it.
  PutU32(huge_count, count_at, 0x7FFFFFFF);
  const std::size_t entry_at = FindChunk(good, OxaParamRegistryC::CHUNK_GROUP, 0);
  ASSERT_NE(entry_at, 0u);
  const std::size_t first_group_at = FindChunk(good, OxaParamGroupC::CHUNK_GROUP, entry_at + 12);
  ASSERT_NE(first_group_at, 0u);

  // The status is checked where a chunk the load needs is missing, and it is
  // the answer of the part that met the damage; a cut binding only loses itself.
  constexpr int ANY = -1;
  // A cut is made by passing a smaller size over the same bytes, so no shortened copies are
  // needed. In the case that ends 3 bytes early, the group and its parameter load, but the binding
  // is lost and the lookup gives null.
  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;
    std::size_t size;
    int status;
    int groups;
    int params;
    bool parameter_found;
  } cases[] = {
      {"whole", &good, good.size(), CHUNK_OK, 1, 1, true},
      {"parameter count past the chunks present", &huge_count, huge_count.size(), CHUNK_OK, 1, 1, true},
      {"cut inside the last binding", &good, good.size() - 3, ANY, 1, 1, false},
      {"cut before the first group", &good, 20, CHUNK_READ_ERROR, 0, 0, false},
      {"cut inside the group's name", &good, first_group_at + 16, CHUNK_READ_ERROR, 1, 0, false},
      {"cut where the group's own chunks begin", &good, first_group_at + 1, CHUNK_END_OF_FILE, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleasablePtr<OxaParamRegistryC> loaded(new OxaParamRegistryC());
    CountingChunkReaderC reader;
    reader.open_memory(c.bytes->data(), c.size, nullptr, 0);
    const int status = loaded->load(&reader);
    if (c.status != ANY) {
      EXPECT_EQ(status, c.status);
    }
    // The bound lies well under the reader's own limit of 100, so a load that was stopped by that
    // limit fails here.
    EXPECT_LT(reader.get_opened(), 32) << "the load stops where the chunks do";
    ASSERT_EQ(loaded->get_group_count(), c.groups);
    const ParamC* p = loaded->find_parameter(1, 2);
    ASSERT_EQ(p != nullptr, c.parameter_found);
    if (p != nullptr) {
      EXPECT_STREQ(p->get_name(), "p");
    }
    // The case that is cut at 20 bytes has no group, and asking for group 0 would then have
    // nothing to look at.
    if (c.groups > 0) {
      EXPECT_EQ(loaded->get_group(0)->get_param_count(), c.params);
    }
  }
}

}  // namespace
