#include "shell/music_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/regular_file.h"

namespace shell {

bool read_music_file(const std::string& path, std::vector<unsigned char>& out) {
  out.clear();
  // Only a regular file is opened: a FIFO would keep the open waiting for a writer.
  FILE* f = platform::open_regular_file(path.c_str());
  if (!f) return false;
  struct stat st {};
  bool ok = fstat(fileno(f), &st) == 0 && st.st_size > 0 && st.st_size <= MAX_MUSIC_FILE_BYTES;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

}  // namespace shell
