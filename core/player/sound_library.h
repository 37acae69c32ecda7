#pragma once

// The player's only way to the sound library. The library is a module bound
// at run time: the shell fills the process-wide table of twelve entry points
// (bind_sound_entry_points) and the player calls the wrappers below. Until a
// table is bound every wrapper answers as a library that is not there: init
// fails, no stream opens, the position is 0.

#include <cstddef>
#include <functional>
#include <string>

// Opaque stream of the library; null means no stream.
extern "C" {
typedef struct FsoundStream FsoundStream;
}
using SoundStreamHandle = FsoundStream*;

// Signatures of the entry points as the sound module exports them (C linkage;
// a boolean answer is a signed char, non-zero for success).
extern "C" {
using SoundStreamCloseFn = signed char (*)(SoundStreamHandle stream);
using SoundStreamOpenFn = SoundStreamHandle (*)(const char* name_or_data, unsigned mode, int offset, int length);
using SoundGetErrorFn = int (*)();
using SoundInitFn = signed char (*)(int mix_rate, int max_software_channels, unsigned flags);
using SoundCloseFn = void (*)();
using SoundSetOutputFn = signed char (*)(int output_type);
using SoundStreamPlayFn = int (*)(int channel, SoundStreamHandle stream);
using SoundStreamSetTimeFn = signed char (*)(SoundStreamHandle stream, int milliseconds);
using SoundStreamGetTimeFn = int (*)(SoundStreamHandle stream);
using SoundStreamStopFn = signed char (*)(SoundStreamHandle stream);
using SoundSetPanFn = signed char (*)(int channel, int pan);
using SoundSetBufferSizeFn = signed char (*)(int milliseconds);
}

// The twelve entry points, in binding order.
struct SoundLibraryTableC {
  SoundStreamCloseFn stream_close = nullptr;
  SoundStreamOpenFn stream_open = nullptr;
  SoundGetErrorFn get_error = nullptr;
  SoundInitFn init = nullptr;
  SoundCloseFn close = nullptr;
  SoundSetOutputFn set_output = nullptr;
  SoundStreamPlayFn stream_play = nullptr;
  SoundStreamSetTimeFn stream_set_time = nullptr;
  SoundStreamGetTimeFn stream_get_time = nullptr;
  SoundStreamStopFn stream_stop = nullptr;
  SoundSetPanFn set_pan = nullptr;
  SoundSetBufferSizeFn set_buffer_size = nullptr;

  // True when all twelve addresses are present.
  bool is_complete() const;
};

constexpr int SOUND_ENTRY_POINT_COUNT = 12;

// Decorated names of the entry points in binding order ("_Name@bytes"); an
// ELF module exports them as the plain "Name" (sound_plain_entry_name).
extern const char* const SOUND_ENTRY_POINT_NAMES[SOUND_ENTRY_POINT_COUNT];

// "_FSOUND_Init@12" -> "FSOUND_Init": the leading underscore and the "@bytes"
// suffix dropped. Names without them come back unchanged.
std::string sound_plain_entry_name(const char* decorated_name);

// Looks up each of the twelve decorated names in binding order through the
// lookup and, when every one resolves, installs the table and answers true.
// When any is missing the table in use is left unchanged and the answer is
// false.
bool bind_sound_entry_points(const std::function<void*(const char* decorated_name)>& lookup);

// Installs a table as it is (tests install a fake; an incomplete table makes
// the missing wrappers answer as an absent library).
void set_sound_library_table(const SoundLibraryTableC& table);
const SoundLibraryTableC& get_sound_library_table();
// Back to the empty table.
void reset_sound_library_table();

// Wrappers; each calls its entry point with its arguments in the same order
// and answers its result.
bool sound_set_output(int output_type);  // reaches nothing; always false
bool sound_init(int mix_rate, int channels, unsigned flags);
int sound_get_error();
// Calls the library with (name_or_data, mode, 0, length).
SoundStreamHandle sound_stream_open(const void* name_or_data, unsigned mode, int length);
bool sound_stream_close(SoundStreamHandle stream);
bool sound_stream_set_time(SoundStreamHandle stream, int milliseconds);
int sound_stream_play(int channel, SoundStreamHandle stream);
bool sound_set_pan(int channel, int pan);
bool sound_stream_stop(SoundStreamHandle stream);
int sound_stream_get_time(SoundStreamHandle stream);
void sound_close();
