#pragma once
// The player: built once by the shell, filled with a document and the music,
// then run until the document ends or its device window asks to stop.
//
// Ownership: the player owns its class registry, device list, time base, file
// list and composition. The registry is destroyed last, after every object
// created through it is gone (plug-in modules stay loaded until then).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/document/evaluation_context.h"
#include "core/document/releasable_object.h"
#include "core/registry/class_registry.h"

class ChunkReaderC;
class DeviceListC;
class FileHandleC;
class FileListC;
class FilePatcherC;
class SceneC;
class TimeBaseC;

namespace PluginClass {
class ClassDescC;
}

// Results of loading and playing besides the reader's status codes.
constexpr int PLAYER_RUN_OK = 0;
constexpr int PLAYER_RUN_FAILED = -1;

class PlayerC {
 public:
  using ProgressCallback = std::function<void(float)>;
  // Milliseconds of a monotonic clock (the clock without music).
  using ClockSource = std::function<std::int64_t()>;

  PlayerC();
  virtual ~PlayerC();
  PlayerC(const PlayerC&) = delete;
  PlayerC& operator=(const PlayerC&) = delete;

  // Stores the instance handle (process-wide) and the full-screen flag,
  // creates the empty device list and registers the three Scene classes.
  bool init(void* instance, bool fullscreen);
  // Display mode for full screen; 0 means the layout size.
  void set_resolution(int width, int height);
  // The music file held in memory by the caller (not owned); it takes
  // precedence over the document's music file name.
  void set_music_data(const void* data, std::size_t size);
  void set_progress_callback(ProgressCallback callback);

  void register_class(PluginClass::ClassDescC* desc);
  void load_plugins(const char* folder);

  // 0 when the document loaded, else the failing status (messages shown).
  int load_document(const char* file_name);
  // The block must stay alive during the call; 3 for a null or empty block.
  int load_document_memory(const void* data, std::size_t size);
  // The top-level walk over an opened reader; 0 when the document loaded.
  int read_document(ChunkReaderC* reader);

  // Plays; 0 after a normal end (document end or stop message), -1 when it
  // cannot start.
  int run();

  bool open_music();
  void start_music();
  void stop_music();
  // Milliseconds of the music position, or of the clock without music.
  int get_time();
  void initialize_all(int reason);
  static const char* get_fmod_error_text(int error_code);

  // Read access for the shell and for tests.
  SceneC* get_scene() const { return m_scene.get(); }
  FileListC* get_file_list() const { return m_file_list.get(); }
  DeviceListC* get_device_list() const { return m_device_list.get(); }
  TimeBaseC* get_time_base() const { return m_time_base.get(); }
  ClassRegistryC* get_class_registry() { return &m_registry; }
  const std::string& get_music_file_name() const { return m_music_file_name; }
  bool is_fullscreen() const { return m_fullscreen; }
  int get_fullscreen_width() const { return m_fullscreen_width; }
  int get_fullscreen_height() const { return m_fullscreen_height; }

  // Replaces the monotonic clock behind the clock without music (tests).
  void set_clock_source(ClockSource clock);

 private:
  void release_document();
  void destroy_devices();
  void close_sound();
  std::int64_t now_milliseconds() const;
  int show_load_failure(ChunkReaderC* reader, int result);
  int read_file_entry(ChunkReaderC* reader, std::uint32_t version, FilePatcherC& patcher);
  int read_device(ChunkReaderC* reader);
  void report_progress(float value) const;

  // Declared first so that it is destroyed last.
  ClassRegistryC m_registry;
  std::unique_ptr<DeviceListC> m_device_list;
  std::unique_ptr<TimeBaseC> m_time_base;
  ReleasablePtr<FileListC> m_file_list;
  ReleasablePtr<SceneC> m_scene;
  bool m_fullscreen = false;
  std::string m_music_file_name;
  EvaluationContextC m_context;
  // Milliseconds of the monotonic clock when the clock without music started,
  // kept whole; only differences are narrowed.
  std::int64_t m_clock_start = 0;
  const void* m_music_data = nullptr;
  std::size_t m_music_data_size = 0;
  int m_fullscreen_width = 0;
  int m_fullscreen_height = 0;
  ProgressCallback m_progress;
  ClockSource m_clock;
};
