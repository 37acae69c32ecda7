/*
 * Holds the blending parameters of a render state and carries them between memory, streams and
 * debug trees. The constructor sets the defaults and publishes each field under a numeric ID. Save
 * writes the fields in a fixed order after the base class part, and Load reads them back in that
 * order before it checks the enum values. One instance made with the defaults can be installed as
 * the default state for this kind and is later released by kind.
 */
#include "engine/foundation/blending_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BlendingState::TYPE("QsgBlendingState", &RenderState::TYPE);
// Indexed by EquationValue, so the order of the names has to follow the enum.
const char* const BlendingState::EQUATION_NAMES[5] = {"ADD", "SUBTRACT", "REVERSE SUBTRACT", "MIN", "MAX"};
// Indexed by FactorValue. Sources and destinations share the table, but the last entry is accepted
// for sources only.
const char* const BlendingState::FACTOR_NAMES[15] = {"ZERO",
                                                     "ONE",
                                                     "SRC_COLOR",
                                                     "ONE_MINUS_SRC_COLOR",
                                                     "DST_COLOR",
                                                     "ONE_MINUS_DST_COLOR",
                                                     "SRC_ALPHA",
                                                     "ONE_MINUS_SRC_ALPHA",
                                                     "DST_ALPHA",
                                                     "ONE_MINUS_DST_ALPHA",
                                                     "CONSTANT_COLOR",
                                                     "ONE_MINUS_CONSTANT_COLOR",
                                                     "CONSTANT_ALPHA",
                                                     "ONE_MINUS_CONSTANT_ALPHA",
                                                     "SRC_ALPHA_SATURATE"};

// Blending starts disabled. The factors are ONE for the source and ZERO for the destination, so
// with ADD the result is 1 * source + 0 * destination, the source unchanged.
BlendingState::BlendingState()
    : enabled(false),
      equation(0),
      source_function(1),
      destination_function(0),
      source_alpha_function(1),
      destination_alpha_function(0),
      constant_color(ColorRGB(0.0f, 0.0f, 0.0f)),
      constant_alpha(0.0f) {
  // The IDs do not follow the order of the fields (1827 is equation, 1825 is source_function), so
  // keep each number with its field. What is registered is the address of a member of this very
  // object.
  InsertUserData(1824, &enabled);
  InsertUserData(1827, &equation);
  InsertUserData(1825, &source_function);
  InsertUserData(1826, &destination_function);
  InsertUserData(1829, &source_alpha_function);
  InsertUserData(1830, &destination_alpha_function);
  InsertUserData(1828, &constant_color);
  InsertUserData(1831, &constant_alpha);
}

int BlendingState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BlendingState::CreateFromStream, nullptr);
}

Object* BlendingState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BlendingState>();
}

int BlendingState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new BlendingState());
}

void BlendingState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_BLENDING);
}

void BlendingState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  // The reads must keep the order and types used in Save, or every later field is taken from the
  // wrong bytes.
  stream.Read(enabled);
  stream.Read(equation);
  stream.Read(source_function);
  stream.Read(destination_function);
  stream.Read(source_alpha_function);
  stream.Read(destination_alpha_function);
  stream.Read(constant_color);
  stream.Read(constant_alpha);
  // Stream data may hold any integer, and these values index the name tables. The second argument
  // is the number of valid values, the third the field's default from the constructor.
  // Destinations get 14 instead of 15, which leaves out SRC_ALPHA_SATURATE (14).
  equation = render_state_detail::CheckedEnum(equation, 5, 0);
  source_function = render_state_detail::CheckedEnum(source_function, 15, 1);
  destination_function = render_state_detail::CheckedEnum(destination_function, 14, 0);
  source_alpha_function = render_state_detail::CheckedEnum(source_alpha_function, 15, 1);
  destination_alpha_function = render_state_detail::CheckedEnum(destination_alpha_function, 14, 0);
}

void BlendingState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
  stream.Write(equation);
  stream.Write(source_function);
  stream.Write(destination_function);
  stream.Write(source_alpha_function);
  stream.Write(destination_alpha_function);
  stream.Write(constant_color);
  stream.Write(constant_alpha);
}

StringTree* BlendingState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  // The fields are public and can change after Load, so the range is tested again before the table
  // is indexed.
  tree->AddString(FormatText("equation =", equation >= 0 && equation < 5 ? EQUATION_NAMES[equation] : "UNKNOWN"));
  tree->AddString(FormatText("source function =",
                             source_function >= 0 && source_function < 15 ? FACTOR_NAMES[source_function] : "UNKNOWN"));
  // The limit is 14 as in Load: a destination of 14 prints UNKNOWN although the table has a name
  // for it.
  tree->AddString(FormatText("destination function =", destination_function >= 0 && destination_function < 14
                                                           ? FACTOR_NAMES[destination_function]
                                                           : "UNKNOWN"));
  tree->AddString(FormatText("source alpha function =", source_alpha_function >= 0 && source_alpha_function < 15
                                                            ? FACTOR_NAMES[source_alpha_function]
                                                            : "UNKNOWN"));
  tree->AddString(
      FormatText("destination alpha function =", destination_alpha_function >= 0 && destination_alpha_function < 14
                                                     ? FACTOR_NAMES[destination_alpha_function]
                                                     : "UNKNOWN"));
  tree->AddString(FormatColorRGB("constant color =", constant_color));
  tree->AddString(FormatFloat("constant alpha =", constant_alpha));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int BlendingState::GetMemorySize() const {
  // Taking the difference of the two sizes adds only what this class brings, padding included, and
  // follows along when a field is added.
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(BlendingState) - sizeof(RenderState));
}

int BlendingState::GetStreamSize() const {
  // STREAM_SIZE has to match Save: 1 byte for the flag, 5 * 4 for the integers, 12 for the colour
  // and 4 for the alpha make 37.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
