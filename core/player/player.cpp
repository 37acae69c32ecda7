/*
 * Loads a document into a scene, a file list and a device list, then plays it in time with its
 * music. The usual order is init, the optional settings, one of the two load calls, then run.
 * Loading walks the top-level chunks and resolves file references at the end; run opens sound and
 * drivers, initialises the effects and draws whatever is visible until the end time or a stop
 * message. The music state and the module instance are shared by the whole process, the rest
 * belongs to one player.
 */
#include "core/player/player.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/device/viewport_interface.h"
#include "core/document/chunk_reader.h"
#include "core/document/effect.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/importable.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/scene.h"
#include "core/document/time_base.h"
#include "core/document/time_segment.h"
#include "core/player/file_patcher.h"
#include "core/player/frame_clock.h"
#include "core/player/sound_library.h"
#include "core/registry/class_desc.h"
#include "core/scene_plugins/scene_effect.h"
#include "core/scene_plugins/scene_importer.h"
#include "core/scene_plugins/scene_to_image_importer.h"
#include "core/values/bbox2.h"
#include "core/values/vector2.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/display_modes.h"
#include "platform/message_box.h"
#include "platform/messages.h"

namespace {

// Top-level chunks of a document.
constexpr std::uint32_t TOP_FILE_ENTRY = 0x1000;
constexpr std::uint32_t TOP_COMPOSITION = 0x2000;
constexpr std::uint32_t TOP_MUSIC = 0x4000;
constexpr std::uint32_t TOP_DEVICE = 0x5000;
// Top-level chunks with a higher version are closed unread and do not fail the load.
constexpr std::uint32_t TOP_MAX_VERSION = 0x10001;
// An entry of exactly this version has neither the flags nor the parent field; entries of other
// versions start with both.
constexpr std::uint32_t FILE_ENTRY_OLD_VERSION = 0x10000;
constexpr std::uint32_t FILE_ENTRY_FOLDER = 0x1;

// Music stream modes.
constexpr unsigned MUSIC_MODE_MEMORY = 0x802B;
constexpr unsigned MUSIC_MODE_FILE = 0x2B;
constexpr unsigned MUSIC_MODE_FILE_RETRY = 0x2002B;

// Device init arguments.
constexpr int DEVICE_WINDOW_ID = 123;

const char* const LOAD_ERROR_CAPTION = "Load Error";

// The module instance handle given to init, handed to every device driver.
void* g_instance = nullptr;

// State of the music clock, shared by every player of the process.
struct MusicClockC {
  // True between a successful sound_init and close_sound; while it is false, time comes from the
  // millisecond clock.
  bool library_ready = false;
  SoundStreamHandle stream = nullptr;
  int channel = 0;
  // The stream opened but no channel played it: its position would never
  // move, so the clock without music stands in.
  bool play_failed = false;
};
MusicClockC g_music;

// " (0x%08x, 0x%08x)" of a class ID.
std::string format_class_id(const ClassIdC& id) {
  // The text takes 25 characters plus the terminator, so 32 bytes are enough for any pair of
  // 32-bit words.
  char text[32];
  std::snprintf(text, sizeof text, " (0x%08x, 0x%08x)", static_cast<unsigned>(id.get_word1()),
                static_cast<unsigned>(id.get_word2()));
  return text;
}

// a - b without overflow, saturated into the 32-bit range.
std::int32_t saturating_difference(std::int64_t a, std::int64_t b) {
  // For a time of 100 and a start of -2147483648 the difference is 2147483748, which is returned
  // as 2147483647 instead of wrapping to a negative time.
  const std::int64_t d = a - b;
  if (d > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (d < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

// The name without any folder or drive: base name and extension joined.
std::string bare_file_name(const std::string& path) {
  // Both slash forms and the drive colon count as separators, so "C:\music\song" gives "song". A
  // name without a separator comes back unchanged, and one that ends in a separator gives an empty
  // string.
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The box of a document that could not be opened; gives the status.
int report_open_failure(int status) {
  platform::message_box(status == CHUNK_WRONG_SIGNATURE ? "File is in wrong format." : "Cannot open file for input.",
                        LOAD_ERROR_CAPTION, platform::MB_OK | platform::MB_ICONERROR);
  return status;
}

// The object in the role T, or null (the object is then released).
template <class T>
T* as_role(ReleasableObjectC* object) {
  // Takes charge of the object: after a mismatch it has been released, so callers must go on with
  // the returned pointer and not the one they passed in.
  T* typed = dynamic_cast<T*>(object);
  if (typed == nullptr) release_object(object);
  return typed;
}

// Reads a class ID and a class name and makes an object of that class in the
// role T through the reader's registry. A class the registry lacks, or one of
// another role, gives the reader the line what + name + ID + " cannot be
// created. Propably missing DLL." and CHUNK_READ_ERROR.
template <class T>
int read_class_entry(ChunkReaderC* reader, const char* what, T*& object) {
  // Cleared first, so a caller sees null on every failing path. The class name serves only the
  // error line; the class ID alone decides what is created.
  object = nullptr;
  ClassIdC class_id;
  std::string class_name;
  int r = reader->read_class_id(class_id);
  if (r == CHUNK_OK) r = reader->read_string(class_name);
  if (r != CHUNK_OK) return r;
  ClassRegistryC* registry = reader->get_class_registry();
  object = as_role<T>(registry != nullptr ? registry->create_object(class_id) : nullptr);
  if (object != nullptr) return CHUNK_OK;
  const std::string line = what + class_name + format_class_id(class_id) + " cannot be created. Propably missing DLL.";
  reader->add_error(line.c_str());
  return CHUNK_READ_ERROR;
}

}  // namespace

PlayerC::PlayerC() = default;

PlayerC::~PlayerC() {
  // Follows the same order as the end of run. After a completed run the pointers are already empty
  // and close_sound returns at once if the library is closed, so the repeated teardown has nothing
  // left to do.
  release_document();
  destroy_devices();
  m_time_base.reset();
  close_sound();
  // m_registry goes last, as a member declared first.
}

void PlayerC::release_document() {
  // The context holds plain pointers to these objects, so they are cleared before the owners
  // destroy what they point to.
  m_context.set_scene(nullptr);
  m_context.set_file_list(nullptr);
  m_scene.reset();
  m_file_list.reset();
}

void PlayerC::destroy_devices() {
  m_context.set_device_list(nullptr);
  m_device_list.reset();
}

// Has to come before loading a document that uses the three classes registered here, because the
// readers create objects through this registry. It also replaces the device list, so drivers added
// earlier are dropped.
bool PlayerC::init(void* instance, bool fullscreen) {
  g_instance = instance;
  m_fullscreen = fullscreen;
  m_device_list = std::make_unique<DeviceListC>();
  m_registry.register_class(scene_importer_desc());
  m_registry.register_class(scene_to_image_importer_desc());
  m_registry.register_class(scene_effect_desc());
  return true;
}

void PlayerC::set_resolution(int width, int height) {
  // If either number is 0, a fullscreen run takes both from the scene's layout size.
  m_fullscreen_width = width;
  m_fullscreen_height = height;
}

void PlayerC::set_music_data(const void* data, std::size_t size) {
  // Just the pointer is kept, so the caller's buffer must stay valid for as long as the music is
  // played from it. A non-null pointer takes precedence over the music file named by the document.
  m_music_data = data;
  m_music_data_size = size;
}

void PlayerC::set_progress_callback(ProgressCallback callback) {
  m_progress = std::move(callback);
}

void PlayerC::register_class(PluginClass::ClassDescC* desc) {
  m_registry.register_class(desc);
}

void PlayerC::load_plugins(const char* folder) {
  m_registry.load_plugins(folder);
}

void PlayerC::set_clock_source(ClockSource clock) {
  m_clock = std::move(clock);
}

void PlayerC::report_progress(float value) const {
  if (m_progress) m_progress(value);
}

// ---------------------------------------------------------------------------
// Loading

int PlayerC::load_document(const char* file_name) {
  // The previous document goes before the new one is opened, so a failed open leaves an empty
  // scene and not the old content.
  release_document();
  m_scene.reset(new SceneC());
  m_file_list.reset(new FileListC());

  ChunkReaderC reader(&m_registry);
  const int opened = reader.open(file_name != nullptr ? file_name : "", DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
  if (opened != CHUNK_OK) return report_open_failure(opened);
  const int result = read_document(&reader);
  reader.close();
  return show_load_failure(&reader, result);
}

int PlayerC::load_document_memory(const void* data, std::size_t size) {
  release_document();
  // Returns before a scene is made, so a run after this fails at its first check. No message box
  // is shown on this path.
  if (data == nullptr || size == 0) return CHUNK_NOT_OPEN;
  m_scene.reset(new SceneC());
  m_file_list.reset(new FileListC());

  MemoryChunkReaderC reader(&m_registry);
  const int opened = reader.open_memory(data, size, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
  if (opened != CHUNK_OK) return report_open_failure(opened);
  const int result = read_document(&reader);
  reader.close();
  return show_load_failure(&reader, result);
}

int PlayerC::show_load_failure(ChunkReaderC* reader, int result) {
  // Reaching the end counts as success, and both codes become CHUNK_OK for the caller. Error lines
  // collected during a successful load, such as those of failed file references, are not
  // displayed.
  if (result == CHUNK_OK || result == CHUNK_END) return CHUNK_OK;
  std::string text = "Loading file failed.\n\n";
  const int lines = reader->get_error_count();
  if (lines > 0) {
    text += "Following error occured:\n";
    for (int i = 0; i < lines; ++i) {
      const char* line = reader->get_error(i);
      text += line != nullptr ? line : "";
      text += "\n";
    }
  }
  platform::message_box(text.c_str(), LOAD_ERROR_CAPTION, platform::MB_OK | platform::MB_ICONERROR);
  return result;
}

int PlayerC::read_file_entry(ChunkReaderC* reader, std::uint32_t version, FilePatcherC& patcher) {
  std::uint32_t flags = 0;
  // Entries of the old form carry no parent, so -1 is what they pass to set_folder_index.
  std::int32_t parent = -1;
  if (version != FILE_ENTRY_OLD_VERSION) {
    int r = reader->read_u32(flags);
    if (r != CHUNK_OK) return r;
    r = reader->read_i32(parent);
    if (r != CHUNK_OK) return r;
  } else {
    flags = 0;  // the old form is never a folder
  }

  if ((flags & FILE_ENTRY_FOLDER) != 0) {
    std::string name;
    const int r = reader->read_string(name);
    if (r != CHUNK_OK) return r;
    FileHandleC* handle = m_file_list->add_folder(name.c_str(), nullptr);
    if (handle != nullptr) handle->set_folder_index(parent);
    // Folders take a number too: with a file, a folder and a file in that order, a reference with
    // index 2 means the second file.
    patcher.add_entry(handle);
    return CHUNK_OK;
  }

  // Only an importable may stand behind a file entry; anything else counts as
  // a class that cannot be created.
  ImportableC* importable = nullptr;
  const int r = read_class_entry(reader, "- Load File: Importable ", importable);
  if (r != CHUNK_OK) {
    // The empty slot keeps later entries at their own numbers; without it each following reference
    // would reach the wrong handle.
    patcher.add_entry(nullptr);
    return r;
  }
  // Taken before load, because load is what registers the importable's references with the reader.
  const int first_patch = FilePatcherC::mark(reader);
  importable->load(reader);
  FileHandleC* handle = m_file_list->add_file(importable, nullptr);
  if (handle == nullptr) {
    // Nobody took the importable: give it up, and with it the references it
    // registered while it loaded.
    release_object(importable);
    // This compares patch counts only and does not touch the importable released just above.
    patcher.drop_patches_since(reader, first_patch);
  } else {
    handle->set_folder_index(parent);
  }
  patcher.add_entry(handle);
  return CHUNK_OK;
}

int PlayerC::read_device(ChunkReaderC* reader) {
  DeviceDriverC* driver = nullptr;
  const int r = read_class_entry(reader, "- Device driver: Device driver ", driver);
  if (r != CHUNK_OK) return r;
  driver->load(reader);
  // The driver has read its settings by now, but it is not initialised until run.
  m_device_list->add_device(driver);
  return CHUNK_OK;
}

int PlayerC::read_document(ChunkReaderC* reader) {
  if (reader == nullptr) return CHUNK_NOT_OPEN;
  ClassRegistryC* registry = reader->get_class_registry();
  // A player that was not initialised still gets somewhere to put devices.
  if (!m_device_list) m_device_list = std::make_unique<DeviceListC>();
  if (m_scene == nullptr) m_scene.reset(new SceneC());
  if (m_file_list == nullptr) m_file_list.reset(new FileListC());

  report_progress(0.0f);

  // Handles of the file entries in file order.
  FilePatcherC patcher;

  int walk = reader->open_chunk();
  while (walk == CHUNK_OK) {
    const std::uint32_t id = reader->get_chunk_id();
    const std::uint32_t version = reader->get_chunk_version();
    int result = CHUNK_OK;
    // A chunk that is too new leaves the result at CHUNK_OK, just like an unknown ID, and the walk
    // carries on with the next one.
    if (version <= TOP_MAX_VERSION) {
      switch (id) {
        case TOP_FILE_ENTRY:
          result = read_file_entry(reader, version, patcher);
          break;
        case TOP_COMPOSITION:
          result = m_scene->load(reader);
          break;
        case TOP_MUSIC:
          result = reader->read_string(m_music_file_name);
          break;
        case TOP_DEVICE:
          result = read_device(reader);
          break;
        default:
          break;
      }
    }
    // Closed even when its handler failed or read nothing, so that the next open_chunk starts at
    // the following top-level chunk.
    reader->close_chunk();
    // Progress is the share of bytes passed, so position 250 of 1000 reports 0.25; an empty size
    // reports 0 to avoid a division by zero.
    const std::uint64_t size = reader->get_size();
    report_progress(
        size == 0 ? 0.0f : static_cast<float>(static_cast<double>(reader->get_position()) / static_cast<double>(size)));
    // A handler may run into the end of its own chunk, which is not a failure of the document.
    if (result != CHUNK_OK && result != CHUNK_END) return result;
    walk = reader->open_chunk();
  }
  if (walk != CHUNK_END) return walk;

  // Waits for the whole walk, since a reference can name a file entry that comes later in the
  // document. Failed patches add error lines but do not change the result of the load.
  patcher.apply(reader);

  const int device_count = m_device_list->get_device_count();
  for (int i = 0; i < device_count; ++i) {
    DeviceInterfaceC* device = m_device_list->get_device(static_cast<unsigned>(i));
    if (device != nullptr && device->get_super_class_id() == SuperClassIdC(SUPERCLASS_DEVICEDRIVER)) return CHUNK_OK;
  }

  DeviceDriverC* fallback =
      as_role<DeviceDriverC>(registry != nullptr ? registry->create_object(CLASS_OPENGL_DEVICEDRIVER) : nullptr);
  platform::message_box("No default device driver.", LOAD_ERROR_CAPTION, platform::MB_OK | platform::MB_ICONERROR);
  if (fallback != nullptr) {
    m_device_list->add_device(fallback);
  } else {
    reader->add_error("Load Doc: Could not initialise graphics device.");
  }
  return CHUNK_NOT_OPEN;
}

// ---------------------------------------------------------------------------
// Music clock

const char* PlayerC::get_fmod_error_text(int error_code) {
  // The error code is the index, so the order must not change: 9 gives "File not found", and 20,
  // one past the last entry, gives "Unknown error".
  static const char* const texts[] = {
      "No errors",
      "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
      "This command failed because FSOUND_Init was not called",
      "Error initializing output device.",
      "The output device is already in use and cannot be reused.",
      "Playing the sound failed.",
      "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
      "Error setting cooperative level for hardware.",
      "Error creating hardware sound buffer.",
      "File not found",
      "Unknown file format",
      "Error loading file",
      "Not enough memory ",
      "The version number of this file format is not supported",
      "An invalid parameter was passed to this function",
      "Tried to use an EAX command on a non EAX enabled channel or output.",
      "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
      "Failed to allocate a new channel",
      "Recording not supported on this device",
      "Required Mediaplayer codec is not installed",
  };
  constexpr int count = static_cast<int>(sizeof texts / sizeof texts[0]);
  if (error_code < 0 || error_code >= count) return "Unknown error";
  return texts[error_code];
}

// Callers use only the difference between two readings, so a custom source may count from any
// origin, as long as it counts milliseconds.
std::int64_t PlayerC::now_milliseconds() const {
  return m_clock ? m_clock() : platform::clock_milliseconds();
}

// The caller in run ignores the result: without a stream, playback goes on with the millisecond
// clock. An empty file name counts as success, as a document need not have music.
bool PlayerC::open_music() {
  sound_set_output(2);
  if (!sound_init(44100, 32, 0)) {
    platform::message_box(get_fmod_error_text(sound_get_error()), "FMOD Error",
                          platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  g_music.library_ready = true;

  if (g_music.stream != nullptr) {
    sound_stream_close(g_music.stream);
    g_music.stream = nullptr;
  }
  if (m_music_data != nullptr) {
    platform::debug_output("load music data from memory\n");
    // The stream call takes its length as an int, so a size above 2147483647 is refused here
    // before the cast could mangle it.
    if (m_music_data_size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    g_music.stream = sound_stream_open(m_music_data, MUSIC_MODE_MEMORY, static_cast<int>(m_music_data_size));
    return g_music.stream != nullptr;
  }
  if (m_music_file_name.empty()) return true;
  g_music.stream = sound_stream_open(m_music_file_name.c_str(), MUSIC_MODE_FILE, 0);
  if (g_music.stream == nullptr) {
    // The stored path may belong to another machine, so the second attempt uses the name alone,
    // relative to the current directory.
    const std::string bare = bare_file_name(m_music_file_name);
    g_music.stream = sound_stream_open(bare.c_str(), MUSIC_MODE_FILE_RETRY, 0);
  }
  return g_music.stream != nullptr;
}

void PlayerC::start_music() {
  if (g_music.library_ready && g_music.stream != nullptr) {
    sound_stream_set_time(g_music.stream, 0);
    g_music.channel = sound_stream_play(-1, g_music.stream);
    sound_set_pan(g_music.channel, -1);
    g_music.play_failed = g_music.channel < 0;
    // A negative channel means that the stream is not playing, so the fallback clock needs its
    // starting point on this path as well as on the one without a stream.
    if (g_music.play_failed) m_clock_start = now_milliseconds();
  } else {
    m_clock_start = now_milliseconds();
  }
}

void PlayerC::stop_music() {
  if (g_music.stream != nullptr) sound_stream_stop(g_music.stream);
}

int PlayerC::get_time() {
  // This condition must agree with start_music: m_clock_start is set there exactly when the stream
  // cannot serve as the clock. Otherwise the difference below would use a stale start.
  if (g_music.library_ready && g_music.stream != nullptr && !g_music.play_failed)
    return sound_stream_get_time(g_music.stream);
  return saturating_difference(now_milliseconds(), m_clock_start);
}

void PlayerC::close_sound() {
  if (!g_music.library_ready) return;
  if (g_music.stream != nullptr) sound_stream_close(g_music.stream);
  sound_close();
  // Back to the defaults, so a second close does nothing and a later run starts with no stream,
  // channel or failure left over.
  g_music = MusicClockC();
}

void PlayerC::initialize_all(int reason) {
  EvaluationContextC context;
  context.set_scene(m_scene.get());
  context.set_file_list(m_file_list.get());
  context.set_device_list(m_device_list.get());
  context.initialize_all(reason);
}

// ---------------------------------------------------------------------------
// Play loop

int PlayerC::run() {
  if (m_scene == nullptr || m_file_list == nullptr || !m_device_list) return PLAYER_RUN_FAILED;

  m_time_base =
      std::make_unique<TimeBaseC>(m_scene->get_bpm(), m_scene->get_beat_subdivision(), m_scene->get_grid_divisor());
  // Filled in before the drivers are initialised, because each of them receives a pointer to this
  // context.
  m_context.set_scene(m_scene.get());
  m_context.set_file_list(m_file_list.get());
  m_context.set_device_list(m_device_list.get());

  open_music();

  const int device_count = m_device_list->get_device_count();
  for (int i = 0; i < device_count; ++i) {
    DeviceInterfaceC* device = m_device_list->get_device(static_cast<unsigned>(i));
    if (device == nullptr || device->get_super_class_id() != SuperClassIdC(SUPERCLASS_DEVICEDRIVER)) continue;
    DeviceDriverC* driver = dynamic_cast<DeviceDriverC*>(device);
    if (driver == nullptr) continue;

    const int w = m_scene->get_layout_width();
    const int h = m_scene->get_layout_height();
    const int bpp = platform::desktop_bits_per_pixel();
    // A driver without a viewport interface keeps its rectangles.
    if (auto* viewport = dynamic_cast<ViewportInterfaceC*>(driver->query_interface(SUPERCLASS_VIEWPORT))) {
      const BBox2C box(Vector2C(0.0f, 0.0f), Vector2C(static_cast<float>(w), static_cast<float>(h)));
      viewport->set_view_rect(box);
      viewport->set_layout_rect(box);
    }
    bool ok;
    if (m_fullscreen) {
      // The resolved size is stored in the members, so it also holds for later fullscreen runs of
      // this player.
      if (m_fullscreen_width == 0 || m_fullscreen_height == 0) {
        m_fullscreen_width = w;
        m_fullscreen_height = h;
      }
      ok = driver->init(g_instance, nullptr, DEVICE_WINDOW_ID, DeviceDriverC::MODE_FULLSCREEN, m_fullscreen_width,
                        m_fullscreen_height, bpp, &m_context);
    } else {
      ok = driver->init(g_instance, nullptr, DEVICE_WINDOW_ID, DeviceDriverC::MODE_WINDOWED, w, h, bpp, &m_context);
    }
    if (!ok) {
      platform::message_box(m_fullscreen ? "Could not initialise graphics device (init fullscreen)."
                                         : "Could not initialise graphics device (init windowed).",
                            "Error", platform::MB_OK);
      return PLAYER_RUN_FAILED;
    }
  }

  // Comes after the drivers are up and before the music starts, so the time spent on initialising
  // does not eat into the beginning of the playback.
  initialize_all(EffectC::INIT_START);

  // Every driver in the list was initialised above, but the loop draws through this one and polls
  // its window for messages.
  DeviceDriverC* device = dynamic_cast<DeviceDriverC*>(m_device_list->find_by_super_class(SUPERCLASS_DEVICEDRIVER));
  if (device == nullptr) return PLAYER_RUN_FAILED;

  start_music();

  const std::int32_t end = m_scene->get_end_time();
  // Ticks per second, at 256 ticks for each beat subdivision. With 120 beats per minute and 4
  // subdivisions this is 120 * 4 * 256 / 60 = 2048, so 1500 ms become tick 3072.
  const double rate =
      static_cast<double>(m_scene->get_bpm()) * static_cast<double>(m_scene->get_beat_subdivision()) * 256.0 / 60.0;

  std::uint32_t last_message = 0;
  while (last_message != DEVICE_STOP_MESSAGE) {
    platform::MessageC message;
    // Pending messages are handled one by one before the next frame is drawn. The stop message is
    // dispatched like the others and ends the loop when its condition is next tested.
    if (platform::peek_message(message, static_cast<platform::WindowHandle>(device->get_window()), true)) {
      platform::translate_message(message);
      platform::dispatch_message(message);
      last_message = message.message;
      continue;
    }

    // The position is taken afresh from the clock, so slow frames skip ahead and do not slow the
    // playback down. The end tick itself is no longer drawn.
    const std::int32_t t = ticks_from_double(static_cast<double>(get_time()) * rate * 0.001);
    if (t >= end) break;

    // Everything drawn from here to the flush counts against the frame's time.
    FrameClockC& clock = FrameClockC::player();
    clock.begin_frame();
    m_time_base->set_frame(1);
    device->activate();
    device->begin_draw();
    device->clear(DeviceDriverC::CLEAR_ALL, m_scene->get_layout_color(), 1.0f, 0);
    device->push_state();

    // Layers and their effects run from the last index down to the first, so index 0 is drawn
    // last.
    for (int li = m_scene->get_layer_count() - 1; li >= 0 && !clock.was_found_over(); --li) {
      LayerC* layer = m_scene->get_layer(li);
      if (layer == nullptr) continue;
      TimeSegmentC* segment = layer->get_time_segment();
      if (segment == nullptr || !segment->is_visible(t)) continue;
      // Each level counts from its own start: at tick 1000, a layer starting at 300 is at 700, and
      // an effect in it starting at 200 renders at 500.
      const std::int32_t lt = saturating_difference(t, segment->get_start());
      for (int ei = layer->get_effect_count() - 1; ei >= 0; --ei) {
        EffectC* effect = layer->get_effect(ei);
        if (effect == nullptr) continue;
        TimeSegmentC* effect_segment = effect->get_time_segment();
        if (effect_segment == nullptr || !effect_segment->is_visible(lt)) continue;
        // Asked only for effects that are about to render, so hidden ones cost no reading of the
        // time. The break leaves this layer; the outer loop then stops because the clock was found
        // over.
        if (clock.is_over("Layer", layer->get_name())) break;
        effect->render(saturating_difference(lt, effect_segment->get_start()), m_device_list.get(), m_time_base.get());
      }
    }

    // Reached after a shortened frame as well, so the pushed state is popped and what was drawn so
    // far is still flushed.
    device->pop_state();
    device->end_draw();
    device->flush();
    clock.end_frame();
  }

  // The stream is stopped first but closed last, together with the library. After this the player
  // holds no document or devices, and another run needs a new load.
  stop_music();
  release_document();
  destroy_devices();
  m_time_base.reset();
  close_sound();
  return PLAYER_RUN_OK;
}
