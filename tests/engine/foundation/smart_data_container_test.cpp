/*
 * Checks data containers where GL buffers are not supported: the sizes and types they report,
 * their contents when new or empty, and buffer calls that have nothing to do. It then saves four
 * containers through one Stream into memory, compares the first record byte for byte and loads
 * them all into a second Stream. The last test reads the string trees that describe a container,
 * its elements and its base class part.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

TEST(SmartDataContainerTest, ElementSizesAndTypes) {
  struct Case {
    RefPtr<SmartDataContainer> container;
    int element_size;
    const char* type_name;
  };
  const Case cases[] = {
      {new SmartIntDataContainer(3), 4, "QsgSmartIntDataContainer"},
      {new SmartVector3fDataContainer(3), 12, "QsgSmartVector3fDataContainer"},
      {new SmartVector2fDataContainer(3), 8, "QsgSmartVector2fDataContainer"},
      {new SmartColorRGBDataContainer(3), 12, "QsgSmartColorRGBDataContainer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.element_size, c.container->GetElementSize());
    EXPECT_EQ(3 * c.element_size, c.container->GetByteSize());
    EXPECT_EQ(3, c.container->GetElementCount());
    EXPECT_STREQ(c.type_name, c.container->GetTypeRecord()->GetName());
    EXPECT_TRUE(c.container->IsDerived(SmartDataContainer::TYPE));
    EXPECT_EQ(c.container->GetData(), c.container->GetDrawPointer());
    EXPECT_EQ(SmartDataContainer::USAGE_NONE, c.container->GetUsage());
    EXPECT_EQ(0u, c.container->GetBufferHandle());
    EXPECT_EQ(c.container->GetTypeRecord()->GetBaseType(), &SmartDataContainer::TYPE);
    // The stream size grows with the type name and the data: for the three ints it is 24 + 21 + 4
    // + 12 = 61.
    EXPECT_EQ(static_cast<int>(std::string(c.type_name).size()) + 21 + 4 + 3 * c.element_size,
              c.container->GetStreamSize());
  }
}

TEST(SmartDataContainerTest, EmptyAndZeroedContents) {
  RefPtr<SmartVector3fDataContainer> empty(new SmartVector3fDataContainer());
  EXPECT_EQ(nullptr, empty->GetData());
  EXPECT_EQ(0, empty->GetByteSize());
  EXPECT_FALSE(empty->HasEntries());
  int untouched = 7;
  // Copying from an empty container returns 0 and must not write to the target, which the 7 shows.
  EXPECT_EQ(0, empty->CopyData(&untouched));
  EXPECT_EQ(7, untouched);

  RefPtr<SmartIntDataContainer> ints(new SmartIntDataContainer(4));
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), ints->GetVector());
  (*ints)[2] = 9;
  int32_t copy[4] = {1, 1, 1, 1};
  // The result counts bytes, not elements: 4 ints of 4 bytes give 16, so the target needs room for
  // all of them.
  EXPECT_EQ(16, ints->CopyData(copy));
  EXPECT_EQ(9, copy[2]);
  int32_t element = 0;
  ints->GetElement(2, &element);
  EXPECT_EQ(9, element);
}

TEST(SmartDataContainerTest, WithoutBufferSupportNothingIsCreated) {
  // 342 vectors take 4104 bytes, enough for a buffer where buffers are supported, so only the lack
  // of support keeps the handle at 0.
  RefPtr<SmartVector3fDataContainer> big(new SmartVector3fDataContainer(342));
  big->SetUsage(SmartDataContainer::USAGE_STATIC);
  ASSERT_FALSE(SmartDataContainer::BuffersSupported());
  // Making no buffer counts as success here, and bind and unbind succeed as well, so callers need
  // no separate path.
  EXPECT_TRUE(big->CreateBuffer());
  EXPECT_EQ(0u, big->GetBufferHandle());
  EXPECT_TRUE(big->BindBuffer());
  EXPECT_TRUE(big->UnbindBuffer());
  big->ReleaseBuffer();
  EXPECT_EQ(big->GetData(), big->GetDrawPointer());
}

TEST(SmartDataContainerTest, AcquireGivesTheContainerOrANewEmptyOne) {
  RefPtr<SmartIntDataContainer> given(new SmartIntDataContainer(2));
  EXPECT_EQ(given.Get(), AcquireSmartIntDataContainer(given).Get());
  RefPtr<SmartVector3fDataContainer> made = AcquireSmartVector3fDataContainer(nullptr);
  ASSERT_NE(nullptr, made.Get());
  EXPECT_EQ(0, made->GetQuantity());
  // One reference means that the returned RefPtr is the sole owner of the new container.
  EXPECT_EQ(1, made->GetReferences());
  EXPECT_NE(nullptr, AcquireSmartVector2fDataContainer(nullptr).Get());
}

TEST(SmartDataContainerTest, StreamRecordsRoundTrip) {
  StartEngine();
  RefPtr<SmartVector3fDataContainer> v3(new SmartVector3fDataContainer(2));
  (*v3)[0] = Vector3(1, 2, 3);
  (*v3)[1] = Vector3(-4, 5.5f, 6);
  RefPtr<SmartVector2fDataContainer> v2(new SmartVector2fDataContainer(1));
  (*v2)[0] = Vector2(0.25f, 0.75f);
  RefPtr<SmartColorRGBDataContainer> rgb(new SmartColorRGBDataContainer(1));
  (*rgb)[0] = ColorRGB(0.1f, 0.2f, 0.3f);
  RefPtr<SmartIntDataContainer> empty(new SmartIntDataContainer());
  std::vector<uint8_t> saved;
  {
    // The block ends the saving stream before the load, which then works from the bytes in saved.
    Stream out;
    // The order of adding is the order of the top-level objects after loading, which the casts by
    // index below rely on.
    for (Object* o : std::vector<Object*>{v3, v2, rgb, empty}) out.AddTopLevel(o);
    ASSERT_TRUE(out.SaveToBuffer(saved));
  }
  StreamBytes v3_bytes;
  // The expected record is the frame, then the count 2, then the six floats in x, y, z order.
  v3_bytes.Frame("QsgSmartVector3fDataContainer", 1, "", v3->GetId(), 0, true).Int(2);
  v3_bytes.Float(1).Float(2).Float(3).Float(-4).Float(5.5f).Float(6);
  // Guards the iterator range below, which would run past the end of a shorter buffer.
  ASSERT_GE(saved.size(), v3_bytes.bytes.size());
  EXPECT_EQ(v3_bytes.bytes, std::vector<uint8_t>(saved.begin(), saved.begin() + v3_bytes.Size()));

  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
  ASSERT_EQ(4, in.GetTopLevelCount());
  auto* v3_in = in.GetTopLevel(0)->CastTo<SmartVector3fDataContainer>();
  auto* v2_in = in.GetTopLevel(1)->CastTo<SmartVector2fDataContainer>();
  auto* rgb_in = in.GetTopLevel(2)->CastTo<SmartColorRGBDataContainer>();
  auto* empty_in = in.GetTopLevel(3)->CastTo<SmartIntDataContainer>();
  ASSERT_TRUE(v3_in && v2_in && rgb_in && empty_in);
  EXPECT_EQ(v3->GetVector(), v3_in->GetVector());
  EXPECT_EQ(v2->GetVector(), v2_in->GetVector());
  EXPECT_EQ(rgb->GetVector(), rgb_in->GetVector());
  EXPECT_EQ(nullptr, empty_in->GetData());
  EXPECT_EQ(SmartDataContainer::USAGE_NONE, v3_in->GetUsage());
}

TEST(SmartDataContainerTest, StringTrees) {
  RefPtr<SmartIntDataContainer> ints(new SmartIntDataContainer(2));
  (*ints)[1] = -3;
  ints->SetUsage(SmartDataContainer::USAGE_DYNAMIC);
  std::unique_ptr<StringTree> tree(ints->BuildStringTree(true));
  ASSERT_EQ(3, tree->GetStringCount());
  // String 0 is the title, so element i is string i + 1, written as its index and its value.
  EXPECT_EQ("0 0", tree->GetString(1));
  EXPECT_EQ("1 -3", tree->GetString(2));
  ASSERT_EQ(1, tree->GetChildCount());
  const StringTree* base = tree->GetChild(0);
  ASSERT_GE(base->GetStringCount(), 3);
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the title open.
  EXPECT_EQ(0u, base->GetString(0).rfind("QsgSmartDataContainer", 0));
  EXPECT_EQ("VBO type = DYNAMIC", base->GetString(1));
  EXPECT_EQ("VBO handle = 0", base->GetString(2));
  ints->SetUsage(SmartDataContainer::USAGE_STATIC);
  std::unique_ptr<StringTree> again(ints->BuildStringTree(true));
  EXPECT_EQ("VBO type = STATIC", again->GetChild(0)->GetString(1));

  RefPtr<SmartVector3fDataContainer> empty(new SmartVector3fDataContainer());
  // With no elements only the title is left, but the base class part still adds its child tree.
  std::unique_ptr<StringTree> title_only(empty->BuildStringTree(true));
  EXPECT_EQ(1, title_only->GetStringCount());
  EXPECT_EQ(1, title_only->GetChildCount());
  std::unique_ptr<StringTree> deferred(empty->BuildStringTree(false));
  EXPECT_EQ(1, deferred->GetChildCount());
}

}  // namespace
