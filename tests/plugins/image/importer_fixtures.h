/*
 * Builds PNG and JPG importers from byte vectors by sending them through the normal chunk loading,
 * so no picture file is needed on disk. The bytes are first wrapped as a stored entry, then loaded
 * into a new importer, which is handed back in an owning pointer. The image map double answers
 * from a fixed list of areas and counts how often rectangles are asked for.
 */
#pragma once
// Importers loaded from bytes made in the test, and a stand-in for the image-map
// importables that no class of the program provides.

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/releasable_object.h"
#include "plugins/image/image_map_importable.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_importer.h"
#include "tests/plugins/image/chunk_fixtures.h"
#include "tests/plugins/image/picture_fixtures.h"

namespace fixtures {

// The stored entry of a loaded importer: name, loaded flag and the bytes.
inline std::vector<uint8_t> importer_entry(const std::vector<uint8_t>& stored) {
  std::vector<uint8_t> bytes;
  const uint32_t size = static_cast<uint32_t>(stored.size());
  // The length goes first as four bytes, lowest first: 300 bytes give 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  // The name has a two-byte length, 4 and 0, and no terminating zero.
  return chunks::wrap_raw({{0x1000, 1, {4, 0, 't', 'e', 's', 't'}}, {0x2000, 1, {1}}, {0x3000, 1, bytes}});
}

// A PNG importer holding the file (given with its signature).
inline ReleasablePtr<PngImporterC> png_importer(const std::vector<uint8_t>& file) {
  ReleasablePtr<PngImporterC> importer(new PngImporterC());
  chunks::load_into(importer_entry(without_signature(file)), importer.get());
  return importer;
}

// Unlike PNG data, the file is stored whole, with its leading bytes kept.
inline ReleasablePtr<JpgImporterC> jpg_importer(const std::vector<uint8_t>& file) {
  ReleasablePtr<JpgImporterC> importer(new JpgImporterC());
  chunks::load_into(importer_entry(file), importer.get());
  return importer;
}

// An image map with named areas of fixed corners.
class FakeImageMapC : public ImageMapImportableC {
 public:
  struct AreaC {
    std::string name;
    uint16_t corners[8];
  };
  explicit FakeImageMapC(std::vector<AreaC> areas = {}) : m_areas(std::move(areas)) {}

  // New objects start with no areas; the list is not carried over.
  ReleasableObjectC* create() override { return new FakeImageMapC(); }
  EditableC* create_linked(EditableC*) override { return new FakeImageMapC(); }
  void copy(const EditableC*) override {}
  void restore(EditableC*) override {}
  int save(ChunkWriterC*) override { return 0; }
  int load(ChunkReaderC*) override { return 0; }
  const char* get_filename() const override { return "map"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassIdC get_class_id() const override { return ClassIdC(0x7E57, 0x3A9); }
  const char* get_class_name() const override { return "Fake Image Map"; }
  const char* get_info() override { return ""; }
  void evaluate_at(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return -1; }
  float get_start_time(TimeBaseC*) override { return 0.0f; }
  float get_end_time(TimeBaseC*) override { return 0.0f; }
  ClassIdC get_preferred_effect() const override { return NULL_CLASSID; }

  uint16_t get_map_count() override { return static_cast<uint16_t>(m_areas.size()); }
  // The pointer stays valid while this object lives, as the list does not change after
  // construction. The index must be below get_map_count(), since it is not checked here.
  const char* get_map_name(int32_t i) override { return m_areas[static_cast<size_t>(i)].name.c_str(); }
  void get_map_rect(uint16_t i, uint16_t* corners) override {
    ++rect_calls;
    for (int k = 0; k < 8; ++k) corners[k] = m_areas.at(i).corners[k];
  }
  // Raised before the index is checked, so a call that throws for a bad index is counted too.
  int rect_calls = 0;

 protected:
  // Protected, so outside code cannot delete the object directly or place it on the stack.
  ~FakeImageMapC() override = default;

 private:
  std::vector<AreaC> m_areas;
};

}  // namespace fixtures
