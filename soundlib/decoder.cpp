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
bool g_library_ready = false;

}  // namespace

static_assert(std::is_same<long, ssize_t>::value && std::is_same<long, off_t>::value,
              "reader callbacks assume 64-bit offsets");

Mp3DecoderC::~Mp3DecoderC() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

long Mp3DecoderC::read_cb(void* self, void* buf, size_t count) {
  auto* d = static_cast<Mp3DecoderC*>(self);
  const size_t left = d->bytes_.size() - d->pos_;
  const size_t n = count < left ? count : left;
  if (n > 0) std::memcpy(buf, d->bytes_.data() + d->pos_, n);
  d->pos_ += n;
  return static_cast<long>(n);
}

long Mp3DecoderC::seek_cb(void* self, long offset, int whence) {
  auto* d = static_cast<Mp3DecoderC*>(self);
  long base = 0;
  if (whence == SEEK_CUR) base = static_cast<long>(d->pos_);
  else if (whence == SEEK_END) base = static_cast<long>(d->bytes_.size());
  else if (whence != SEEK_SET) return -1;
  if (offset > 0 && base > static_cast<long>(d->bytes_.size()) - offset) return -1;
  const long target = base + offset;
  if (target < 0) return -1;
  d->pos_ = static_cast<size_t>(target);
  return target;
}

bool Mp3DecoderC::open(std::vector<unsigned char> bytes, int rate) {
  std::call_once(g_library_once, [] { g_library_ready = mpg123_init() == MPG123_OK; });
  if (!g_library_ready || handle_ || bytes.empty()) return false;
  bytes_ = std::move(bytes);
  pos_ = 0;
  int err = MPG123_OK;
  handle_ = mpg123_new(nullptr, &err);
  if (!handle_) return false;
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_GAPLESS, 0.0);
  mpg123_format_none(handle_);
  if (mpg123_format(handle_, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
  if (mpg123_replace_reader_handle(handle_, &Mp3DecoderC::read_cb, &Mp3DecoderC::seek_cb, nullptr) !=
      MPG123_OK)
    return false;
  if (mpg123_open_handle(handle_, this) != MPG123_OK) return false;
  long got_rate = 0;
  int channels = 0;
  int encoding = 0;
  // Reads until the first frame: fails for data without an MPEG audio frame.
  if (mpg123_getformat(handle_, &got_rate, &channels, &encoding) != MPG123_OK) return false;
  return got_rate == rate && channels == 2 && encoding == MPG123_ENC_SIGNED_16;
}

size_t Mp3DecoderC::read(int16_t* out, size_t frame_count) {
  if (!handle_ || ended_) return 0;
  size_t filled = 0;
  const size_t frame_bytes = 2 * sizeof(int16_t);
  while (filled < frame_count) {
    size_t done = 0;
    const int rc = mpg123_read(handle_, out + 2 * filled, (frame_count - filled) * frame_bytes, &done);
    filled += done / frame_bytes;
    if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0)) continue;
    if (rc != MPG123_OK || done == 0) {
      ended_ = true;  // end of data, or damage the decoder cannot step over
      break;
    }
  }
  return filled;
}

bool Mp3DecoderC::seek(int64_t frame) {
  if (!handle_ || frame < 0) return false;
  const off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
  ended_ = false;
  return at >= 0;
}

}  // namespace soundlib
