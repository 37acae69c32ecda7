// The sound module's entry points as the shell binds them. Plain C names, exported
// from "fmod.dll"; the module owns every stream it hands out.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FsoundStream FsoundStream;

#if defined(SF_SOUND_MODULE_BUILD)
#define SF_SOUND_EXPORT __attribute__((visibility("default")))
#else
#define SF_SOUND_EXPORT
#endif

// Mode bits understood by FSOUND_Stream_Open.
enum {
  SF_SOUND_MODE_LOAD_MEMORY = 0x8000  // the name argument is a data pointer, length its size
};

// Error codes answered by FSOUND_GetError.
enum {
  SF_SOUND_ERR_NONE = 0,
  SF_SOUND_ERR_BUSY = 1,           // command not allowed after init
  SF_SOUND_ERR_UNINITIALIZED = 2,  // init was not called
  SF_SOUND_ERR_INIT = 3,           // output device failed to open
  SF_SOUND_ERR_PLAY = 5,
  SF_SOUND_ERR_FILE_NOTFOUND = 9,
  SF_SOUND_ERR_FILE_FORMAT = 10,
  SF_SOUND_ERR_FILE_BAD = 11,
  SF_SOUND_ERR_MEMORY = 12,
  SF_SOUND_ERR_INVALID_PARAM = 14,
  SF_SOUND_ERR_CHANNEL_ALLOC = 17
};

SF_SOUND_EXPORT signed char FSOUND_Init(int mix_rate, int max_channels, unsigned int flags);
SF_SOUND_EXPORT void FSOUND_Close(void);
SF_SOUND_EXPORT signed char FSOUND_SetOutput(int output_type);
SF_SOUND_EXPORT signed char FSOUND_SetBufferSize(int milliseconds);
SF_SOUND_EXPORT int FSOUND_GetError(void);
SF_SOUND_EXPORT signed char FSOUND_SetPan(int channel, int pan);
SF_SOUND_EXPORT FsoundStream* FSOUND_Stream_Open(const char* name_or_data, unsigned int mode, int offset, int length);
SF_SOUND_EXPORT signed char FSOUND_Stream_Close(FsoundStream* stream);
SF_SOUND_EXPORT int FSOUND_Stream_Play(int channel, FsoundStream* stream);
SF_SOUND_EXPORT signed char FSOUND_Stream_Stop(FsoundStream* stream);
SF_SOUND_EXPORT signed char FSOUND_Stream_SetTime(FsoundStream* stream, int milliseconds);
SF_SOUND_EXPORT int FSOUND_Stream_GetTime(FsoundStream* stream);

#ifdef __cplusplus
}
#endif
