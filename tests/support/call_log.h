#pragma once
// A shared list of call lines that test doubles append to, so that a test can
// read what happened after the doubles themselves were released.

#include <memory>
#include <string>
#include <vector>

class CallLogC {
 public:
  void add(const std::string& line) { m_lines.push_back(line); }
  const std::vector<std::string>& lines() const { return m_lines; }
  void clear() { m_lines.clear(); }
  // Number of lines that start with the prefix.
  int count_prefix(const std::string& prefix) const;

 private:
  std::vector<std::string> m_lines;
};

using CallLogPtr = std::shared_ptr<CallLogC>;
