/*
 * Maps the optional argument to a source mode by searching a small switch table, after the
 * argument count has been checked.
 */
#include "shell/command_line.h"

#include <strings.h>

namespace shell {

CommandLineC parse_command_line(int argc, const char* const* argv) {
  CommandLineC result;
  // The program name counts too: argc 2 means one argument, and 3 is already refused.
  if (argc > 2) {
    result.valid = false;
    return result;
  }
  if (argc < 2 || !argv || !argv[1]) return result;
  static const struct {
    const char* text;
    SourceMode mode;
  } kSwitches[] = {
      {"/ed", SOURCE_EXPORT_LIBRARY},    {"/em", SOURCE_EXPORT_MEDIA},    {"/ea", SOURCE_EXPORT_ALL},
      {"/sd", SOURCE_LIBRARY_FROM_DISK}, {"/sm", SOURCE_MEDIA_FROM_DISK}, {"/sa", SOURCE_ALL_FROM_DISK},
  };
  for (const auto& s : kSwitches)
    if (strcasecmp(argv[1], s.text) == 0) result.mode = s.mode;
  return result;
}

}  // namespace shell
