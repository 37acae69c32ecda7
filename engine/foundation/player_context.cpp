/*
 * Keeps a pass record's time and matrices consistent and finds host files through the record's
 * file list. The pointers start null and are filled in from outside, so the methods check the ones
 * they depend on. The timing-message flag sits in the engine state, not in the record, and is
 * therefore shared by all records.
 */
#include "engine/foundation/player_context.h"

#include <cmath>
#include <cstring>

#include <string>

#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/importable.h"
#include "core/document/time_base.h"
#include "core/registry/class_id.h"
#include "engine/foundation/engine_state.h"
#include "engine/foundation/matrix4.h"
#include "platform/debug_output.h"

bool is_timing_message_shown() {
  return GetEngineState().timing_message_shown;
}

void set_timing_message_shown(bool shown) {
  GetEngineState().timing_message_shown = shown;
}

PlayerContext::PlayerContext() : PlayerContext(0) {}

PlayerContext::PlayerContext(int context_kind)
    : kind(context_kind),
      seconds(0.0f),
      ticks(0),
      file_list(nullptr),
      device(nullptr),
      time_base(nullptr),
      device_list(nullptr),
      param_registry(nullptr),
      matrices{},
      eye_position{0.0f, 0.0f, 0.0f, 1.0f} {
  // Constructing a nested record also clears the flag for the pass around it.
  GetEngineState().timing_message_shown = false;
}

void PlayerContext::set_ticks(int tick_time) {
  ticks = tick_time;
  // Without a time base only ticks changes, and seconds keeps its earlier value.
  if (time_base != nullptr) {
    seconds =
        static_cast<float>(time_base->convert_from_ticks(static_cast<double>(tick_time), 1024.0) * (1.0 / 1024.0));
  }
}

int PlayerContext::seconds_to_ticks(float seconds_value) const {
  if (time_base == nullptr) return 0;
  return ticks_from_double(time_base->convert_to_ticks(static_cast<double>(seconds_value) * 1024.0, 1024.0));
}

void PlayerContext::set_matrix(int quantity, const float plain_row_major[16]) {
  // Quantities 0 to 4 are valid; others would land in another form's slots or outside the array.
  if (quantity < 0 || quantity >= 5) return;
  Matrix4 plain;
  std::memcpy(plain.m, plain_row_major, sizeof plain.m);
  const Matrix4 inverse = Matrix4::InverseUnchecked(plain);
  // The order must match enum Form, since the array index serves as the form number: the inverse
  // of VIEW goes to 2 * 5 + 1 = 11.
  const Matrix4 forms[4] = {plain, Matrix4::Transpose(plain), inverse, Matrix4::Transpose(inverse)};
  for (int form = 0; form < 4; ++form) {
    std::memcpy(matrices[MatrixNumber(form, quantity)], forms[form].m, sizeof forms[form].m);
  }
}

FileHandleC* FindHostFileHandle(const PlayerContext* context, const char* name, const SuperClassIdC& superclass_filter,
                                const ClassIdC& class_filter) {
  if (context == nullptr || context->file_list == nullptr || name == nullptr) return nullptr;
  // Works on a copy so that the caller's name stays intact: "a.b.c" is looked up as "a.b", while
  // "a.b" and "a" stay whole.
  std::string shortened(name);
  const std::size_t first_dot = shortened.find('.');
  if (first_dot != std::string::npos) {
    const std::size_t second_dot = shortened.find('.', first_dot + 1);
    if (second_dot != std::string::npos) shortened.erase(second_dot);
  }
  FileHandleC* handle = context->file_list->find_file(shortened.c_str());
  ImportableC* importable = handle != nullptr ? handle->get_importable() : nullptr;
  if (handle != nullptr) {
    // A null filter accepts any file, even one without an importable; a set filter needs an
    // importable with exactly that ID.
    const bool super_matches = superclass_filter.get_value() == NULL_SUPERCLASS ||
                               (importable != nullptr && importable->get_super_class_id() == superclass_filter);
    const bool class_matches =
        class_filter == NULL_CLASSID || (importable != nullptr && importable->get_class_id() == class_filter);
    if (!super_matches || !class_matches) handle = nullptr;
  }
  if (handle == nullptr) {
    platform::debug_outputf("No file handle for '%s'!\n", shortened.c_str());
    return nullptr;
  }
  // The lookup has a side effect: an accepted file whose importable has an editor gets it opened
  // before the handle is returned.
  if (importable != nullptr && importable->has_editor()) {
    importable->open_editor(context->device_list, context->time_base, context->file_list);
  }
  return handle;
}
