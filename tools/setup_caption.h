// The line under the title on the setup picture: the show and the number of
// movements it is cut into, counted from the show's sections.
#pragma once

#include <string>

#include "tools/demo_timing.h"

namespace setup_caption {

// The count in words from zero to twenty, in digits beyond.
inline std::string count_in_words(int count) {
  static const char* const kWords[] = {"zero",     "one",      "two",      "three",   "four",    "five",
                                       "six",      "seven",    "eight",    "nine",    "ten",     "eleven",
                                       "twelve",   "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                       "eighteen", "nineteen", "twenty"};
  const int words = static_cast<int>(sizeof kWords / sizeof kWords[0]);
  return count >= 0 && count < words ? kWords[count] : std::to_string(count);
}

inline std::string text(int sections) {
  return "a real-time show in " + count_in_words(sections) + (sections == 1 ? " movement" : " movements");
}

inline std::string text() {
  return text(demo_timing::SECTION_COUNT);
}

}  // namespace setup_caption
