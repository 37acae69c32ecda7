// The sound module: MP3 streams decoded with the decoder below and mixed into one
// SDL audio device. The play position of a stream counts the frames the device has
// taken from it, so it runs with the audible output (or, on the dummy driver used
// when there is no sound card, in real time).
#define SF_SOUND_MODULE_BUILD 1
#include "soundlib/fsound.h"

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "soundlib/decoder.h"

struct FsoundStream {
  soundlib::Mp3DecoderC decoder;
  int64_t played_frames = 0;  // frames handed to the device since the last set-time
  // The last block handed to the device and when: the position runs through it in
  // real time instead of jumping a whole block at each hand-over.
  int64_t block_frames = 0;
  std::chrono::steady_clock::time_point block_start{};
  int channel = -1;       // -1 while not playing
  bool finished = false;  // the decoder has no more data; silence follows
};

namespace {

constexpr int kMaxChannels = 1024;
constexpr int kDeviceFrames = 1024;
constexpr long kMaxFileBytes = 256L * 1024 * 1024;

struct ChannelState {
  FsoundStream* stream = nullptr;
  int pan = -1;  // -1: keep the stereo image; 0 left .. 255 right
};

struct ModuleState {
  // A process may end with the device still playing: its thread is stopped before
  // the state it reads goes away.
  ~ModuleState() {
    if (device != 0) SDL_CloseAudioDevice(device);
  }

  std::recursive_mutex mutex;
  bool initialised = false;
  SDL_AudioDeviceID device = 0;
  int rate = 44100;
  int error = SF_SOUND_ERR_NONE;
  std::vector<ChannelState> channels;
  std::set<FsoundStream*> streams;  // every stream handed out and not yet closed
  std::vector<int16_t> scratch;
};

ModuleState& state() {
  static ModuleState s;
  return s;
}

template <class T>
T fail(ModuleState& s, int code, T result) {
  s.error = code;
  return result;
}

int16_t clamp16(int v) {
  return static_cast<int16_t>(std::min(32767, std::max(-32768, v)));
}

void mix_channel(ModuleState& s, ChannelState& ch, int16_t* out, size_t frames) {
  FsoundStream* st = ch.stream;
  if (s.scratch.size() < frames * 2) s.scratch.resize(frames * 2);
  size_t got = 0;
  if (!st->finished) {
    got = st->decoder.read(s.scratch.data(), frames);
    if (got < frames) st->finished = true;
  }
  std::fill(s.scratch.begin() + static_cast<std::ptrdiff_t>(got * 2),
            s.scratch.begin() + static_cast<std::ptrdiff_t>(frames * 2), int16_t{0});
  // The clock goes on through the silence after the end, so a show timed to the
  // music never waits on a position that stops short of its end.
  st->played_frames += static_cast<int64_t>(frames);
  st->block_frames = static_cast<int64_t>(frames);
  st->block_start = std::chrono::steady_clock::now();
  const int left_gain = ch.pan < 0 ? 256 : std::min(256, 2 * (255 - ch.pan) + 1);
  const int right_gain = ch.pan < 0 ? 256 : std::min(256, 2 * ch.pan + 1);
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = clamp16(out[2 * i] + s.scratch[2 * i] * left_gain / 256);
    out[2 * i + 1] = clamp16(out[2 * i + 1] + s.scratch[2 * i + 1] * right_gain / 256);
  }
}

void SDLCALL audio_callback(void*, Uint8* bytes, int len) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  auto* out = reinterpret_cast<int16_t*>(bytes);
  const size_t frames = static_cast<size_t>(len) / (2 * sizeof(int16_t));
  std::fill(out, out + frames * 2, int16_t{0});
  for (ChannelState& ch : s.channels)
    if (ch.stream) mix_channel(s, ch, out, frames);
}

bool open_device(ModuleState& s, int rate) {
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = audio_callback;
  SDL_AudioSpec have{};
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return s.device != 0;
}

bool start_audio(ModuleState& s, int rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (open_device(s, rate)) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // No usable sound card: the dummy driver keeps the clock running in real time.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (ok && open_device(s, rate)) return true;
  if (ok) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

bool known(ModuleState& s, FsoundStream* stream) {
  return stream && s.streams.count(stream) != 0;
}

void detach(ModuleState& s, FsoundStream* stream) {
  for (ChannelState& ch : s.channels)
    if (ch.stream == stream) ch.stream = nullptr;
  stream->channel = -1;
  stream->block_frames = 0;
}

// Frames of the stream heard so far: those before the block the device plays now,
// plus the part of that block its playing time has reached.
int64_t position_frames(const FsoundStream& stream, int rate) {
  if (stream.block_frames <= 0) return stream.played_frames;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - stream.block_start)
          .count();
  const int64_t into_block = std::min<int64_t>(stream.block_frames, std::max<int64_t>(0, elapsed) * rate / 1000000);
  return stream.played_frames - stream.block_frames + into_block;
}

bool read_file(const char* name, std::vector<unsigned char>& out, int& error) {
  FILE* f = std::fopen(name, "rb");
  if (!f) {
    error = SF_SOUND_ERR_FILE_NOTFOUND;
    return false;
  }
  struct stat st {};
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFileBytes;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  if (!ok) error = SF_SOUND_ERR_FILE_BAD;
  return ok;
}

}  // namespace

extern "C" {

signed char FSOUND_Init(int mix_rate, int max_channels, unsigned int) {
  ModuleState& s = state();
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.initialised) return fail<signed char>(s, SF_SOUND_ERR_BUSY, 0);
    if (mix_rate < 4000 || mix_rate > 192000 || max_channels < 0 || max_channels > kMaxChannels)
      return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
    if (!start_audio(s, mix_rate)) return fail<signed char>(s, SF_SOUND_ERR_INIT, 0);
    s.rate = mix_rate;
    s.channels.assign(static_cast<size_t>(std::max(1, max_channels)), ChannelState{});
    s.initialised = true;
    s.error = SF_SOUND_ERR_NONE;
    device = s.device;
  }
  // The device's own lock is taken outside ours: its thread holds it while it asks
  // for audio and then takes ours.
  SDL_PauseAudioDevice(device, 0);
  return 1;
}

void FSOUND_Close(void) {
  ModuleState& s = state();
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.initialised) return;
    device = s.device;
    s.device = 0;
    s.initialised = false;
  }
  SDL_CloseAudioDevice(device);  // waits for the callback; taken outside the lock
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (FsoundStream* st : s.streams) delete st;
  s.streams.clear();
  s.channels.clear();
}

signed char FSOUND_SetOutput(int output_type) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.initialised) return fail<signed char>(s, SF_SOUND_ERR_BUSY, 0);
  if (output_type < -1) return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  return 1;
}

signed char FSOUND_SetBufferSize(int milliseconds) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.initialised) return fail<signed char>(s, SF_SOUND_ERR_BUSY, 0);
  if (milliseconds < 1 || milliseconds > 2000) return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  return 1;
}

int FSOUND_GetError(void) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.error;
}

signed char FSOUND_SetPan(int channel, int pan) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.initialised) return fail<signed char>(s, SF_SOUND_ERR_UNINITIALIZED, 0);
  if (channel < 0 || static_cast<size_t>(channel) >= s.channels.size() || pan < -1 || pan > 255)
    return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  s.channels[static_cast<size_t>(channel)].pan = pan;
  return 1;
}

FsoundStream* FSOUND_Stream_Open(const char* name_or_data, unsigned int mode, int offset, int length) {
  std::vector<unsigned char> bytes;
  int error = SF_SOUND_ERR_NONE;
  {
    ModuleState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.initialised) return fail<FsoundStream*>(s, SF_SOUND_ERR_UNINITIALIZED, nullptr);
    if (!name_or_data || offset < 0) return fail<FsoundStream*>(s, SF_SOUND_ERR_INVALID_PARAM, nullptr);
  }
  if (mode & SF_SOUND_MODE_LOAD_MEMORY) {
    if (length <= 0)
      error = SF_SOUND_ERR_INVALID_PARAM;
    else
      bytes.assign(name_or_data, name_or_data + length);
  } else if (!read_file(name_or_data, bytes, error)) {
    // error set by the reader
  } else if (offset > 0) {
    if (static_cast<size_t>(offset) >= bytes.size())
      error = SF_SOUND_ERR_FILE_BAD;
    else
      bytes.erase(bytes.begin(), bytes.begin() + offset);
  }
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (error != SF_SOUND_ERR_NONE) return fail<FsoundStream*>(s, error, nullptr);
  auto stream = std::make_unique<FsoundStream>();
  if (!stream->decoder.open(std::move(bytes), s.rate)) return fail<FsoundStream*>(s, SF_SOUND_ERR_FILE_FORMAT, nullptr);
  FsoundStream* raw = stream.release();
  s.streams.insert(raw);
  return raw;
}

signed char FSOUND_Stream_Close(FsoundStream* stream) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!known(s, stream)) return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  detach(s, stream);
  s.streams.erase(stream);
  delete stream;
  return 1;
}

int FSOUND_Stream_Play(int channel, FsoundStream* stream) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.initialised) return fail<int>(s, SF_SOUND_ERR_UNINITIALIZED, -1);
  if (!known(s, stream) || channel < -1 || channel >= static_cast<int>(s.channels.size()))
    return fail<int>(s, SF_SOUND_ERR_INVALID_PARAM, -1);
  detach(s, stream);
  if (channel == -1) {
    for (size_t i = 0; i < s.channels.size(); ++i) {
      if (!s.channels[i].stream) {
        channel = static_cast<int>(i);
        break;
      }
    }
    if (channel == -1) return fail<int>(s, SF_SOUND_ERR_CHANNEL_ALLOC, -1);
  }
  ChannelState& ch = s.channels[static_cast<size_t>(channel)];
  if (ch.stream) ch.stream->channel = -1;
  ch.stream = stream;
  ch.pan = -1;
  stream->channel = channel;
  return channel;
}

signed char FSOUND_Stream_Stop(FsoundStream* stream) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!known(s, stream)) return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  detach(s, stream);
  return 1;
}

signed char FSOUND_Stream_SetTime(FsoundStream* stream, int milliseconds) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!known(s, stream) || milliseconds < 0) return fail<signed char>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  const int64_t frame = static_cast<int64_t>(milliseconds) * s.rate / 1000;
  if (!stream->decoder.seek(frame)) return fail<signed char>(s, SF_SOUND_ERR_FILE_BAD, 0);
  stream->played_frames = frame;
  stream->block_frames = 0;
  stream->finished = false;
  return 1;
}

int FSOUND_Stream_GetTime(FsoundStream* stream) {
  ModuleState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!known(s, stream)) return fail<int>(s, SF_SOUND_ERR_INVALID_PARAM, 0);
  const int64_t ms = position_frames(*stream, s.rate) * 1000 / s.rate;
  return static_cast<int>(std::min<int64_t>(ms, 0x7fffffff));
}

}  // extern "C"
