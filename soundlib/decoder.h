// MP3 decoding from a block of bytes the decoder owns, to interleaved signed 16-bit
// stereo at a fixed rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace soundlib {

class Mp3DecoderC {
 public:
  Mp3DecoderC() = default;
  ~Mp3DecoderC();
  Mp3DecoderC(const Mp3DecoderC&) = delete;
  Mp3DecoderC& operator=(const Mp3DecoderC&) = delete;

  // Takes the bytes and checks that they decode; false when they are not MP3.
  bool open(std::vector<unsigned char> bytes, int rate);
  // Fills up to frame_count stereo frames; answers how many were written (0 at the end).
  size_t read(int16_t* out, size_t frame_count);
  // Positions the decoder at an output frame; false when it cannot.
  bool seek(int64_t frame);

 private:
  static long read_cb(void* self, void* buf, size_t count);
  static long seek_cb(void* self, long offset, int whence);

  std::vector<unsigned char> m_bytes;
  size_t m_pos = 0;
  mpg123_handle_struct* m_handle = nullptr;
  bool m_ended = false;
};

}  // namespace soundlib
