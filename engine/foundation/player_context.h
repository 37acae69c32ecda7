#pragma once

class ClassIdC;
class DeviceDriverC;
class DeviceListC;
class FileHandleC;
class FileListC;
class OxaParamRegistryC;
class SuperClassIdC;
class TimeBaseC;

// The record the scene player pushes around every engine pass (prepare,
// load, render, save); engine code reads the one on top of PlayerContextStack.
// Records live in the frame of the pass that pushes them.
class PlayerContext {
 public:
  enum Kind { CONTEXT_PREPARE = 1, CONTEXT_LOAD = 2, CONTEXT_RENDER = 3, CONTEXT_SAVE = 4 };

  // Matrix numbers: form x 5 + quantity.
  enum Quantity { WORLD = 0, VIEW = 1, PROJECTION = 2, WORLD_VIEW = 3, WORLD_VIEW_PROJECTION = 4 };
  enum Form { FORM_PLAIN = 0, FORM_TRANSPOSE = 1, FORM_INVERSE = 2, FORM_INVERSE_TRANSPOSE = 3 };
  static constexpr int MATRIX_COUNT = 20;
  static int MatrixNumber(int form, int quantity) { return form * 5 + quantity; }

  // Clears the timing-message flag; pointers null, kind 0, seconds 0, ticks 0.
  PlayerContext();
  explicit PlayerContext(int context_kind);

  // Stores ticks; with a time base also seconds = ticks converted at 1/1024 s.
  void set_ticks(int tick_time);
  // 0 without a time base, else the truncated tick count of the seconds.
  int seconds_to_ticks(float seconds_value) const;
  // Sets the plain form of one quantity and derives its T, I and IT forms.
  void set_matrix(int quantity, const float plain_row_major[16]);

  int kind;
  float seconds;
  int ticks;
  FileListC* file_list;
  DeviceDriverC* device;
  TimeBaseC* time_base;
  DeviceListC* device_list;
  OxaParamRegistryC* param_registry;
  float matrices[MATRIX_COUNT][16];
  float eye_position[4];
};

// The timing-message flag: cleared by every record construction, set by the
// first timing warning of a pass.
bool is_timing_message_shown();
void set_timing_message_shown(bool shown);

// The host file of that name (cut before its second '.') matching the filters,
// or null; null at once when the record has no file list.
FileHandleC* FindHostFileHandle(const PlayerContext* context, const char* name, const SuperClassIdC& superclass_filter,
                                const ClassIdC& class_filter);
