/*
 * Checks the life of the stream factory registry: engine start fills it, engine stop removes it,
 * and registering a type creates it on demand. Both tests stop the engine first, because the
 * registry is shared by the whole process and an earlier test may have left it filled. They then
 * compare entries and counts after each step.
 */
#include <gtest/gtest.h>

#include "engine/foundation/controller.h"
#include "engine/foundation/smart_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/startup/engine_startup.h"

namespace {

// Only its address matters: the test compares it with the stored entry and does not call it.
Object* MakeNothing(Stream&) {
  return nullptr;
}

TEST(StreamFactoryMapTest, StartUpRegistersAndShutDownDestroys) {
  StopEngine();
  EXPECT_EQ(nullptr, StreamFactoryMap::Get());
  EXPECT_EQ(nullptr, StreamFactoryMap::Find("QsgObject"));
  StartEngine();
  ASSERT_NE(nullptr, StreamFactoryMap::Get());
  const std::size_t count = StreamFactoryMap::Get()->GetCount();
  // These classes have entries, but both functions are null, so a lookup that succeeds does not
  // mean the class can be created.
  for (const char* abstract : {"QsgObject", "QsgController", "QsgSmartDataContainer", "QsgSpatial", "QsgGeometry",
                               "QsgRenderState", "QsgLight", "QsgEffectState"}) {
    const StreamFactory* factory = StreamFactoryMap::Find(abstract);
    ASSERT_NE(nullptr, factory) << abstract;
    EXPECT_EQ(nullptr, factory->create_from_stream) << abstract;
    EXPECT_EQ(nullptr, factory->create_default) << abstract;
  }
  const StreamFactory* ints = StreamFactoryMap::Find("QsgSmartIntDataContainer");
  ASSERT_NE(nullptr, ints);
  EXPECT_EQ(&SmartIntDataContainer::CreateFromStream, ints->create_from_stream);
  // Lookup is exact: a different case, an unregistered name or a trailing space finds nothing.
  EXPECT_EQ(nullptr, StreamFactoryMap::Find("qsgSmartIntDataContainer"));
  EXPECT_EQ(nullptr, StreamFactoryMap::Find("QsgRenderer"));
  EXPECT_EQ(nullptr, StreamFactoryMap::Find("QsgSmartIntDataContainer "));
  // Every key is "Qsg" followed by the class name.
  for (const auto& entry : StreamFactoryMap::Get()->GetEntries()) EXPECT_EQ(0u, entry.first.rfind("Qsg", 0));

  // Registering again (or starting again) keeps one entry with the same pair.
  SmartIntDataContainer::RegisterStreamFactory();
  StartEngine();
  EXPECT_EQ(count, StreamFactoryMap::Get()->GetCount());
  EXPECT_EQ(&SmartIntDataContainer::CreateFromStream,
            StreamFactoryMap::Find("QsgSmartIntDataContainer")->create_from_stream);

  StopEngine();
  EXPECT_EQ(nullptr, StreamFactoryMap::Get());
  StartEngine();
  // The same count as after the first start shows that a restart registers the full set again.
  EXPECT_EQ(count, StreamFactoryMap::Get()->GetCount());
}

TEST(StreamFactoryMapTest, RegistrationCreatesTheMapAndOverwrites) {
  StopEngine();
  static const TypeRecord kType("QsgMapProbe", &Object::TYPE);
  EXPECT_EQ(0, RegisterStreamFactory(kType, nullptr, nullptr));
  ASSERT_NE(nullptr, StreamFactoryMap::Get());
  EXPECT_EQ(1u, StreamFactoryMap::Get()->GetCount());
  // The second registration replaces the null function under the same name, so the count stays at
  // 1.
  RegisterStreamFactory(kType, &MakeNothing, nullptr);
  EXPECT_EQ(1u, StreamFactoryMap::Get()->GetCount());
  EXPECT_EQ(&MakeNothing, StreamFactoryMap::Find("QsgMapProbe")->create_from_stream);
  // Leaves the engine stopped and the map gone, so a later test has to start the engine itself.
  DestroyStreamFactoryMap();
  EXPECT_EQ(nullptr, StreamFactoryMap::Get());
}

}  // namespace
