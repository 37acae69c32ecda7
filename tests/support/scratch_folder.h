#pragma once
// A folder of a test's own under the temporary folder ($TMPDIR or /tmp): made
// on construction, removed with everything in it on destruction.

#include <string>

class ScratchFolder {
 public:
  // The folder is named <prefix> and six random characters.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return m_path; }
  // The path of name inside the folder.
  std::string file(const std::string& name) const;

 private:
  std::string m_path;
};
