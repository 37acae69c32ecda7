/*
 * Holds the alpha test settings of a render state and carries them through streams and the debug
 * string tree. The constructor also enters the three fields as user data under their parameter
 * IDs, by address, so code holding those entries reaches the live values. Load and Save must keep
 * the same field order.
 */
#include "engine/foundation/alpha_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord AlphaState::TYPE("QsgAlphaState", &RenderState::TYPE);
const char* const AlphaState::TEST_NAMES[8] = {"NEVER",   "LESS",     "EQUAL",  "LEQUAL",
                                               "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};

// A new state has the test off and the function at 7, ALWAYS.
AlphaState::AlphaState() : test_enabled(false), test_function(7), test_reference(0.0f) {
  InsertUserData(1177, &test_enabled);
  InsertUserData(1178, &test_function);
  InsertUserData(1179, &test_reference);
}

int AlphaState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &AlphaState::CreateFromStream, nullptr);
}

Object* AlphaState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<AlphaState>();
}

int AlphaState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new AlphaState());
}

void AlphaState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_ALPHA);
}

void AlphaState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(test_enabled);
  stream.Read(test_function);
  stream.Read(test_reference);
  // The number comes from the stream and later indexes TEST_NAMES, which has 8 entries.
  test_function = render_state_detail::CheckedEnum(test_function, 8, 7);
}

void AlphaState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(test_enabled);
  stream.Write(test_function);
  stream.Write(test_reference);
}

StringTree* AlphaState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("test enabled =", test_enabled));
  tree->AddString(
      FormatText("test function =", test_function >= 0 && test_function < 8 ? TEST_NAMES[test_function] : "UNKNOWN"));
  tree->AddString(FormatFloat("test reference =", test_reference));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int AlphaState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(AlphaState) - sizeof(RenderState));
}

int AlphaState::GetStreamSize() const {
  // The own part is 1 byte for the flag and 4 each for function and reference, 9 in all.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
