#include "plugins/scene_player/oxa_param_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "plugins/scene_player/oxa_param_group.h"

namespace {

FloatParamC* MakeFloat(const char* name, float value) {
  FloatParamC* p = FloatParamC::create(nullptr, name, value, 0, 1, true, 0.0f, 0.0f, 0.01f);
  return p;
}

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
  EXPECT_EQ(r->find_or_add_group("Box01"), 1000);
  EXPECT_EQ(r->find_or_add_group("Box01"), 1000);
  EXPECT_EQ(r->find_or_add_group("Cam01"), 1001);
  EXPECT_EQ(r->get_group_counter(), 2);

  EXPECT_EQ(r->bind_parameter(1, 10, 1000, MakeFloat("a", 1.0f), false), 0);
  EXPECT_EQ(r->bind_parameter(1, 10, 1000, MakeFloat("b", 2.0f), false), 1) << "the second is kept in the group";
  ReleasablePtr<FloatParamC> refused(MakeFloat("refused", 0.0f));
  EXPECT_EQ(r->bind_parameter(2, 10, 5555, refused.get(), true), -1) << "a missing group takes nothing";
  EXPECT_STREQ(r->find_parameter(1, 10)->get_name(), "a") << "the first binding stays";
  EXPECT_EQ(r->find_parameter(3, 10), nullptr);

  r->update_group_flags();
  EXPECT_NE(r->find_group(1000)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);
  EXPECT_NE(r->find_group(1001)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u) << "an empty group";
  r->bind_parameter(4, 11, 1000, MakeFloat("c", 3.0f), true);
  r->update_group_flags();
  EXPECT_EQ(r->find_group(1000)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);
}

TEST(OxaParamRegistry, SavedRegistryLoadsBackWhole) {
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  const int box = r->find_or_add_group("Box01");
  const int cam = r->find_or_add_group("Cam01");
  r->bind_parameter(7, 1025, cam, MakeFloat("x", 1.5f), true);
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
  float y = 0.0f;
  static_cast<FloatParamC*>(loaded->find_parameter(8, 1025))->get_value(0, &y);
  EXPECT_FLOAT_EQ(y, -2.0f);
  EXPECT_NE(loaded->find_parameter(8, 1025)->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED, 0u);

  ReleasablePtr<OxaParamRegistryC> empty(new OxaParamRegistryC());
  MemoryChunkWriterC writer;
  empty->save(&writer);
  const std::vector<uint8_t> expected = {0x00, 0x05, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0,
                                         0x00, 0x10, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0,
                                         0x00, 0x20, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0};
  EXPECT_EQ(writer.get_data(), expected);
}

TEST(OxaParamRegistry, DamagedDataEndsTheLoad) {
  ReleasablePtr<OxaParamRegistryC> r(new OxaParamRegistryC());
  r->bind_parameter(1, 2, r->find_or_add_group("G"), MakeFloat("p", 1.0f), true);
  MemoryChunkWriterC writer;
  r->save(&writer);
  std::vector<uint8_t> bytes = writer.get_data();
  // The group's parameter count (behind chunk headers 0x1000, key, 0x1500, 0x1000 part, 0x1500) set huge.
  for (std::size_t i = 0; i + 12 <= bytes.size(); ++i) {
    if (bytes[i] == 0x00 && bytes[i + 1] == 0x15 && bytes[i + 4] == 1 && i > 40) {
      bytes[i + 12] = 0xFF;
      bytes[i + 13] = 0xFF;
      bytes[i + 14] = 0xFF;
      bytes[i + 15] = 0x7F;
      break;
    }
  }
  for (std::size_t cut : {bytes.size(), bytes.size() - 3, std::size_t{20}}) {
    ReleasablePtr<OxaParamRegistryC> loaded(new OxaParamRegistryC());
    MemoryChunkReaderC reader;
    reader.open_memory(bytes.data(), cut, nullptr, 0);
    loaded->load(&reader);  // ends, whatever it answers
    EXPECT_LE(loaded->get_group_count(), 1);
  }
}

}  // namespace
