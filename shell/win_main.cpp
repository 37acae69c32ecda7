/*
 * Drives the whole run, from the switch to the player's exit code. The export switches write their
 * files and return before the setup dialog. Otherwise the dialog comes first, then the loading
 * window on its thread, a short-lived GL probe, and a player that gets plugins, sound library,
 * built-in classes, resolution and media in that order before run(). Failures in the sound and
 * media steps end in fatal_error(), which stops the loading window through the installed clean-up.
 */
#include "shell/win_main.h"

#include <cstdio>
#include <vector>

#include "core/player/player.h"
#include "platform/gl_context.h"
#include "platform/memory_module.h"
#include "platform/window.h"
#include "shell/builtin_classes.h"
#include "shell/command_line.h"
#include "shell/fatal_error.h"
#include "shell/loading_thread.h"
#include "shell/music_file.h"
#include "shell/probe_window.h"
#include "shell/resource_export.h"
#include "shell/setup_dialog.h"
#include "shell/sound_binding.h"

namespace shell {
namespace {

void stop_loading_thread() {
  loading_thread().stop();
}

void bind_sound(SourceMode mode) {
  if (mode == SOURCE_LIBRARY_FROM_DISK || mode == SOURCE_ALL_FROM_DISK) {
    // The module is not unloaded here, because the bound entry points lie inside it.
    void* module = load_sound_library_from_disk(executable_directory());
    if (!module) fatal_error("fmod.dll failed to be loaded.", 1);
    if (!bind_sound_library(module)) fatal_error("fmod.dll failed to be initialized.", 1);
    return;
  }
  size_t size = 0;
  const unsigned char* image = load_resource_data("DLL", "fmod.dll", &size);
  void* base = platform::map_dll_image(image, size, 0);
  if (!base) fatal_error("fmod.dll failed to be loaded.", 1);
  if (!bind_sound_library_in_memory(base)) fatal_error("fmod.dll failed to be initialized.", 1);
}

void load_music_and_document(PlayerC& player, SourceMode mode) {
  if (mode == SOURCE_MEDIA_FROM_DISK || mode == SOURCE_ALL_FROM_DISK) {
    static std::vector<unsigned char> music;  // kept until the process ends
    // Both media files are looked for in the working directory, whereas the exports are written
    // beside the executable.
    if (!read_music_file("music.mp3", music)) fatal_error("loading music failed.", 10);
    player.set_music_data(music.data(), music.size());
    if (player.load_document("demo.dmo") != 0) fatal_error("loading demo failed.", 10);
    return;
  }
  size_t music_size = 0;
  const unsigned char* music = load_resource_data("MP3", "music", &music_size);
  player.set_music_data(music, music_size);
  size_t demo_size = 0;
  const unsigned char* demo = load_resource_data("DMO", "demo", &demo_size);
  // As with load_document(), 0 means success.
  if (player.load_document_memory(demo, demo_size) != 0) fatal_error("loading demo failed.", 10);
}

}  // namespace

int win_main(int argc, const char* const* argv) {
  const CommandLineC command_line = parse_command_line(argc, argv);
  if (!command_line.valid) fatal_error("Invalid command-line parameters.", 1);
  switch (command_line.mode) {
    case SOURCE_EXPORT_LIBRARY:
      export_sound_library("fmod.dll");
      return 0;
    case SOURCE_EXPORT_MEDIA:
      export_demo("demo");
      export_music("music");
      return 0;
    case SOURCE_EXPORT_ALL:
      export_sound_library("fmod.dll");
      export_demo("demo");
      export_music("music");
      return 0;
    // The embedded mode and the three from-disk modes go on to the dialog.
    default:
      break;
  }

  SetupChoiceC choice;
  const int answer = run_setup_dialog(choice);
  if (answer < 0) {
    // Not the user's choice: there is no display the dialog could be shown on.
    std::fputs("Fatal Error: The setup dialog could not be shown (no usable display).\n", stderr);
    return 1;
  }
  if (answer != ID_PLAY) return 0;

  loading_thread().start();
  set_fatal_cleanup(&stop_loading_thread);

  // A failed probe does not end the program: it has shown its own box, and the start goes on
  // without load_gl_extensions(). That call needs the probe's context to be current, so the probe
  // is destroyed after it.
  if (create_probe_window(640, 480, "Test Caps", 32)) {
    platform::load_gl_extensions();
    destroy_probe_window();
  }

  int result = 0;
  {
    PlayerC player;
    player.load_plugins("plugins");
    bind_sound(command_line.mode);
    register_builtin_classes(player);
    player.init(nullptr, choice.full_screen);
    // This size stays in force when the chosen index lies outside the table.
    player.set_resolution(640, 480);
    if (choice.resolution_index >= 0 && choice.resolution_index < RESOLUTION_COUNT) {
      const ResolutionC& r = RESOLUTIONS[choice.resolution_index];
      player.set_resolution(r.width, r.height);
    }
    player.set_progress_callback(&report_load_progress);
    load_music_and_document(player, command_line.mode);

    set_fatal_cleanup(nullptr);
    loading_thread().stop();

    // A count below 0 is taken as hidden. The loop gives up after 100 more calls, so a count that
    // does not move cannot hang the start.
    int count = platform::show_cursor(false);
    for (int i = 0; count >= 0 && i < 100; ++i) count = platform::show_cursor(false);
    result = player.run();
    count = platform::show_cursor(true);
    for (int i = 0; count < 0 && i < 100; ++i) count = platform::show_cursor(true);
  }
  return result;
}

}  // namespace shell
