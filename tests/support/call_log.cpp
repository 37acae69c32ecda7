/*
 * Counts logged lines by their opening text; an empty prefix matches all.
 */
#include "tests/support/call_log.h"

int CallLogC::count_prefix(const std::string& prefix) const {
  int n = 0;
  for (const std::string& line : m_lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) ++n;
  }
  return n;
}
