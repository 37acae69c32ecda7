// The program's one optional switch.
#pragma once

namespace shell {

// Where the sound library, the music and the document come from.
enum SourceMode : int {
  SOURCE_RESOURCES = 0,          // everything embedded
  SOURCE_EXPORT_LIBRARY = 1,     // "/ed"
  SOURCE_EXPORT_MEDIA = 2,       // "/em"
  SOURCE_EXPORT_ALL = 3,         // "/ea"
  SOURCE_LIBRARY_FROM_DISK = 4,  // "/sd"
  SOURCE_MEDIA_FROM_DISK = 5,    // "/sm"
  SOURCE_ALL_FROM_DISK = 6,      // "/sa"
};

struct CommandLineC {
  bool valid = true;  // false: more than one argument
  SourceMode mode = SOURCE_RESOURCES;
};

// Reads argv[1] when it is the only argument; switches compare without regard to
// case and anything unknown counts as no switch.
CommandLineC parse_command_line(int argc, const char* const* argv);

}  // namespace shell
