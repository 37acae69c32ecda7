/*
 * Decodes an MP3 held in memory to interleaved 16-bit stereo at the caller's rate, using
 * libmpg123. open() takes over the bytes and installs the two callbacks, through which the library
 * fetches data from m_bytes at m_pos; read() and seek() then count in stereo frames. The library
 * keeps the object's address as its reader handle, so the object must not move while it is open.
 */
#include "soundlib/decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

namespace soundlib {
namespace {

std::once_flag g_library_once;
// Written only inside call_once, so an open() that has passed that call reads a settled value.
bool g_library_ready = false;

}  // namespace

static_assert(std::is_same<long, ssize_t>::value && std::is_same<long, off_t>::value,
              "reader callbacks assume 64-bit offsets");

Mp3DecoderC::~Mp3DecoderC() {
  if (m_handle) {
    mpg123_close(m_handle);
    mpg123_delete(m_handle);
  }
}

long Mp3DecoderC::read_cb(void* self, void* buf, size_t count) {
  auto* d = static_cast<Mp3DecoderC*>(self);
  const size_t left = d->m_bytes.size() - d->m_pos;
  const size_t n = count < left ? count : left;
  if (n > 0) std::memcpy(buf, d->m_bytes.data() + d->m_pos, n);
  d->m_pos += n;
  return static_cast<long>(n);
}

long Mp3DecoderC::seek_cb(void* self, long offset, int whence) {
  auto* d = static_cast<Mp3DecoderC*>(self);
  long base = 0;
  if (whence == SEEK_CUR)
    base = static_cast<long>(d->m_pos);
  else if (whence == SEEK_END)
    base = static_cast<long>(d->m_bytes.size());
  else if (whence != SEEK_SET)
    return -1;
  // Subtracting from the size keeps base + offset from overflowing and refuses a target past the
  // end. With 1000 bytes, position 900 and offset 200, 900 is above 800 and the answer is -1.
  if (offset > 0 && base > static_cast<long>(d->m_bytes.size()) - offset) return -1;
  const long target = base + offset;
  if (target < 0) return -1;
  d->m_pos = static_cast<size_t>(target);
  return target;
}

bool Mp3DecoderC::open(std::vector<unsigned char> bytes, int rate) {
  std::call_once(g_library_once, [] { g_library_ready = mpg123_init() == MPG123_OK; });
  if (!g_library_ready || m_handle || bytes.empty()) return false;
  m_bytes = std::move(bytes);
  m_pos = 0;
  int err = MPG123_OK;
  m_handle = mpg123_new(nullptr, &err);
  if (!m_handle) return false;
  mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_GAPLESS, 0.0);
  // Clears the accepted formats, so that the one set next is the only output allowed.
  mpg123_format_none(m_handle);
  if (mpg123_format(m_handle, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
  if (mpg123_replace_reader_handle(m_handle, &Mp3DecoderC::read_cb, &Mp3DecoderC::seek_cb, nullptr) != MPG123_OK)
    return false;
  if (mpg123_open_handle(m_handle, this) != MPG123_OK) return false;
  long got_rate = 0;
  int channels = 0;
  int encoding = 0;
  // Reads until the first frame: fails for data without an MPEG audio frame.
  if (mpg123_getformat(m_handle, &got_rate, &channels, &encoding) != MPG123_OK) return false;
  return got_rate == rate && channels == 2 && encoding == MPG123_ENC_SIGNED_16;
}

size_t Mp3DecoderC::read(int16_t* out, size_t frame_count) {
  if (!m_handle || m_ended) return 0;
  size_t filled = 0;
  const size_t frame_bytes = 2 * sizeof(int16_t);
  while (filled < frame_count) {
    size_t done = 0;
    const int rc = mpg123_read(m_handle, out + 2 * filled, (frame_count - filled) * frame_bytes, &done);
    // done is in bytes and a frame takes 4, so 4096 bytes add 1024 frames.
    filled += done / frame_bytes;
    // A format notice is not the end of the data, so the loop asks again.
    if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0)) continue;
    if (rc != MPG123_OK || done == 0) {
      m_ended = true;  // end of data, or damage the decoder cannot step over
      break;
    }
  }
  return filled;
}

bool Mp3DecoderC::seek(int64_t frame) {
  if (!m_handle || frame < 0) return false;
  const off_t at = mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET);
  // Cleared even when the seek fails, so read() tries again after an earlier end.
  m_ended = false;
  return at >= 0;
}

}  // namespace soundlib
