#include "engine/foundation/stream_version.h"

#include <cstring>

const char StreamVersion::HEADER[] = "Vexil3D Version 1.06";

namespace {

constexpr char kPrefix[] = "Vexil3D Version ";
constexpr int kPrefixLength = 16;
constexpr int kTextLength = 20;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

StreamVersion StreamVersion::FromHeader(const unsigned char* header, int size) {
  if (header == nullptr || size < HEADER_SIZE) return StreamVersion();
  if (std::memchr(header, 0, kTextLength) != nullptr || header[kTextLength] != 0) return StreamVersion();
  if (std::memcmp(header, kPrefix, kPrefixLength) != 0) return StreamVersion();
  // "%1d.%2d" over the remaining four characters: one digit, a dot, one or two digits.
  const unsigned char* rest = header + kPrefixLength;
  if (!IsDigit(rest[0]) || rest[1] != '.' || !IsDigit(rest[2])) return StreamVersion();
  const int major_number = rest[0] - '0';
  int minor_number = rest[2] - '0';
  if (IsDigit(rest[3])) minor_number = minor_number * 10 + (rest[3] - '0');
  return StreamVersion(major_number, minor_number);
}
