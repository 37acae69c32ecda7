/*
 * Routes the player's sound calls through one process-wide table of function pointers. Binding
 * looks up twelve decorated names, gathers the addresses in a local array and copies them into the
 * table only when the set is complete. Each wrapper that uses the table tests just its own
 * pointer, so a partly filled table works for the entries it has. A missing entry gives a fixed
 * answer instead of a call through null. Byte-sized results of the library become bool by
 * comparison with zero.
 */
#include "core/player/sound_library.h"

#include <cstring>

namespace {

SoundLibraryTableC g_table;

// Error code answered while no library is bound: the output device could not
// be initialised.
constexpr int NO_LIBRARY_ERROR = 3;

// Object pointers from the module's symbol lookup become function pointers,
// the first address into the first pointer and so on; the copy keeps the
// conversion well defined.
template <class... Fn>
void assign_in_order(void* const* addresses, Fn&... pointers) {
  // A missing or extra pointer in the call stops the build here instead of shifting the later
  // addresses.
  static_assert(sizeof...(Fn) == SOUND_ENTRY_POINT_COUNT, "one address per entry point");
  static_assert(((sizeof(Fn) == sizeof(void*)) && ...), "entry points are address-sized");
  // The comma fold runs left to right, so addresses[0] goes to the first pointer and addresses[11]
  // to the twelfth.
  std::size_t i = 0;
  ((std::memcpy(&pointers, &addresses[i], sizeof pointers), ++i), ...);
}

}  // namespace

// The order must match the argument list in bind_sound_entry_points. Index 3, "_FSOUND_Init@12",
// lands in table.init; swapping two names would still compile but bind the wrong functions.
const char* const SOUND_ENTRY_POINT_NAMES[SOUND_ENTRY_POINT_COUNT] = {
    "_FSOUND_Stream_Close@4",   "_FSOUND_Stream_Open@16", "_FSOUND_GetError@0",    "_FSOUND_Init@12",
    "_FSOUND_Close@0",          "_FSOUND_SetOutput@4",    "_FSOUND_Stream_Play@8", "_FSOUND_Stream_SetTime@8",
    "_FSOUND_Stream_GetTime@4", "_FSOUND_Stream_Stop@4",  "_FSOUND_SetPan@8",      "_FSOUND_SetBufferSize@4",
};

bool SoundLibraryTableC::is_complete() const {
  return stream_close && stream_open && get_error && init && close && set_output && stream_play && stream_set_time &&
         stream_get_time && stream_stop && set_pan && set_buffer_size;
}

std::string sound_plain_entry_name(const char* decorated_name) {
  if (!decorated_name) return std::string();
  std::string name(decorated_name);
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  // "_FSOUND_Stream_Open@16" is "FSOUND_Stream_Open@16" by now, and cutting from the last '@'
  // leaves "FSOUND_Stream_Open".
  const std::size_t at = name.rfind('@');
  if (at != std::string::npos) name.erase(at);
  return name;
}

bool bind_sound_entry_points(const std::function<void*(const char* decorated_name)>& lookup) {
  if (!lookup) return false;
  void* found[SOUND_ENTRY_POINT_COUNT] = {};
  for (int i = 0; i < SOUND_ENTRY_POINT_COUNT; ++i) {
    found[i] = lookup(SOUND_ENTRY_POINT_NAMES[i]);
    // Leaves before g_table is touched, so a failed bind keeps the earlier table working.
    if (!found[i]) return false;
  }
  SoundLibraryTableC table;
  assign_in_order(found, table.stream_close, table.stream_open, table.get_error, table.init, table.close,
                  table.set_output, table.stream_play, table.stream_set_time, table.stream_get_time, table.stream_stop,
                  table.set_pan, table.set_buffer_size);
  g_table = table;
  return true;
}

void set_sound_library_table(const SoundLibraryTableC& table) {
  g_table = table;
}

// Refers to the live table, so later binds and resets show through it; copy it to restore it
// afterwards.
const SoundLibraryTableC& get_sound_library_table() {
  return g_table;
}

void reset_sound_library_table() {
  g_table = SoundLibraryTableC();
}

bool sound_set_output(int /*output_type*/) {
  return false;
}

bool sound_init(int mix_rate, int channels, unsigned flags) {
  return g_table.init ? g_table.init(mix_rate, channels, flags) != 0 : false;
}

int sound_get_error() {
  return g_table.get_error ? g_table.get_error() : NO_LIBRARY_ERROR;
}

SoundStreamHandle sound_stream_open(const void* name_or_data, unsigned mode, int length) {
  if (!g_table.stream_open) return nullptr;
  // The untyped pointer carries either a file name or a memory block, and mode tells the library
  // which; the offset is fixed at 0.
  return g_table.stream_open(static_cast<const char*>(name_or_data), mode, 0, length);
}

bool sound_stream_close(SoundStreamHandle stream) {
  return g_table.stream_close ? g_table.stream_close(stream) != 0 : false;
}

bool sound_stream_set_time(SoundStreamHandle stream, int milliseconds) {
  return g_table.stream_set_time ? g_table.stream_set_time(stream, milliseconds) != 0 : false;
}

int sound_stream_play(int channel, SoundStreamHandle stream) {
  // The failure answer is -1 because 0 can be a real channel number.
  return g_table.stream_play ? g_table.stream_play(channel, stream) : -1;
}

bool sound_set_pan(int channel, int pan) {
  return g_table.set_pan ? g_table.set_pan(channel, pan) != 0 : false;
}

bool sound_stream_stop(SoundStreamHandle stream) {
  return g_table.stream_stop ? g_table.stream_stop(stream) != 0 : false;
}

int sound_stream_get_time(SoundStreamHandle stream) {
  // With no library the answer is 0, the same as for a stream at its start.
  return g_table.stream_get_time ? g_table.stream_get_time(stream) : 0;
}

void sound_close() {
  if (g_table.close) g_table.close();
}
