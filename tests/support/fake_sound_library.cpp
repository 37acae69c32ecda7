/*
 * Plain C functions stand in for the sound library and forward to the living fake through one
 * file-wide pointer. The constructor sets that pointer before it installs the table, and the
 * destructor empties the table before it clears the pointer, so the installed functions find a
 * fake to write to. Most entry points first record their name, then store their arguments and
 * answer from the script fields.
 */
#include "tests/support/fake_sound_library.h"

#include <algorithm>

namespace {

// The entry points take no context argument, so this is their only way to the fake. They use it
// unchecked and need a living fake.
FakeSoundLibraryC* g_fake = nullptr;

// The list gets the bare name and the shared log the prefixed one: "Close" in calls, "sound Close"
// in the log.
void record(const char* call) {
  g_fake->calls.push_back(call);
  if (g_fake->log) g_fake->log->add(std::string("sound ") + call);
}

extern "C" {

signed char fake_stream_close(SoundStreamHandle) {
  record("Stream_Close");
  --g_fake->open_streams;
  return 1;
}

SoundStreamHandle fake_stream_open(const char* name_or_data, unsigned mode, int offset, int length) {
  record("Stream_Open");
  FakeSoundLibraryC::OpenCallC call{name_or_data, std::string(), mode, offset, length};
  // A length of 0 means the pointer is a file name, which is copied. With another length it is
  // data, and only the pointer is kept, so it is valid no longer than the caller's buffer.
  if (length == 0 && name_or_data) call.name = name_or_data;
  g_fake->opens.push_back(call);
  // The open is already in opens at this point, so a refused one is listed there but does not
  // raise open_streams.
  if (g_fake->accept_open && !g_fake->accept_open(call)) return nullptr;
  ++g_fake->open_streams;
  return g_fake->stream_handle();
}

int fake_get_error() {
  record("GetError");
  return g_fake->error_code;
}

signed char fake_init(int rate, int channels, unsigned flags) {
  record("Init");
  g_fake->init_rate = rate;
  g_fake->init_channels = channels;
  g_fake->init_flags = flags;
  return g_fake->init_result ? 1 : 0;
}

void fake_close() {
  record("Close");
}

signed char fake_set_output(int) {
  record("SetOutput");
  return 1;
}

int fake_stream_play(int channel, SoundStreamHandle) {
  record("Stream_Play");
  g_fake->play_channel = channel;
  return g_fake->channel();
}

signed char fake_stream_set_time(SoundStreamHandle, int ms) {
  record("Stream_SetTime");
  g_fake->set_time_value = ms;
  return 1;
}

// Not recorded by name, only counted, so repeated polling does not fill the log. With times {10,
// 20} and time_ms 5 the answers are 10, 20, 5, 5.
int fake_stream_get_time(SoundStreamHandle) {
  ++g_fake->get_time_calls;
  if (!g_fake->times.empty()) {
    const int t = g_fake->times.front();
    g_fake->times.pop_front();
    return t;
  }
  return g_fake->time_ms;
}

signed char fake_stream_stop(SoundStreamHandle) {
  record("Stream_Stop");
  return 1;
}

signed char fake_set_pan(int channel, int pan) {
  record("SetPan");
  g_fake->pan_channel = channel;
  g_fake->pan_value = pan;
  return 1;
}

signed char fake_set_buffer_size(int) {
  record("SetBufferSize");
  return 1;
}

}  // extern "C"

}  // namespace

FakeSoundLibraryC::FakeSoundLibraryC() {
  g_fake = this;
  SoundLibraryTableC table;
  table.stream_close = fake_stream_close;
  table.stream_open = fake_stream_open;
  table.get_error = fake_get_error;
  table.init = fake_init;
  table.close = fake_close;
  table.set_output = fake_set_output;
  table.stream_play = fake_stream_play;
  table.stream_set_time = fake_stream_set_time;
  table.stream_get_time = fake_stream_get_time;
  table.stream_stop = fake_stream_stop;
  table.set_pan = fake_set_pan;
  table.set_buffer_size = fake_set_buffer_size;
  set_sound_library_table(table);
}

FakeSoundLibraryC::~FakeSoundLibraryC() {
  reset_sound_library_table();
  if (g_fake == this) g_fake = nullptr;
}

// Matches whole names without the "sound " prefix, such as "Stream_Open".
int FakeSoundLibraryC::count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}
