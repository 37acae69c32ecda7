#pragma once
// Classes a player test registers besides the fake device driver: an effect
// that records when it draws and an importable that holds a file reference.
// Both write to one call log, shared with the driver, so a test reads the
// whole frame sequence after the player released them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/device/device_driver.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/effect.h"
#include "core/document/importable.h"
#include "core/registry/class_desc.h"
#include "core/values/color.h"
#include "core/values/matrix2.h"
#include "tests/support/call_log.h"

namespace player_test {

// The log the test classes write to ("<name> render <time>",
// "<name> initialize <reason>").
inline CallLogPtr& test_log() {
  // Returned by reference so that a test can assign its own log. The function is inline, so all
  // source files that include this header share the one object.
  static CallLogPtr log;
  return log;
}

// Called at every render of a test effect when set.
inline std::function<void(DeviceListC*)>& render_hook() {
  // Whatever the hook captures by reference must live until the hook is replaced or emptied.
  static std::function<void(DeviceListC*)> hook;
  return hook;
}

inline void log_line(const std::string& line) {
  // Without a log the line is dropped, so the classes also work in targets that do not look at the
  // calls.
  if (test_log()) test_log()->add(line);
}

class TestEffectC : public EffectC {
 public:
  // The second number tells the test classes apart: 1 is the driver, 3 the effect and 4 the
  // importable.
  static ClassIdC id() { return ClassIdC(0x7E570000, 3); }

  ReleasableObjectC* create() override { return new TestEffectC(); }
  EditableC* create_linked(EditableC* source) override { return new TestEffectC(source); }
  // No groups and no standard parameters: the effect has nothing to animate or link, and
  // accept_file ignores what it is given.
  int get_param_group_count() override { return 0; }
  ParamGroupC* get_param_group(int) override { return nullptr; }
  ClassIdC get_class_id() const override { return id(); }
  const char* get_class_name() const override { return "Test Effect"; }
  void accept_file(std::int32_t, FileHandleC*) override {}
  ParamC* get_standard_param(int) override { return nullptr; }
  bool hit_test(const Vector2C&) override { return false; }
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override {
    // A null device list or time base adds a suffix to the line, so a test that compares whole
    // lines notices it: an effect named a would log "a initialize 0 missing-arguments".
    log_line(std::string(get_name()) + " initialize " + std::to_string(reason) +
             (devices && time_base ? "" : " missing-arguments"));
  }
  void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override {
    log_line(std::string(get_name()) + " render " + std::to_string(time) +
             (devices && time_base ? "" : " missing-arguments"));
    // The line is logged before the hook runs, so anything the hook logs follows the render it
    // belongs to.
    if (render_hook()) render_hook()(devices);
  }
  BBox2C get_bbox() override { return BBox2C(); }
  // Points into the effect itself and is valid only as long as the effect lives.
  const Matrix2C* get_transform() override { return &m_transform; }

  TestEffectC() = default;
  // Used by create_linked, which hands the source on to the base class; the importables of this
  // header ignore theirs.
  explicit TestEffectC(EditableC* source) : EffectC(source) {}

 private:
  Matrix2C m_transform;
};

// The operations of an importable of a still file that player tests never
// look at: no info, no duration, no undo state.
class StillImportableC : public ImportableC {
 public:
  void copy(const EditableC*) override {}
  void restore(EditableC*) override {}
  SuperClassIdC get_super_class_id() const override { return SUPERCLASS_IMPORT; }
  const char* get_info() override { return ""; }
  void evaluate_at(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return -1; }
  float get_start_time(TimeBaseC*) override { return 0.0f; }
  float get_end_time(TimeBaseC*) override { return 0.0f; }
};

// Chunks: 0x1 name; 0x2 (optional) i32 index of a referenced file entry.
class TestImportableC : public StillImportableC {
 public:
  static ClassIdC id() { return ClassIdC(0x7E570000, 4); }

  ReleasableObjectC* create() override { return new TestImportableC(); }
  EditableC* create_linked(EditableC*) override { return new TestImportableC(); }
  int save(ChunkWriterC* writer) override {
    writer->begin_chunk(0x1, 1);
    writer->write_name(name.c_str());
    writer->end_chunk();
    // Only NO_LINK leaves the chunk out. An index that matches no entry, such as -1, is still
    // written, so a test can make a document with a bad reference.
    if (link_index != NO_LINK) {
      writer->begin_chunk(0x2, 1);
      writer->write_i32(link_index);
      writer->end_chunk();
    }
    return 0;
  }
  // Chunks with other ids are closed unread. CHUNK_END is the normal end of the loop and becomes
  // CHUNK_OK; any other status is passed on, and a failed read returns at once with its chunk
  // still open.
  int load(ChunkReaderC* reader) override {
    int r;
    while ((r = reader->open_chunk()) == CHUNK_OK) {
      if (reader->get_chunk_id() == 0x1) {
        r = reader->read_string(name);
      } else if (reader->get_chunk_id() == 0x2) {
        r = reader->read_i32(link_index);
        // Registers the address of the field, not a handle, since the entry may come later in the
        // document. The object must therefore still exist when the references are resolved, or its
        // patches must be dropped first.
        if (r == CHUNK_OK) reader->add_file_patch(&link, link_index);
      }
      if (r != CHUNK_OK) return r;
      reader->close_chunk();
    }
    return r == CHUNK_END ? CHUNK_OK : r;
  }
  const char* get_filename() const override { return name.c_str(); }
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override {
    log_line(name + " initialize " + std::to_string(reason) + (devices && time_base ? "" : " missing-arguments"));
  }
  ClassIdC get_class_id() const override { return id(); }
  const char* get_class_name() const override { return "Test Importable"; }
  ClassIdC get_preferred_effect() const override { return TestEffectC::id(); }

  static constexpr std::int32_t NO_LINK = -1000;
  std::string name;
  std::int32_t link_index = NO_LINK;
  // Stays null until the reference is resolved. Saving uses link_index and never this pointer.
  FileHandleC* link = nullptr;
};

// A driver without a window or a viewport, for targets that cannot link the
// shared fake device driver.
class TestDriverC : public DeviceDriverC {
 public:
  static ClassIdC id() { return ClassIdC(0x7E570000, 1); }

  ReleasableObjectC* create() override { return new TestDriverC(); }
  ClassIdC get_class_id() const override { return id(); }
  const char* get_name() const override { return "Test Driver"; }
  int save(ChunkWriterC*) override { return 0; }
  int load(ChunkReaderC*) override { return 0; }
  // Accepts any window, size and context, so starting the device cannot be what fails in a test.
  bool init(void*, void*, int, int, int, int, int, EvaluationContextC*) override { return true; }
  void destroy() override {}
  // The one driver call that is logged; it marks where in the sequence of renders the player
  // flushed.
  void flush() override { log_line("flush"); }
  void activate() override {}
  void* get_window() override { return nullptr; }
  bool configure() override { return true; }
  bool set_fullscreen(int, int, int) override { return true; }
  bool set_windowed() override { return true; }
  void clear(std::uint32_t, const ColorC*, float, int) override {}
  void begin_draw() override {}
  void end_draw() override {}
  void push_state() override {}
  void pop_state() override {}
  void set_size(int, int, int, int) override {}
  // There are no buffers to draw into, so a caller has to cope with null here.
  GraphicsBufferC* create_graphics_buffer() override { return nullptr; }
  GraphicsBufferC* set_render_target(GraphicsBufferC*) override { return nullptr; }
};

// Describes a class to the player's registry. T needs a default constructor and a static id(). The
// class type and super class are passed in, as they are not asked of T, and have to fit what T is.
template <class T>
class TestDescC : public PluginClass::ClassDescC {
 public:
  TestDescC(int type, std::uint32_t super_class, const char* name) : m_type(type), m_super(super_class), m_name(name) {}
  ReleasableObjectC* create() override { return new T(); }
  int get_class_type() override { return m_type; }
  ClassIdC get_class_id() override { return T::id(); }
  SuperClassIdC get_super_class_id() override { return m_super; }
  const char* get_name() override { return m_name; }
  const char* get_description() override { return m_name; }
  const char* get_author() override { return ""; }
  const char* get_copyright() override { return ""; }
  const char* get_url() override { return ""; }
  const char* get_help_file() override { return ""; }
  int get_extension_count() override { return 0; }
  const char* get_extension(int) override { return nullptr; }
  // No class made through this descriptor asks for a device, so the null class id is returned for
  // any index.
  int get_required_device_count() override { return 0; }
  const ClassIdC& get_required_device(int) override { return NULL_CLASSID; }

 private:
  int m_type;
  std::uint32_t m_super;
  // Only the pointer is kept, so the text must outlive the descriptor, as a string literal does.
  const char* m_name;
};

}  // namespace player_test
