// Reading "music.mp3" for the disk switches.
#pragma once

#include <string>
#include <vector>

namespace shell {

// Largest music file read whole.
constexpr long MAX_MUSIC_FILE_BYTES = 512L * 1024 * 1024;

// Reads the whole file; false unless it is a regular, non-empty file no larger than
// the cap and every byte was read.
bool read_music_file(const std::string& path, std::vector<unsigned char>& out);

}  // namespace shell
