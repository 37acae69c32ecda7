/*
 * Binds the sound library's entry points by giving bind_sound_entry_points() a look-up that suits
 * the kind of module, and finds the library on disk.
 */
#include "shell/sound_binding.h"

#include "core/player/sound_library.h"
#include "platform/memory_module.h"
#include "platform/modules.h"

namespace shell {

bool bind_sound_library(void* module) {
  if (!module) return false;
  return bind_sound_entry_points(
      [module](const char* decorated) { return platform::find_module_symbol(module, decorated); });
}

bool bind_sound_library_in_memory(void* mapped_base) {
  if (!mapped_base) return false;
  return bind_sound_entry_points([mapped_base](const char* decorated) {
    // ELF symbols cannot hold the "@" of the decorated form: look up the plain name.
    const std::string plain = sound_plain_entry_name(decorated);
    return platform::find_mapped_export(mapped_base, plain.c_str());
  });
}

void* load_sound_library_from_disk(const std::string& executable_folder) {
  // With an unknown folder the path would shrink to the bare name and start the loader's search
  // before the working directory is tried.
  if (!executable_folder.empty()) {
    if (void* m = platform::load_module((executable_folder + "fmod.dll").c_str())) return m;
  }
  if (void* m = platform::load_module("./fmod.dll")) return m;
  return platform::load_module("fmod.dll");
}

}  // namespace shell
