#pragma once

// Major and minor of a stream, compared as major x 100 + minor; -1/-1 until read.
class StreamVersion {
 public:
  static constexpr int CURRENT_MAJOR = 1;
  static constexpr int CURRENT_MINOR = 6;
  static constexpr int HEADER_SIZE = 21;
  static const char HEADER[];  // "Vexil3D Version 1.06"

  StreamVersion() = default;
  constexpr StreamVersion(int major_number, int minor_number) : m_major(major_number), m_minor(minor_number) {}

  // Parses a header of at least HEADER_SIZE bytes; -1/-1 when it fails the check.
  static StreamVersion FromHeader(const unsigned char* header, int size);

  int GetMajor() const { return m_major; }
  int GetMinor() const { return m_minor; }
  int GetNumber() const { return m_major * 100 + m_minor; }
  bool IsValid() const { return m_major > 0 && m_major < 10 && m_minor >= 0 && m_minor < 100; }

  bool operator==(const StreamVersion& v) const { return GetNumber() == v.GetNumber(); }
  bool operator!=(const StreamVersion& v) const { return GetNumber() != v.GetNumber(); }
  bool operator<(const StreamVersion& v) const { return GetNumber() < v.GetNumber(); }
  bool operator<=(const StreamVersion& v) const { return GetNumber() <= v.GetNumber(); }
  bool operator>(const StreamVersion& v) const { return GetNumber() > v.GetNumber(); }
  bool operator>=(const StreamVersion& v) const { return GetNumber() >= v.GetNumber(); }

 private:
  int m_major = -1;
  int m_minor = -1;
};
