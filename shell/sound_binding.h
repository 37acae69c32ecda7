// Binding the sound library's twelve entry points from a loaded or mapped module.
#pragma once

#include <string>

namespace shell {

// Through the module loader's look-up; false when any entry point is missing.
bool bind_sound_library(void* module);
// Through the in-memory module loader's look-up; false when any entry point is missing.
bool bind_sound_library_in_memory(void* mapped_base);

// Loads "fmod.dll" from disk: beside the executable, then in the working directory,
// then through the loader's own search. Null when none loads.
void* load_sound_library_from_disk(const std::string& executable_folder);

}  // namespace shell
