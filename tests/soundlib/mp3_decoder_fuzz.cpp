// Music comes from outside: any bytes handed to the decoder end in an answer or in
// silence, never in a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "soundlib/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  soundlib::Mp3DecoderC decoder;
  if (!decoder.open(std::vector<unsigned char>(data, data + size), 44100)) return 0;
  std::vector<int16_t> pcm(2 * 4096);
  size_t total = 0;
  while (total < 44100 * 4) {
    const size_t got = decoder.read(pcm.data(), 4096);
    if (got == 0) break;
    total += got;
  }
  if (decoder.seek(1000)) decoder.read(pcm.data(), 4096);
  return 0;
}
