#pragma once

// A scripted sound library for tests: installs itself into the process-wide
// sound table while it lives and records every call that reaches it.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/player/sound_library.h"
#include "tests/support/call_log.h"

class FakeSoundLibraryC {
 public:
  struct OpenCallC {
    const void* name_or_data;
    std::string name;  // the text when length is 0 (a file name), else empty
    unsigned mode;
    int offset;
    int length;
  };

  FakeSoundLibraryC();   // installs the table (only one fake at a time)
  ~FakeSoundLibraryC();  // back to the empty table
  FakeSoundLibraryC(const FakeSoundLibraryC&) = delete;
  FakeSoundLibraryC& operator=(const FakeSoundLibraryC&) = delete;

  // Script.
  bool init_result = true;
  int error_code = 0;
  // Decides whether an open gives a stream; null accepts every open.
  std::function<bool(const OpenCallC&)> accept_open;
  // Positions answered by successive get-time calls; once used up the
  // position is time_ms.
  std::deque<int> times;
  int time_ms = 0;

  // Record.
  std::vector<std::string> calls;  // entry-point names in call order
  // When set, every call but the position reads also goes here as
  // "sound <name>", between the lines of the other fakes.
  CallLogPtr log;
  std::vector<OpenCallC> opens;
  int init_rate = 0, init_channels = 0;
  unsigned init_flags = 0;
  int play_channel = 0;
  int pan_channel = 0, pan_value = 0;
  int set_time_value = -1;
  int get_time_calls = 0;
  int open_streams = 0;  // opened minus closed

  SoundStreamHandle stream_handle() { return reinterpret_cast<SoundStreamHandle>(&m_stream_token); }
  // The channel a play answers; a negative one is a play that failed.
  int play_result = 7;
  int channel() const { return play_result; }
  int count(const std::string& call) const;

 private:
  char m_stream_token = 0;
};
