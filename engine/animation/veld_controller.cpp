/*
 * Turns a controller's keys into a demo parameter and supplies the time and curve arithmetic that
 * subclasses need to read it back. ExportBuiltParameter asks the subclass for the parameter, finds
 * the track name by climbing from the animated object, and binds the result in the registry, where
 * FindHostParameter looks it up again by object and parameter ID. Seconds become ticks through the
 * time base of the current PlayerContext, so without one the conversions give 0 and look-ups give
 * null. Loading takes two passes: Load sizes the child list, and Link must follow to fill it.
 */
#include "engine/animation/veld_controller.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "core/document/time_base.h"
#include "core/params/anim_controller.h"
#include "core/params/param.h"
#include "engine/animation/veld_key_list.h"
#include "engine/foundation/controller_lookup.h"
#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "platform/message_box.h"

const TypeRecord VeldController::TYPE("QsgVeldController", &Controller::TYPE);

const char* const VeldController::WARNING_TEXT =
    "Animation track: %s: %s has invalid veldrane timing synchronization.\nYou must export the scene from MAX with "
    "the same settings as you have in demo properties in veldrane.";
const char* const VeldController::WARNING_TEXT_UNKNOWN =
    "Unknown animation track has invalid veldrane timing synchronization.\nYou must export the scene from MAX with "
    "the same settings as you have in demo properties in veldrane.";
const char* const VeldController::WARNING_CAPTION = "Error";

namespace {

const TimeBaseC* CurrentTimeBase() {
  // Null covers both a missing context and a context without a time base, so callers need only one
  // test.
  const PlayerContext* context = current_player_context();
  return context != nullptr ? context->time_base : nullptr;
}

// Ticks of a time in seconds at 1/1024 s units; the product is single precision.
int TicksOf(const TimeBaseC& time_base, float seconds) {
  const float units = seconds * 1024.0f;
  return ticks_from_double(time_base.convert_to_ticks(static_cast<double>(units), 1024.0));
}

// Longest walk through composite controllers before a track counts as unnamed.
constexpr int kMaxTrackDepth = 4096;

}  // namespace

VeldController::VeldController() = default;

VeldController::~VeldController() = default;

int VeldController::RegisterStreamFactory() {
  // No creation function is given: the class is abstract, so a stream record cannot become a plain
  // VeldController.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

// Each size includes the leading float time, which leaves 4 bytes for the rest of a step or linear
// key.
int VeldController::KeySizeOf(int key_type) {
  switch (key_type) {
    case KEY_STEP:
    case KEY_LINEAR:
      return 8;
    case KEY_TCB:
      return 28;
    case KEY_BEZIER:
      return 36;
    default:
      return 0;
  }
}

void VeldController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  stream.Read(m_key_type);
  stream.Read(m_out_of_range[0]);
  stream.Read(m_out_of_range[1]);
  stream.Read(m_exposed);
  stream.Read(m_param_id);
  int32_t child_count = 0;
  stream.ReadCount(child_count, 4);
  // The slots stay null until Link runs; their number tells it how many links to resolve.
  m_children.assign(static_cast<std::size_t>(child_count), nullptr);
  for (int32_t i = 0; i < child_count; ++i) stream.ReadLink(link);
}

void VeldController::Link(Stream& stream, StreamLink& link) {
  Controller::Link(stream, link);
  // Links are resolved in the order Load read them, after the base class has taken its own.
  // Changing either order would attach the wrong objects.
  for (WeakLink<Controller>& child : m_children) child = stream.ResolveLink<Controller>(link);
}

bool VeldController::Register(Stream& stream) {
  if (!Controller::Register(stream)) return false;
  for (Controller* child : m_children) {
    if (child != nullptr) child->Register(stream);
  }
  return true;
}

void VeldController::Save(Stream& stream) const {
  Controller::Save(stream);
  stream.Write(m_key_type);
  stream.Write(m_out_of_range[0]);
  stream.Write(m_out_of_range[1]);
  stream.Write(m_exposed);
  stream.Write(m_param_id);
  stream.Write(static_cast<int32_t>(m_children.size()));
  // Null slots are written too, so the number of links matches the count before them.
  for (const Controller* child : m_children) stream.WriteLink(child);
}

StringTree* VeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("type =", m_key_type));
  tree->AddString(FormatInt("ORT before =", m_out_of_range[0]));
  tree->AddString(FormatInt("ORT after =", m_out_of_range[1]));
  tree->AddString(FormatBool("exposed =", m_exposed != 0));
  tree->AddString(FormatUInt("param ID =", static_cast<unsigned>(m_param_id)));
  tree->AddChild(Controller::BuildStringTree(true));
  for (const Controller* child : m_children) {
    if (child != nullptr) tree->AddChild(child->BuildStringTree(false));
  }
  return tree;
}

int VeldController::GetMemorySize() const {
  return Controller::GetMemorySize() + 24 + static_cast<int>(m_children.size() * sizeof(Controller*));
}

int VeldController::GetStreamSize() const {
  // Must agree with Save: key type 4, out-of-range types 8, exposed 1, parameter ID 4 and child
  // count 4 make 21 bytes. Three children bring this class's share to 21 + 3 * 4 = 33.
  return Controller::GetStreamSize() + STREAM_SIZE + 4 * static_cast<int>(m_children.size());
}

void VeldController::SetParamId(int param_id) {
  m_param_id = param_id;
  ControllerLookup::Advance();
}

bool VeldController::MatchesParamId(int param_id) const {
  return m_param_id == param_id;
}

void VeldController::SetOutOfRangeType(int16_t index, int value) {
  if (index == ORT_BEFORE || index == ORT_AFTER) m_out_of_range[index] = value;
}

int VeldController::GetOutOfRangeType(int16_t index) const {
  return index == ORT_BEFORE || index == ORT_AFTER ? m_out_of_range[index] : 0;
}

int VeldController::SecondsToTicks(float seconds) const {
  const TimeBaseC* time_base = CurrentTimeBase();
  return time_base != nullptr ? TicksOf(*time_base, seconds) : 0;
}

// Only types 2 and 3 fold, both in the same way, and each side of the range obeys its own type.
// With keys from 100 to 300, tick 350 gives r = 50 and becomes 150, while tick 50 gives r = -50
// and becomes 250. The end is exclusive, so tick 300 becomes 100.
int VeldController::ApplyOutOfRange(int ticks) const {
  const auto repeats = [](int type) { return type == 2 || type == 3; };
  if (!repeats(m_out_of_range[0]) && !repeats(m_out_of_range[1])) return ticks;
  const TimeBaseC* time_base = CurrentTimeBase();
  if (time_base == nullptr) return 0;
  const int64_t first = TicksOf(*time_base, GetMinTime());
  const int64_t last = TicksOf(*time_base, GetMaxTime());
  // 64-bit values keep the subtractions below from overflowing when the ticks lie far apart.
  const int64_t t = ticks;
  const bool before = t < first;
  if (!before && t < last) return ticks;
  if (!repeats(m_out_of_range[before ? 0 : 1])) return ticks;
  // A single key, or keys that share one tick, give an empty range; the remainder below would then
  // divide by zero.
  if (last <= first) return static_cast<int>(first);
  // The remainder takes the sign of the dividend, so before the range r is zero or negative and is
  // added to the end instead of the start.
  const int64_t r = (t - first) % (last - first);
  return static_cast<int>(before ? last + r : first + r);
}

// A subdivision of 4 and a divisor of 8 give 512 / 32 = 16 ticks. Products above 512 would divide
// down to 0, so the result is held at 1 or more and callers can divide by it.
int VeldController::TimingFrame(int beat_subdivision, int grid_divisor) {
  const int64_t product = static_cast<int64_t>(grid_divisor) * beat_subdivision;
  if (product == 0) return 1;
  const int64_t frame = 512 / product;
  return frame <= 0 ? 1 : static_cast<int>(frame);
}

// Stops at the first key that is off the grid or shares a tick with an earlier one. An empty or
// missing list counts as in sync, but a missing time base answers false without showing the
// warning.
bool VeldController::CheckTimingSync(const VeldKeyList* keys) const {
  const TimeBaseC* time_base = CurrentTimeBase();
  if (time_base == nullptr) return false;
  const auto frame =
      static_cast<uint32_t>(TimingFrame(time_base->get_beat_subdivision(), time_base->get_grid_divisor()));
  if (keys == nullptr || keys->GetCount() == 0) return true;
  std::unordered_set<uint32_t> starts;
  bool in_sync = true;
  for (int i = 0; i < keys->GetCount(); ++i) {
    const auto t = static_cast<uint32_t>(TicksOf(*time_base, keys->GetTime(i)));
    // With a frame of 16, tick 48 is its own start and passes; tick 50 rounds down to 48 and
    // fails.
    const uint32_t start = t / frame * frame;
    if (t != start || !starts.insert(start).second) {
      in_sync = false;
      break;
    }
  }
  if (in_sync) return true;
  if (!is_timing_message_shown()) {
    const char* track = GetTrackName();
    const char* name = GetName();
    char text[1024];
    if (track != nullptr && name != nullptr) {
      std::snprintf(text, sizeof text, WARNING_TEXT, track, name);
    } else {
      std::snprintf(text, sizeof text, "%s", WARNING_TEXT_UNKNOWN);
    }
    platform::message_box(text, WARNING_CAPTION, platform::MB_ICONWARNING);
    set_timing_message_shown(true);
  }
  return false;
}

void VeldController::CopyOutOfRangeTypes(AnimControllerC* controller) const {
  if (controller == nullptr) return;
  // Values outside 0 to 3 are not passed on, so the demo controller keeps the setting it already
  // has for that end.
  if (m_out_of_range[0] >= 0 && m_out_of_range[0] <= 3) controller->set_start_ort(m_out_of_range[0]);
  if (m_out_of_range[1] >= 0 && m_out_of_range[1] <= 3) controller->set_end_ort(m_out_of_range[1]);
}

int VeldController::GetHostKeyFlags() const {
  switch (m_key_type) {
    case KEY_STEP:
      return 8;
    case KEY_TCB:
      return 4;
    // Linear and Bezier keys share this value, as do unknown key types.
    default:
      return 2;
  }
}

// A controller may animate another Veld controller, so this climbs until it meets an object of
// another kind and returns that object's name. The depth limit ends the walk if controllers refer
// to each other in a ring.
const char* VeldController::GetTrackName() const {
  const Object* object = GetObject();
  for (int depth = 0; object != nullptr; ++depth) {
    if (depth > kMaxTrackDepth) return nullptr;
    const auto* veld = object->CastTo<VeldController>();
    if (veld == nullptr) return object->GetName();
    object = veld->GetObject();
  }
  return nullptr;
}

ParamC* VeldController::FindHostParameter(int32_t object_id, int32_t param_id) {
  const PlayerContext* context = current_player_context();
  const HostParamRegistryHooks& hooks = GetHostParamRegistryHooks();
  if (context == nullptr || context->param_registry == nullptr || hooks.find_parameter == nullptr) return nullptr;
  return hooks.find_parameter(context->param_registry, object_id, param_id);
}

float VeldController::EvaluateBezierSegment(float frac, float y0, float y1, float out_time, float in_time,
                                            float out_value, float in_value) {
  const float u = SolveBezierTime(0.0f, out_time, 1.0f - in_time, 1.0f, frac);
  const float v = 1.0f - u;
  return y0 * v * v * v + 3.0f * (y0 + out_value) * v * v * u + 3.0f * (y1 + in_value) * v * u * u + y1 * u * u * u;
}

float VeldController::SolveBezierTime(float p0, float p1, float p2, float p3, float x) {
  // Both ends are answered exactly, so a segment starts on y0 and ends on y1 without the tolerance
  // of the search.
  if (x >= 1.0f) return 1.0f;
  if (x <= 0.0f) return 0.0f;
  return BisectBezier(p0, p1, p2, p3, x, 0.0f, 1.0f);
}

// Expands the control points into a cubic polynomial and halves [lo, hi] until the curve is within
// 0.0001 of x. The halving relies on a curve that rises over the interval. For points 0, 0, 1, 1
// and x = 0.25, u = 0.5 gives 0.5, so hi drops to 0.5; u = 0.25 gives about 0.156, so lo rises to
// 0.25.
float VeldController::BisectBezier(float p0, float p1, float p2, float p3, float x, float lo, float hi) {
  const float c = 3.0f * (p1 - p0);
  const float b = 3.0f * (p2 - p1) - c;
  const float a = p3 - p0 - c - b;
  float u = 0.0f;
  // The curve's own value at u = 0, so that an x close to 1 is searched for too.
  float value = p0;
  // The cap of 50 halvings ends the loop when the tolerance cannot be met.
  for (int halvings = 0; std::fabs(x - value) > 0.0001f && halvings < 50; ++halvings) {
    u = lo + (hi - lo) * 0.5f;
    value = p0 + c * u + b * u * u + a * u * u * u;
    if (value > x) {
      hi = u;
    } else {
      lo = u;
    }
  }
  return u;
}

void VeldController::AttachKeyController(ParamC* parameter, AnimControllerC* controller) {
  if (controller == nullptr) return;
  // Takes over the caller's reference: an empty controller is released here, and the parameter
  // stays as it was.
  if (controller->get_key_count() == 0) {
    controller->release();
    return;
  }
  AnimControllerC* previous = parameter->get_controller();
  parameter->set_controller(controller);
  // Released only after the replacement is set, so the parameter does not point at a released
  // controller. Setting the same controller again must not release it.
  if (previous != controller) release_object(previous);
  parameter->set_flags(ParamC::FLAG_DEFAULT | ParamC::FLAG_ANIMATED | ParamC::FLAG_ANIMATABLE);
}

// A result of 0 means that a parameter was built, even if it could not be bound.
int VeldController::ExportBuiltParameter(PlayerContext* context) {
  ParamC* parameter = BuildHostParameter();
  if (parameter == nullptr) return 1;
  const HostParamRegistryHooks& hooks = GetHostParamRegistryHooks();
  const char* track = GetTrackName();
  // Stays negative when the registry, the track name or a hook is missing, which leads to the same
  // release as a refused binding.
  int bound = -1;
  if (context != nullptr && context->param_registry != nullptr && track != nullptr && hooks.IsComplete()) {
    const int group_key = hooks.find_or_add_group(context->param_registry, track);
    bound =
        hooks.bind_parameter(context->param_registry, GetId(), GetParamId(), group_key, parameter, IsExposed() != 0);
  }
  // A parameter nobody took is released.
  if (bound < 0) parameter->release();
  return 0;
}
