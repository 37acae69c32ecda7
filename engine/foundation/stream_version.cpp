/*
 * Checks the fixed-size text header of a stream and extracts its version number.
 */
#include "engine/foundation/stream_version.h"

#include <cstdio>
#include <cstring>

const char StreamVersion::HEADER[] = "Vexil3D Version 1.06";

namespace {

constexpr char kPrefix[] = "Vexil3D Version ";
constexpr int kPrefixLength = 16;
constexpr int kTextLength = 20;

}  // namespace

StreamVersion StreamVersion::FromHeader(const unsigned char* header, int size) {
  if (header == nullptr || size < HEADER_SIZE) return StreamVersion();
  // The first NUL must sit exactly at byte 20: a shorter or longer text is refused.
  if (std::memchr(header, 0, kTextLength) != nullptr || header[kTextLength] != 0) return StreamVersion();
  if (std::memcmp(header, kPrefix, kPrefixLength) != 0) return StreamVersion();
  // The four characters after the prefix, read as "%1d.%2d" reads them.
  char rest[kTextLength - kPrefixLength + 1] = {};
  // The zeroed fifth byte of rest terminates the text for sscanf.
  std::memcpy(rest, header + kPrefixLength, kTextLength - kPrefixLength);
  int major_number = -1;
  int minor_number = -1;
  // "1.06" gives 1 and 6, which GetNumber turns into 106.
  if (std::sscanf(rest, "%1d.%2d", &major_number, &minor_number) != 2) return StreamVersion();
  return StreamVersion(major_number, minor_number);
}
