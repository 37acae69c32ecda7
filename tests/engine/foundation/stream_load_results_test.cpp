#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/foundation/object_id_allocator.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

#include "tests/support/sanitizer_build.h"
#ifdef SF_TEST_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// gcc's runtime exports the call but ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace {

// A holder that notes the ID of every object whose Link runs, in order.
class LinkOrderHolder : public TestHolder {
 public:
  static inline const TypeRecord TYPE{"QsgLinkOrderHolder", &TestHolder::TYPE};

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<LinkOrderHolder>(); }
  static void RegisterTestFactory() { ::RegisterStreamFactory(TYPE, &CreateFromStream, nullptr); }

  void Link(Stream& stream, StreamLink& link) override {
    TestHolder::Link(stream, link);
    linked_ids().push_back(GetId());
  }

  static std::vector<int32_t>& linked_ids() {
    static std::vector<int32_t> ids;
    return ids;
  }
};

std::size_t HeapInUse() {
#ifdef SF_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class StreamLoadResultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    TestHolder::RegisterTestFactory();
    LinkOrderHolder::RegisterTestFactory();
  }

  void SetUp() override { m_live = Object::GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(m_live, Object::GetLiveObjectCount()) << "objects leaked or freed twice"; }

  static bool Load(Stream& stream, const StreamBytes& bytes) {
    return stream.LoadFromMemory(0, bytes.Size(), bytes.Data());
  }

  int m_live = 0;
};

TEST_F(StreamLoadResultsTest, LinksRunInAscendingLinkIdOrderWhateverTheRecordOrder) {
  struct Record {
    uint32_t link_id;
    int32_t id;
    uint32_t any;
  };
  // Link IDs compare unsigned; the second record with link ID 7 is never linked.
  const Record records[] = {
      {0x80000001u, 10, 3}, {7, 11, 0xFFFFFFFFu},   {0xFFFFFFFFu, 12, 0}, {3, 13, 7},
      {7, 14, 100},         {100, 15, 0x80000001u}, {0, 16, 3},
  };
  StreamBytes bytes;
  for (const Record& r : records) {
    bytes.Frame("QsgLinkOrderHolder", r.link_id, "", r.id, 0, true).Int(r.id).UInt(r.any).UInt(0);
  }
  LinkOrderHolder::linked_ids().clear();
  Stream stream;
  ASSERT_TRUE(Load(stream, bytes));
  EXPECT_EQ((std::vector<int32_t>{13, 11, 15, 10, 12}), LinkOrderHolder::linked_ids());

  // Every record is in the top-level list in record order, with its stored ID; the
  // references resolve to the first record of each link ID. Unlinked records (a
  // repeated link ID, link ID 0) and link ID 0 keep null references.
  const int32_t expected_any[] = {13, 12, -1, 11, -1, 10, -1};
  ASSERT_EQ(7, stream.GetTopLevelCount());
  for (int i = 0; i < 7; ++i) {
    const auto* holder = stream.GetTopLevel(i)->CastTo<TestHolder>();
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(records[i].id, holder->GetId());
    EXPECT_EQ(records[i].id, holder->value);
    if (expected_any[i] < 0) {
      EXPECT_EQ(nullptr, holder->any.Get()) << "record " << i;
    } else {
      ASSERT_NE(nullptr, holder->any.Get()) << "record " << i;
      EXPECT_EQ(expected_any[i], holder->any->GetId()) << "record " << i;
    }
  }
  EXPECT_TRUE(stream.IsTopLevel(stream.GetTopLevel(6)));
  EXPECT_FALSE(stream.AddTopLevel(stream.GetTopLevel(3)));
}

TEST_F(StreamLoadResultsTest, RunsOfLinkIdsAndTheirBreaksResolveAsStored) {
  // Record i (ID i) stores link ID link and a reference any. Expected, as for any
  // stream: the first record of each nonzero link ID is the one linked, links run
  // in ascending link ID, and a reference reaches that record or nothing.
  struct Record {
    uint32_t link;
    uint32_t any;
  };
  struct Case {
    const char* what;
    std::vector<Record> records;
  };
  const uint32_t kTop = 0xFFFFFFFFu;
  const std::vector<Case> cases = {
      {"one run, references both ways", {{1, 3}, {2, 0}, {3, 2}, {4, 3}}},
      {"run from a high first ID", {{500, 501}, {501, 0}, {502, 499}, {503, 504}}},
      {"gap", {{1, 2}, {2, 0}, {4, 5}, {5, 3}}},
      {"link ID 0 inside", {{1, 2}, {2, 0}, {0, 1}, {3, 1}}},
      {"link ID 0 last", {{1, 2}, {2, 3}, {3, 0}, {0, 3}}},
      {"repeated ID", {{1, 2}, {2, 0}, {2, 1}, {3, 2}}},
      {"back to a lower ID", {{5, 6}, {6, 7}, {7, 0}, {3, 7}, {8, 3}}},
      {"run to the top ID, then wrapped", {{kTop - 2, kTop}, {kTop - 1, 0}, {kTop, 0}, {1, kTop - 1}}},
      {"references just outside the run", {{10, 9}, {11, 14}, {12, 13}, {13, 0}}},
      {"one record", {{7, 7 + 1}}},
  };
  for (const Case& c : cases) {
    const int count = static_cast<int>(c.records.size());
    StreamBytes bytes;
    for (int i = 0; i < count; ++i) {
      bytes.Frame("QsgLinkOrderHolder", c.records[i].link, "", i, 0, true).Int(i).UInt(c.records[i].any).UInt(0);
    }
    // The model: first record of each nonzero link ID.
    std::vector<std::pair<uint32_t, int>> winners;
    for (int i = 0; i < count; ++i) {
      const uint32_t link = c.records[i].link;
      const bool taken = std::any_of(winners.begin(), winners.end(), [&](const auto& w) { return w.first == link; });
      if (link != 0 && !taken) winners.emplace_back(link, i);
    }
    std::sort(winners.begin(), winners.end());
    auto winner = [&](uint32_t link) {
      for (const auto& w : winners) {
        if (w.first == link && link != 0) return w.second;
      }
      return -1;
    };

    LinkOrderHolder::linked_ids().clear();
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes)) << c.what;
    std::vector<int32_t> expected_order;
    for (const auto& w : winners) expected_order.push_back(w.second);
    EXPECT_EQ(expected_order, LinkOrderHolder::linked_ids()) << c.what;
    ASSERT_EQ(count, stream.GetTopLevelCount()) << c.what;
    for (int i = 0; i < count; ++i) {
      const auto* holder = stream.GetTopLevel(i)->CastTo<TestHolder>();
      ASSERT_NE(nullptr, holder) << c.what;
      const int expected = winner(c.records[i].link) == i ? winner(c.records[i].any) : -1;
      const Object* any = holder->any.Get();
      EXPECT_EQ(expected, any != nullptr ? any->GetId() : -1) << c.what << ", record " << i;
    }
  }
}

TEST_F(StreamLoadResultsTest, ShuffledSparseLinkIdsResolveAsStored) {
  // Records in random order with random, sparse link IDs and random references (a
  // few dangling): every reference must reach the record stored under its link ID.
  std::mt19937 random(1234);
  const int count = 3000;
  std::vector<uint32_t> link_ids;
  while (static_cast<int>(link_ids.size()) < count) {
    const uint32_t id = random();
    if (id != 0 && std::find(link_ids.begin(), link_ids.end(), id) == link_ids.end()) link_ids.push_back(id);
  }
  // Each holder refers to a later one (references must not form loops, which would
  // keep the holders alive); about one in ten refers to nothing defined (-1).
  std::vector<int> any(count, -1);
  for (int i = 0; i + 1 < count; ++i) {
    if (random() % 10 != 0) any[i] = i + 1 + static_cast<int>(random() % static_cast<unsigned>(count - i - 1));
  }
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);

  StreamBytes bytes;
  for (int i : order) {
    const uint32_t any_link = any[i] < 0 ? 0xDEAD0000u + static_cast<uint32_t>(i) : link_ids[any[i]];
    bytes.Frame("QsgTestHolder", link_ids[i], "", i, 0, true).Int(i).UInt(any_link).UInt(0);
  }
  // The dangling IDs above must really be undefined.
  for (uint32_t id : link_ids) ASSERT_NE(0xDEADu, id >> 16);

  Stream stream;
  ASSERT_TRUE(Load(stream, bytes));
  ASSERT_EQ(count, stream.GetTopLevelCount());
  for (int k = 0; k < count; ++k) {
    const auto* holder = stream.GetTopLevel(k)->CastTo<TestHolder>();
    ASSERT_NE(nullptr, holder);
    const int i = order[k];
    ASSERT_EQ(i, holder->GetId());
    if (any[i] < 0) {
      EXPECT_EQ(nullptr, holder->any.Get());
    } else {
      ASSERT_NE(nullptr, holder->any.Get());
      EXPECT_EQ(any[i], holder->any->GetId());
    }
  }

  // Saved again and reloaded, the same graph comes back byte for byte.
  std::vector<uint8_t> first;
  ASSERT_TRUE(stream.SaveToBuffer(first));
  Stream again;
  ASSERT_TRUE(again.LoadFromMemory(0, static_cast<int>(first.size()), first.data()));
  std::vector<uint8_t> second;
  ASSERT_TRUE(again.SaveToBuffer(second));
  EXPECT_EQ(first, second);
}

TEST_F(StreamLoadResultsTest, ReferenceDepthCapHoldsWhateverTheRecordOrder) {
  // One chain of holders, each referring to the next, with random link IDs. Stored
  // head first, the chain is walked down in one go; stored tail first, each record
  // extends the depth already found for the one after it; shuffled, both mix.
  enum class Order { kHeadFirst, kTailFirst, kShuffled };
  std::mt19937 random(77);
  for (const Order order : {Order::kHeadFirst, Order::kTailFirst, Order::kShuffled}) {
    for (const int length : {Stream::MAX_LINK_DEPTH, Stream::MAX_LINK_DEPTH + 1}) {
      std::vector<uint32_t> link_ids(static_cast<std::size_t>(length));
      for (int i = 0; i < length; ++i) link_ids[i] = static_cast<uint32_t>(i) * 7919u + 1u + (random() % 7000u);
      std::vector<int> records(static_cast<std::size_t>(length));
      for (int i = 0; i < length; ++i) records[i] = order == Order::kTailFirst ? length - 1 - i : i;
      if (order == Order::kShuffled) std::shuffle(records.begin(), records.end(), random);
      StreamBytes bytes;
      for (const int i : records) {
        const uint32_t next = i + 1 < length ? link_ids[i + 1] : 0u;
        bytes.Frame("QsgTestHolder", link_ids[i], "", i, 0, i == 0).Int(i).UInt(next).UInt(0);
      }
      Stream stream;
      const bool loads = length <= Stream::MAX_LINK_DEPTH;
      ASSERT_EQ(loads, Load(stream, bytes)) << length << " order " << static_cast<int>(order);
      if (!loads) {
        EXPECT_EQ(m_live, Object::GetLiveObjectCount());
        continue;
      }
      // The whole chain hangs off its head, in chain order.
      ASSERT_EQ(1, stream.GetTopLevelCount());
      const Object* at = stream.GetTopLevel(0);
      for (int i = 0; i < length; ++i) {
        ASSERT_NE(nullptr, at) << i;
        ASSERT_EQ(i, at->GetId());
        at = static_cast<const TestHolder*>(at)->any.Get();
      }
      EXPECT_EQ(nullptr, at);
      EXPECT_EQ(m_live + length, Object::GetLiveObjectCount());
    }
  }
}

TEST_F(StreamLoadResultsTest, LoadedIdsAreNeverHandedOutAndKeepNoMemory) {
  // Each round loads objects with IDs no earlier round used. Fresh IDs must stay
  // clear of them, and the heap must not grow with the number of loads.
  const int per_round = 400;
  const int rounds = 150;
  const int32_t base = ObjectIdAllocator::Allocate() + 1000;
  std::size_t heap_after_first = 0;
  for (int round = 0; round < rounds; ++round) {
    StreamBytes bytes;
    for (int k = 0; k < per_round; ++k) {
      const int32_t id = base + round * per_round + k;
      bytes.Frame("QsgSmartIntDataContainer", static_cast<uint32_t>(k + 1), "", id, 0, true).Int(1).Int(k);
    }
    {
      Stream stream;
      ASSERT_TRUE(Load(stream, bytes));
      ASSERT_EQ(per_round, stream.GetTopLevelCount());
      const int32_t highest = base + round * per_round + per_round - 1;
      EXPECT_EQ(highest, stream.GetTopLevel(per_round - 1)->GetId());
      EXPECT_TRUE(ObjectIdAllocator::IsReserved(highest));
      RefPtr<Object> fresh(new Object());
      EXPECT_GT(fresh->GetId(), highest);
    }
    if (round == 0) heap_after_first = HeapInUse();
  }
  const std::size_t heap_after_last = HeapInUse();
  // Kept per loaded ID, the 60,000 IDs would take well over a megabyte.
  EXPECT_LT(heap_after_last, heap_after_first + 64 * 1024);
}

TEST_F(StreamLoadResultsTest, StoredIdsBeyondTheCeilingDoNotWrapTheAllocator) {
  const int32_t cases[] = {std::numeric_limits<int32_t>::max(), ObjectIdAllocator::RESERVE_CEILING + 1, -5, 0};
  for (const int32_t stored : cases) {
    StreamBytes bytes;
    bytes.Frame("QsgSmartIntDataContainer", 1, "", stored, 0, true).Int(0);
    Stream stream;
    ASSERT_TRUE(Load(stream, bytes)) << stored;
    EXPECT_EQ(stored, stream.GetTopLevel(0)->GetId());
    const int32_t before = ObjectIdAllocator::Allocate();
    const int32_t after = ObjectIdAllocator::Allocate();
    EXPECT_GT(before, 0) << stored;
    EXPECT_EQ(before + 1, after) << stored;
    EXPECT_LT(after, ObjectIdAllocator::RESERVE_CEILING) << stored;
  }
}

}  // namespace
