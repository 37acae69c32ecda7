/*
 * Drives an integer or boolean field of an object from timeline keys. BuildHostParameter creates
 * the host-side parameter, seeds it from the field, attaches the keys and chooses its style;
 * Update later finds that parameter again, evaluates it at the given time and writes the result
 * back into the field. The int style decides both the field's width and how the parameter is
 * presented, so it must match the kind of the target data. Labels are kept in a map sorted by
 * value and streamed after the keys.
 */
#include "engine/animation/int_veld_controller.h"

#include <iterator>

#include "core/params/anim_controller.h"
#include "core/params/float_to_int.h"
#include "core/params/int_param.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord IntVeldController::TYPE("QsgIntVeldController", &VeldController::TYPE);

IntVeldController::IntVeldController() = default;

int IntVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &IntVeldController::CreateFromStream, nullptr);
}

Object* IntVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<IntVeldController>();
}

void IntVeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  LoadKeys(stream);
  stream.Read(m_int_style);
  int32_t label_count = 0;
  // Each label takes at least 8 bytes, its value and its text length, which is the element size
  // given for checking the count.
  if (!stream.ReadCount(label_count, 8)) return;
  for (int32_t i = 0; i < label_count && !stream.HasFailed(); ++i) {
    int32_t value = 0;
    int32_t length = 0;
    stream.Read(value);
    if (!stream.ReadCount(length, 1)) return;
    std::string text(static_cast<std::size_t>(length), '\0');
    // An empty label has no bytes to read, so the read is skipped.
    if (length > 0 && !stream.Read(&text[0], text.size())) return;
    // If a value occurs twice, the first text is kept.
    AddLabel(value, text);
  }
}

void IntVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  SaveKeys(stream);
  stream.Write(m_int_style);
  stream.Write(static_cast<int32_t>(m_labels.size()));
  for (const auto& label : m_labels) {
    stream.Write(static_cast<int32_t>(label.first));
    // The length goes ahead of the text because no terminator is written.
    stream.Write(static_cast<int32_t>(label.second.size()));
    stream.Write(label.second.data(), label.second.size());
  }
}

StringTree* IntVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("raw key count =", GetRawKeyCount()));
  tree->AddString(FormatInt("veld key count =", GetVeldKeyCount()));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int IntVeldController::GetStreamSize() const {
  // The fixed 8 bytes are the int style and the label count. Each label adds 8 plus its text, so
  // "On" takes 10.
  int size = VeldController::GetStreamSize() + GetKeysStreamSize() + 8;
  for (const auto& label : m_labels) size += 8 + static_cast<int>(label.second.size());
  return size;
}

int IntVeldController::GetMemorySize() const {
  int size = ScalarVeldController::GetMemorySize();
  for (const auto& label : m_labels) size += 8 + static_cast<int>(label.second.size()) + 1;
  return size;
}

bool IntVeldController::AddLabel(int value, const std::string& text) {
  // An existing label is left unchanged, and the result is false.
  return m_labels.emplace(value, text).second;
}

std::map<int, std::string>::const_iterator IntVeldController::LabelAt(int index) const {
  // Out-of-range indices give the end iterator, which the callers turn into an empty string, 0 or
  // false.
  if (index < 0 || index >= GetLabelCount()) return m_labels.end();
  return std::next(m_labels.begin(), index);
}

std::string IntVeldController::GetLabel(int index) const {
  const auto it = LabelAt(index);
  return it == m_labels.end() ? std::string() : it->second;
}

int IntVeldController::GetLabelValue(int index) const {
  const auto it = LabelAt(index);
  return it == m_labels.end() ? 0 : it->first;
}

bool IntVeldController::RemoveLabel(int index) {
  const auto it = LabelAt(index);
  if (it == m_labels.end()) return false;
  // Later labels move down by one index, so a loop that removes several should run from the end.
  m_labels.erase(it);
  return true;
}

ParamC* IntVeldController::BuildHostParameter() {
  // Created first, so nothing else has to be undone when there is no key controller.
  AnimControllerC* controller = BuildKeyController(AnimControllerC::KIND_INT);
  if (controller == nullptr) return nullptr;
  const char* name = GetName() != nullptr ? GetName() : "?";
  IntParamC* parameter = IntParamC::create(nullptr, name, 0, 0, 1, true, 0, 0, 1);
  if (parameter == nullptr) {
    // Nothing has taken over the controller yet, so it is released here.
    controller->release();
    return nullptr;
  }
  // The field's current value becomes the parameter's starting value; without an object or
  // matching data it stays at 0.
  if (const Object* object = GetObject()) {
    if (m_int_style == INT_BOOL) {
      if (const auto* field =
              static_cast<const uint8_t*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::BYTE, 1))) {
        // Any nonzero byte counts as true and is reduced to 1, to fit the two labels added below.
        const int32_t value = *field != 0 ? 1 : 0;
        parameter->set_value(0, &value);
      }
    } else if (const auto* field = static_cast<const int32_t*>(
                   object->GetUserDataOfKind(GetParamId(), UserDataKind::INT32, sizeof(int32_t)))) {
      parameter->set_value(0, field);
    }
  }
  AttachKeyController(parameter, controller);
  if (m_int_style == INT_LABELS) {
    parameter->set_style(2);
    parameter->clear_labels();
    // The map passes labels on in ascending value order.
    for (const auto& label : m_labels) parameter->add_label(label.first, label.second.c_str());
  } else if (m_int_style == INT_BOOL) {
    parameter->set_style(2);
    parameter->clear_labels();
    // A boolean has these two fixed choices, and labels stored in m_labels are not used.
    parameter->add_label(0, "False");
    parameter->add_label(1, "True");
  } else {
    parameter->set_style(1);
  }
  return parameter;
}

// Leaves the field untouched unless the host link, the parameter, the object and data of the right
// kind are all found. The result is false even after a successful write.
bool IntVeldController::Update(float time) {
  if (!GetHostLink()) return false;
  auto* parameter = dynamic_cast<IntParamC*>(FindHostParameter(GetId(), GetParamId()));
  if (parameter == nullptr) return false;
  const int ticks = SecondsToTicks(time);
  Object* object = GetObject();
  if (object == nullptr) return false;
  const bool is_bool = m_int_style == INT_BOOL;
  // The kind must match the write at the end: four bytes written to a one-byte field would
  // overwrite its neighbours.
  void* field = is_bool ? object->GetUserDataOfKind(GetParamId(), UserDataKind::BYTE, 1)
                        : object->GetUserDataOfKind(GetParamId(), UserDataKind::INT32, sizeof(int32_t));
  if (field == nullptr) return false;
  int32_t value = 0;
  float bezier = 0.0f;
  // Bezier keys are evaluated from this controller's own key list, at a time first adjusted for
  // out-of-range handling. If that fails, or for other key types, the parameter supplies the value
  // at the unadjusted tick.
  if (GetKeyType() == KEY_BEZIER &&
      EvaluateBezierKeys(parameter->get_controller(), ApplyOutOfRange(ticks), GetKeys(), &bezier)) {
    // The curve yields a float that can overshoot its keys, so the conversion saturates rather
    // than overflowing the integer.
    value = saturate_to_int(bezier);
  } else {
    parameter->get_value(ticks, &value);
  }
  if (is_bool) {
    *static_cast<uint8_t*>(field) = value != 0 ? 1 : 0;
  } else {
    *static_cast<int32_t*>(field) = value;
  }
  return false;
}
