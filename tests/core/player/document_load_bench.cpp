// Loading a large document from memory, next to a plain copy of the same
// bytes: how far loading is from the memory-bandwidth limit. Read the
// load_per_copy counter (copy and load timed in the same iterations) rather
// than the speeds alone when the machine is shared.
//
// The document: 2000 layers of two effects each, every effect with two
// animated parameters of 16 keys and a file link, and 48 file entries of
// 512 KiB of data each (24 MiB). Each run checks that the whole document
// arrived, links resolved, so that a load cut short cannot pass for a fast one.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/document_builder.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/importable.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/anim_controller.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/param.h"
#include "core/params/vector2_param.h"
#include "core/player/player.h"
#include "core/registry/class_desc.h"
#include "platform/message_box.h"
#include "tests/core/player/player_doubles.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/recording_effect.h"

namespace {

constexpr int LAYERS = 2000;
constexpr int EFFECTS_PER_LAYER = 2;
constexpr int KEYS_PER_PARAM = 16;
constexpr int BLOBS = 48;
constexpr std::size_t BLOB_BYTES = 512 * 1024;

// An importable that keeps its file's bytes, as picture importers do.
class BlobImportableC : public player_test::StillImportableC {
 public:
  static ClassIdC id() { return ClassIdC(0x7E57B10B, 1); }
  static constexpr std::uint32_t MAX_BYTES = 64u << 20;

  ReleasableObjectC* create() override { return new BlobImportableC(); }
  EditableC* create_linked(EditableC*) override { return new BlobImportableC(); }
  int save(ChunkWriterC* writer) override {
    int r = writer->begin_chunk(0x1, 1);
    if (r == CHUNK_WRITE_OK) r = writer->write(data.data(), data.size());
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
    return r;
  }
  int load(ChunkReaderC* reader) override {
    int r;
    while ((r = reader->open_chunk()) == CHUNK_OK) {
      if (reader->get_chunk_id() == 0x1 && reader->get_chunk_size() <= MAX_BYTES) {
        data.resize(reader->get_chunk_size());
        r = reader->read(data.data(), data.size());
        if (r != CHUNK_OK) return r;
      }
      reader->close_chunk();
    }
    return r == CHUNK_END ? CHUNK_OK : r;
  }
  const char* get_filename() const override { return "blob"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassIdC get_class_id() const override { return id(); }
  const char* get_class_name() const override { return "Blob"; }
  ClassIdC get_preferred_effect() const override { return NULL_CLASSID; }

  std::vector<std::uint8_t> data;
};

FakeDeviceDriverDescC g_driver_desc;
RecordingEffectDescC g_effect_desc;
player_test::TestDescC<BlobImportableC> g_blob_desc(CLASS_TYPE_IMPORTER, SUPERCLASS_IMPORT, "Blob");

// The file entry that effect e (in file order) of layer l links to.
unsigned link_of(int l, int e) {
  return static_cast<unsigned>((l * EFFECTS_PER_LAYER + e) % BLOBS);
}

std::vector<std::uint8_t> build_document() {
  MemoryChunkWriterC writer;
  DocumentBuilderC builder(&writer);
  builder.write_signature();
  builder.write_creator("benchmark");
  builder.write_music_file_name("music.mp3");
  builder.begin_device(FAKE_DEVICE_DRIVER_CLASS, "Fake Device Driver");
  builder.end_chunk();

  for (int b = 0; b < BLOBS; ++b) {
    ReleasablePtr<BlobImportableC> blob(new BlobImportableC());
    blob->data.resize(BLOB_BYTES);
    for (std::size_t i = 0; i < BLOB_BYTES; ++i) blob->data[i] = static_cast<std::uint8_t>(i * 31 + b);
    builder.write_file_entry(BlobImportableC::id(), "Blob", blob.get());
  }

  // Handles that stand for the entries while the links are saved. A file
  // parameter takes only a handle that holds an importable.
  std::vector<ReleasablePtr<BlobImportableC>> stand_ins;
  std::vector<ReleasablePtr<FileHandleC>> handles;
  for (int b = 0; b < BLOBS; ++b) {
    stand_ins.emplace_back(new BlobImportableC());
    handles.emplace_back(new FileHandleC());
    handles.back()->set_importable(stand_ins.back().get());
    handles.back()->set_save_index(b);
  }

  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_end_time(1 << 24);
  for (int l = 0; l < LAYERS; ++l) {
    LayerC* layer = LayerC::create(scene.get());
    scene->add_layer(layer);
    layer->get_time_segment()->add_key(0);
    layer->get_time_segment()->add_key(1 << 20);
    for (int e = 0; e < EFFECTS_PER_LAYER; ++e) {
      RecordingEffectC* effect = new RecordingEffectC();
      effect->set_name("effect");
      effect->get_time_segment()->add_key(0);
      effect->get_time_segment()->add_key(1 << 20);
      effect->float_param()->add_flags(ParamC::FLAG_ANIMATED);
      effect->vector2_param()->add_flags(ParamC::FLAG_ANIMATED);
      for (int k = 0; k < KEYS_PER_PARAM; ++k) {
        const float v = static_cast<float>(k) * 0.25f;
        effect->float_param()->set_value(k * 512, &v);
        effect->vector2_param()->set_value(k * 512, Vector2C(v, -v));
      }
      effect->file_param()->set_value(0, handles[link_of(l, e)].get());
      layer->insert_effect(effect);
    }
  }
  builder.write_composition(scene.get());
  return writer.get_data();
}

const std::vector<std::uint8_t>& document() {
  static const std::vector<std::uint8_t> bytes = build_document();
  return bytes;
}

// Whether the player holds the whole document: every layer with its effects,
// their animated parameters and resolved file links, and every file's bytes.
// A load that stops early, or an effect class that goes missing, would
// otherwise still answer 0 and make loading look fast.
bool holds_whole_document(PlayerC& player) {
  SceneC* scene = player.get_scene();
  FileListC* files = player.get_file_list();
  if (scene == nullptr || files == nullptr || scene->get_layer_count() != LAYERS || files->get_file_count() != BLOBS)
    return false;
  for (int b = 0; b < BLOBS; ++b) {
    auto* blob = dynamic_cast<BlobImportableC*>(files->get_file(static_cast<unsigned>(b))->get_importable());
    if (blob == nullptr || blob->data.size() != BLOB_BYTES) return false;
  }
  for (int l = 0; l < LAYERS; ++l) {
    LayerC* layer = scene->get_layer(l);
    if (layer == nullptr || layer->get_effect_count() != EFFECTS_PER_LAYER) return false;
    for (int e = 0; e < EFFECTS_PER_LAYER; ++e) {
      auto* effect = dynamic_cast<RecordingEffectC*>(layer->get_effect(e));
      if (effect == nullptr || effect->float_param()->get_controller() == nullptr ||
          effect->float_param()->get_controller()->get_key_count() != KEYS_PER_PARAM ||
          effect->vector2_param()->get_controller() == nullptr ||
          effect->vector2_param()->get_controller()->get_key_count() != KEYS_PER_PARAM ||
          effect->file_param()->get_file(0) != files->get_file(link_of(l, EFFECTS_PER_LAYER - 1 - e)))
        return false;
    }
  }
  return true;
}

// Thread CPU time in seconds: other processes on the machine do not count.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Loads the document and, in the same iteration, copies its bytes: the
// counters give both speeds (decimal GB/s, thread CPU time) and how many
// times longer the load takes than the copy, a figure that the load of a
// shared machine moves far less than either speed.
void BM_LoadDocumentFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t>& doc = document();
  std::vector<std::uint8_t> copy(doc.size());
  platform::MessageBoxRecorder boxes;
  double load_seconds = 0.0;
  double copy_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto player = std::make_unique<PlayerC>();
    player->register_class(&g_driver_desc);
    player->register_class(&g_effect_desc);
    player->register_class(&g_blob_desc);
    player->init(nullptr, false);
    const double copy_start = thread_seconds();
    std::memcpy(copy.data(), doc.data(), doc.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const double load_start = thread_seconds();
    copy_seconds += load_start - copy_start;
    state.ResumeTiming();

    const int result = player->load_document_memory(doc.data(), doc.size());
    benchmark::DoNotOptimize(result);

    state.PauseTiming();
    load_seconds += thread_seconds() - load_start;
    const bool whole = result == 0 && holds_whole_document(*player);
    player.reset();
    if (!whole) {
      state.SkipWithError("the document did not load whole");
      break;
    }
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(doc.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MiB"] = static_cast<double>(doc.size()) / (1024.0 * 1024.0);
  if (load_seconds > 0.0 && copy_seconds > 0.0) {
    state.counters["load_GBps"] = bytes / load_seconds * 1e-9;
    state.counters["copy_GBps"] = bytes / copy_seconds * 1e-9;
    state.counters["load_per_copy"] = load_seconds / copy_seconds;
  }
}
BENCHMARK(BM_LoadDocumentFromMemory)->Unit(benchmark::kMillisecond);

void BM_CopyDocumentBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& doc = document();
  std::vector<std::uint8_t> copy(doc.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), doc.data(), doc.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_CopyDocumentBytes)->Unit(benchmark::kMillisecond);

}  // namespace
