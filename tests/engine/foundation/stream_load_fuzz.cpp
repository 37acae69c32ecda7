#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"

namespace {

std::string g_output_corpus;
std::vector<char*> g_arguments;

void RemoveOutputCorpus() {
  std::error_code ignored;
  if (!g_output_corpus.empty()) std::filesystem::remove_all(g_output_corpus, ignored);
}

}  // namespace

// New inputs go to a fresh temporary folder placed before the given corpus
// folders, so the seed corpus in the source tree is only read.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  int first_folder = -1;
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] != '-') {
      first_folder = i;
      break;
    }
  }
  if (first_folder < 0) return 0;
  char folder[] = "/tmp/stream_load_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  g_output_corpus = folder;
  std::atexit(RemoveOutputCorpus);
  g_arguments.assign(*argv, *argv + *argc);
  g_arguments.insert(g_arguments.begin() + first_folder, &g_output_corpus[0]);
  g_arguments.push_back(nullptr);
  *argc += 1;
  *argv = g_arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartEngine();
    return true;
  }();
  (void)started;
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  Stream stream;
  if (stream.LoadFromMemory(0, static_cast<int>(size), data)) {
    stream.RegisterAll();
    stream.PostLoadAll();
    stream.ClearRegistration();
    stream.GetTotalStreamSize();
    stream.GetTotalMemorySize();
    std::vector<uint8_t> saved;
    if (stream.SaveToBuffer(saved)) {
      Stream again;
      again.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data());
    }
  }
  return 0;
}
