/*
 * Holds raw single-value keys and turns them into an engine-side key controller for derived
 * classes to use in their parameter. The key type sets the record size, so it must be known before
 * the keys are loaded, saved or built. BuildKeyController also needs a current player context with
 * a time base. EvaluateBezierKeys later reads both lists side by side: times and values from the
 * built keys, tangents and hold flags from the raw ones, matched by index.
 */
#include "engine/animation/scalar_veld_controller.h"

#include <algorithm>

#include "core/document/time_base.h"
#include "core/params/anim_controller.h"
#include "core/params/param.h"
#include "core/params/spline_key.h"
#include "engine/animation/veld_key_stream.h"
#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"

ScalarVeldController::~ScalarVeldController() = default;

// The keys travel through LoadKeys and SaveKeys, so the host chunk and file hooks have nothing to
// add.
int ScalarVeldController::SaveHostData(ChunkWriterC&) {
  return 0;
}
int ScalarVeldController::LoadHostData(ChunkReaderC&) {
  return 0;
}
int ScalarVeldController::ResolveHostFiles(PlayerContext*) {
  return 0;
}
void ScalarVeldController::CollectHostFiles(std::vector<FileHandleC*>&) {}

int ScalarVeldController::GetMemorySize() const {
  return VeldController::GetMemorySize() + 12 + (m_keys ? static_cast<int>(m_keys->GetByteCount()) : 0);
}

void ScalarVeldController::UpdateTimeRange() {
  float lo = 0.0f;
  float hi = 0.0f;
  if (m_keys) m_keys->GetTimeRange(lo, hi);
  SetMinTime(lo);
  SetMaxTime(hi);
}

void ScalarVeldController::LoadKeys(Stream& stream) {
  // Without a known key type the record's length is unknown.
  const int key_size = KeySizeOf(GetKeyType());
  if (key_size == 0) {
    // The list held so far is not touched on this path.
    stream.Fail();
    return;
  }
  ReadVeldKeys(stream, static_cast<std::size_t>(key_size), m_keys);
}

void ScalarVeldController::SaveKeys(Stream& stream) const {
  WriteVeldKeys(stream, m_keys.get(), static_cast<std::size_t>(KeySizeOf(GetKeyType())));
}

int ScalarVeldController::GetKeysStreamSize() const {
  return GetVeldKeysStreamSize(m_keys.get(), static_cast<std::size_t>(KeySizeOf(GetKeyType())));
}

AnimControllerC* ScalarVeldController::BuildKeyController(int kind) const {
  const PlayerContext* context = current_player_context();
  if (!m_keys || context == nullptr || context->time_base == nullptr) return nullptr;
  // A list of another size than the key type's (the type changed after the keys were set) is not read.
  if (m_keys->GetKeySize() != static_cast<std::size_t>(KeySizeOf(GetKeyType()))) return nullptr;
  const TimeBaseC& time_base = *context->time_base;
  AnimControllerC* controller = AnimControllerC::create(kind);
  if (controller == nullptr) return nullptr;
  const int flags = GetHostKeyFlags();
  CopyOutOfRangeTypes(controller);
  if (CheckTimingSync(m_keys.get())) {
    for (int i = 0; i < m_keys->GetCount(); ++i) {
      // The time goes in as a count of 1/65536 parts with that rate beside it: a key at 1.5 is
      // passed as 98304.
      const double ticks = time_base.convert_to_ticks(static_cast<double>(m_keys->GetTime(i)) * 65536.0, 65536.0);
      KeyC* key = controller->add_key(ticks_from_double(ticks));
      SplineKeyC* spline = key != nullptr ? key->as_spline_key() : nullptr;
      // Such a key keeps its place and time in the controller but gets no value;
      // EvaluateBezierKeys returns false when it needs one.
      if (spline == nullptr) continue;
      spline->set_flags(flags);
      // Offset 8 starts the five shape floats in a TCB record but is the flags word in a Bezier
      // record, so the key type must be tested before this read.
      if (GetKeyType() == KEY_TCB) {
        spline->set_ease_to(m_keys->GetFloat(i, KEY_SHAPE));
        spline->set_ease_from(m_keys->GetFloat(i, KEY_SHAPE + 4));
        spline->set_tension(m_keys->GetFloat(i, KEY_SHAPE + 8));
        spline->set_continuity(m_keys->GetFloat(i, KEY_SHAPE + 12));
        spline->set_bias(m_keys->GetFloat(i, KEY_SHAPE + 16));
      }
      const float value = m_keys->GetFloat(i, KEY_VALUE);
      spline->set_values(&value);
    }
    // EvaluateBezierKeys stops its search at the first later key, which is right only when times
    // ascend.
    controller->sort_keys();
    controller->prepare();
  }
  return controller;
}

// Counts the keys of the registered parameter, not of the raw list, so the two counts can differ;
// 0 when no parameter or controller is found.
int ScalarVeldController::GetVeldKeyCount() const {
  const ParamC* parameter = FindHostParameter(GetId(), GetParamId());
  const AnimControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  return controller != nullptr ? controller->get_key_count() : 0;
}

int ScalarVeldController::ExportHostParameters(PlayerContext* context) {
  if (!GetHostLink() || !m_keys) return 0;
  return ExportBuiltParameter(context);
}

bool ScalarVeldController::EvaluateBezierKeys(const AnimControllerC* controller, int ticks, const VeldKeyList* keys,
                                              float* out) {
  if (controller == nullptr || keys == nullptr || out == nullptr) return false;
  const int count = keys->GetCount();
  if (count == 0 || controller->get_key_count() != count) return false;
  // The furthest float read below starts at 32, so a record needs at least 36 bytes.
  if (keys->GetKeySize() < KEY_OUT_VALUE + 4) return false;
  int earlier = -1;
  int later = -1;
  // Finds the neighbours of ticks. With keys at 0, 100 and 200, ticks 150 gives earlier 1 and
  // later 2; ticks 200 gives earlier 2 and no later key, as a key's own time counts as reached.
  for (int i = 0; i < count; ++i) {
    if (ticks < controller->get_key(i)->get_time()) {
      later = i;
      break;
    }
    earlier = i;
  }
  const auto value_of = [controller](int i, float* value) {
    const SplineKeyC* key = controller->get_key(i)->as_spline_key();
    if (key == nullptr || key->get_value_count() < 1) return false;
    *value = key->values()[0];
    return true;
  };
  float y0 = 0.0f;
  if (earlier < 0) return value_of(0, out);
  if (!value_of(earlier, &y0)) return false;
  // The test for a missing later key must stay first, since the last test would otherwise read
  // record -1. Only the low byte of each flags word counts.
  if (later < 0 || (keys->GetWord(earlier, KEY_FLAGS) & 0xFF & HOLD_AFTER) != 0 ||
      (keys->GetWord(later, KEY_FLAGS) & 0xFF & HOLD_BEFORE) != 0) {
    *out = y0;
    return true;
  }
  float y1 = 0.0f;
  if (!value_of(later, &y1)) return false;
  const int t0 = controller->get_key(earlier)->get_time();
  const int t1 = controller->get_key(later)->get_time();
  // The search leaves t0 <= ticks < t1, so the divisor is at least 1. The 64-bit differences
  // cannot overflow even for times at opposite ends of the int range.
  const float frac = static_cast<float>(static_cast<double>(ticks - static_cast<int64_t>(t0)) /
                                        static_cast<double>(static_cast<int64_t>(t1) - t0));
  *out = EvaluateBezierSegment(frac, y0, y1, keys->GetFloat(earlier, KEY_OUT_TIME), keys->GetFloat(later, KEY_IN_TIME),
                               keys->GetFloat(earlier, KEY_OUT_VALUE), keys->GetFloat(later, KEY_IN_VALUE));
  return true;
}
