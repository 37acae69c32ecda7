#pragma once
// How many times a part stands in a text: the lines of captured output that
// name it, when it stands once a line.

#include <cstddef>
#include <string>

inline int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
