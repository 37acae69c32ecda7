/*
 * Animates a float vector inside an engine object, reading raw keys by the sizes and offsets of a
 * layout that the derived class supplies. BuildHostParameter converts the keys to tick times and
 * attaches them to a parameter; Update finds that parameter by id, computes a value and writes it
 * to the field. Bezier evaluation uses both key lists at once, so they must agree in count and
 * order. The key type decides the record size and must be known before keys are read.
 */
#include "engine/animation/vector_veld_controller.h"

#include <algorithm>

#include "core/document/time_base.h"
#include "core/params/anim_controller.h"
#include "core/params/param.h"
#include "core/params/spline_key.h"
#include "engine/animation/veld_key_stream.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"

VectorVeldController::VectorVeldController(const VectorKeyLayout& layout) : m_layout(layout) {}

VectorVeldController::~VectorVeldController() = default;

// The range test guards the index into the size table. The result 0 means an unknown type, which
// Load treats as a failure.
int VectorVeldController::GetKeySize(int key_type) const {
  return key_type >= KEY_STEP && key_type <= KEY_BEZIER ? m_layout.key_size[key_type] : 0;
}

// The key type can change while a list is held, so the list's own record size is compared with the
// one the type now asks for.
bool VectorVeldController::HasWritableKeys() const {
  return m_keys && m_keys->GetKeySize() == static_cast<std::size_t>(GetKeySize(GetKeyType()));
}

void VectorVeldController::Load(Stream& stream, StreamLink& link) {
  // The base part must be read first, since the key type is needed for the size of the records
  // that follow.
  VeldController::Load(stream, link);
  // Without a known key type the record's length is unknown.
  const int key_size = GetKeySize(GetKeyType());
  if (key_size == 0) {
    stream.Fail();
    return;
  }
  ReadVeldKeys(stream, static_cast<std::size_t>(key_size), m_keys);
}

void VectorVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  WriteVeldKeys(stream, m_keys.get(), static_cast<std::size_t>(GetKeySize(GetKeyType())));
}

// Uses the same list and record size as Save, so the reported size and the written bytes rest on
// the same inputs.
int VectorVeldController::GetStreamSize() const {
  return VeldController::GetStreamSize() +
         GetVeldKeysStreamSize(m_keys.get(), static_cast<std::size_t>(GetKeySize(GetKeyType())));
}

int VectorVeldController::GetMemorySize() const {
  return VeldController::GetMemorySize() + 8 + (m_keys ? static_cast<int>(m_keys->GetByteCount()) : 0);
}

StringTree* VectorVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("raw key count =", GetRawKeyCount()));
  tree->AddString(FormatInt("veld key count =", GetVeldKeyCount()));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

// Looks at the registered parameter's controller, so it shows what was built and not what was
// loaded.
int VectorVeldController::GetVeldKeyCount() const {
  const ParamC* parameter = FindHostParameter(GetId(), GetParamId());
  const AnimControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  return controller != nullptr ? controller->get_key_count() : 0;
}

// Load and Save carry the raw keys, which leaves the host chunks and file lists empty for this
// type.
int VectorVeldController::SaveHostData(ChunkWriterC&) {
  return 0;
}
int VectorVeldController::LoadHostData(ChunkReaderC&) {
  return 0;
}
int VectorVeldController::ResolveHostFiles(PlayerContext*) {
  return 0;
}
void VectorVeldController::CollectHostFiles(std::vector<FileHandleC*>&) {}

int VectorVeldController::ExportHostParameters(PlayerContext* context) {
  if (!GetHostLink() || !m_keys) return 0;
  return ExportBuiltParameter(context);
}

void VectorVeldController::UpdateTimeRange() {
  float lo = 0.0f;
  float hi = 0.0f;
  if (m_keys) m_keys->GetTimeRange(lo, hi);
  SetMinTime(lo);
  SetMaxTime(hi);
}

// The field is looked up anew for each build and update, and no pointer to it is kept. The size
// asked for follows the layout: 8 bytes for two components, 12 for three.
float* VectorVeldController::FindField() const {
  Object* object = GetObject();
  if (object == nullptr) return nullptr;
  const std::size_t size = sizeof(float) * static_cast<std::size_t>(m_layout.components);
  return static_cast<float*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::OTHER, size));
}

ParamC* VectorVeldController::BuildHostParameter() {
  const PlayerContext* context = current_player_context();
  if (!m_keys || context == nullptr || context->time_base == nullptr) return nullptr;
  // A list of another size than the key type's is not read.
  if (!HasWritableKeys()) return nullptr;
  const TimeBaseC& time_base = *context->time_base;
  AnimControllerC* controller = AnimControllerC::create(m_layout.host_kind);
  if (controller == nullptr) return nullptr;
  const int flags = GetHostKeyFlags();
  CopyOutOfRangeTypes(controller);
  // When the timing check fails the controller stays without keys, but the parameter is still
  // created and attached below.
  if (CheckTimingSync(m_keys.get())) {
    for (int i = 0; i < m_keys->GetCount(); ++i) {
      // A key time of 0.5 is passed as 32768 at a rate of 65536.
      const double ticks = time_base.convert_to_ticks(static_cast<double>(m_keys->GetTime(i)) * 65536.0, 65536.0);
      KeyC* key = controller->add_key(ticks_from_double(ticks));
      SplineKeyC* spline = key != nullptr ? key->as_spline_key() : nullptr;
      if (spline == nullptr) continue;
      spline->set_flags(flags);
      // In the two- and three-float layouts the shape floats of a TCB record overlap the Bezier
      // flags and tangents, so other key types must not be read here.
      if (GetKeyType() == KEY_TCB) {
        spline->set_ease_to(m_keys->GetFloat(i, m_layout.shape));
        spline->set_ease_from(m_keys->GetFloat(i, m_layout.shape + 4));
        spline->set_tension(m_keys->GetFloat(i, m_layout.shape + 8));
        spline->set_continuity(m_keys->GetFloat(i, m_layout.shape + 12));
        spline->set_bias(m_keys->GetFloat(i, m_layout.shape + 16));
      }
      // Components the layout does not have keep these defaults. With values at offset 8, a
      // three-float key is read at 8, 12 and 16.
      float values[MAX_VALUES] = {0.0f, 0.0f, 0.0f, 1.0f};
      for (int c = 0; c < m_layout.components; ++c) values[c] = m_keys->GetFloat(i, m_layout.value + 4 * c);
      spline->set_values(values);
    }
    // The evaluation searches forward for the first later key and relies on ascending times.
    controller->sort_keys();
    controller->prepare();
  }
  const char* name = GetName() != nullptr ? GetName() : "?";
  // The field's present contents become the parameter's start value; the field may be null.
  ParamC* parameter = CreateParameter(name, FindField());
  if (parameter == nullptr) {
    // Not attached to a parameter yet, so the controller has to be released here.
    controller->release();
    return nullptr;
  }
  AttachKeyController(parameter, controller);
  return parameter;
}

// Returns false on every path, whether or not a value was stored.
bool VectorVeldController::Update(float time) {
  if (!GetHostLink()) return false;
  const ParamC* parameter = FindHostParameter(GetId(), GetParamId());
  if (parameter == nullptr) return false;
  const int ticks = SecondsToTicks(time);
  float* field = FindField();
  if (field == nullptr) return false;
  // ReadParameter takes its starting value from this array, so it must be initialised.
  float value[MAX_VALUES] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Only the Bezier path folds the ticks here; ReadParameter gets them unfolded, the controller
  // having received the out-of-range types when it was built. A failed Bezier evaluation leaves
  // value unchanged, so the fallback starts from the defaults.
  const bool by_bezier =
      GetKeyType() == KEY_BEZIER &&
      EvaluateBezierKeys(parameter->get_controller(), ApplyOutOfRange(ticks), m_keys.get(), m_layout, value);
  if (!by_bezier && !ReadParameter(parameter, ticks, value)) return false;
  StoreValue(value, field);
  return false;
}

void VectorVeldController::StoreValue(const float* value, float* field) const {
  // Copies only as many floats as the layout has, so memory after the field is not written.
  std::copy_n(value, m_layout.components, field);
}

bool VectorVeldController::EvaluateBezierKeys(const AnimControllerC* controller, int ticks, const VeldKeyList* keys,
                                              const VectorKeyLayout& layout, float* out) {
  if (controller == nullptr || keys == nullptr || out == nullptr) return false;
  const int count = keys->GetCount();
  if (count == 0 || controller->get_key_count() != count) return false;
  // The offsets below come from the layout, so the records must have exactly its Bezier size.
  if (keys->GetKeySize() != static_cast<std::size_t>(layout.key_size[KEY_BEZIER])) return false;
  int earlier = -1;
  int later = -1;
  // With keys at 10 and 30, ticks 5 finds only a later key, 15 finds both and 30 finds only an
  // earlier one.
  for (int i = 0; i < count; ++i) {
    if (ticks < controller->get_key(i)->get_time()) {
      later = i;
      break;
    }
    earlier = i;
  }
  const auto values_of = [controller, &layout](int i) -> const float* {
    const SplineKeyC* key = controller->get_key(i)->as_spline_key();
    if (key == nullptr || key->get_value_count() < layout.components) return nullptr;
    return key->values();
  };
  // Ticks before the first key take that key's values.
  const float* y0 = values_of(earlier < 0 ? 0 : earlier);
  if (y0 == nullptr) return false;
  // The index tests come first so that record -1 is never read. The earlier key can hold its
  // values onward, and the later key can hold them until its own time.
  if (earlier < 0 || later < 0 || (keys->GetWord(earlier, layout.flags) & 0xFF & HOLD_AFTER) != 0 ||
      (keys->GetWord(later, layout.flags) & 0xFF & HOLD_BEFORE) != 0) {
    std::copy_n(y0, layout.components, out);
    return true;
  }
  const float* y1 = values_of(later);
  if (y1 == nullptr) return false;
  const int64_t t0 = controller->get_key(earlier)->get_time();
  const int64_t t1 = controller->get_key(later)->get_time();
  // Here t0 <= ticks < t1, so the division is never by zero, and 64-bit times keep the differences
  // from overflowing.
  const float frac = static_cast<float>(static_cast<double>(ticks - t0) / static_cast<double>(t1 - t0));
  for (int c = 0; c < layout.components; ++c) {
    // Each component has 12 bytes per tangent, with the time part at +4 and the value part at +8.
    // For component 1 of the three-float layout, in is 24 + 12 = 36 and out_tangent 60 + 12 = 72,
    // so the times are read at 40 and 76.
    const std::size_t in = layout.in_tangents + 12 * static_cast<std::size_t>(c);
    const std::size_t out_tangent = layout.out_tangents + 12 * static_cast<std::size_t>(c);
    out[c] = EvaluateBezierSegment(frac, y0[c], y1[c], keys->GetFloat(earlier, out_tangent + 4),
                                   keys->GetFloat(later, in + 4), keys->GetFloat(earlier, out_tangent + 8),
                                   keys->GetFloat(later, in + 8));
  }
  return true;
}
