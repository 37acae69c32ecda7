/*
 * Implements a render state of two flags and a comparison number, from construction through
 * streaming to the text tree. Load and Save handle the fields in the same order after the base's
 * part, and GetStreamSize counts those same fields. The comparison number also indexes
 * COMPARE_NAMES, so it is checked on load and again before it is printed.
 */
#include "engine/foundation/z_buffer_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ZBufferState::TYPE("QsgZBufferState", &RenderState::TYPE);
// Indexed by compare_function: the order must follow CompareValue, so 3 gives LEQUAL.
const char* const ZBufferState::COMPARE_NAMES[8] = {"NEVER",   "LESS",     "EQUAL",  "LEQUAL",
                                                    "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};

// A new state has both flags off and compares with 7, COMPARE_ALWAYS.
ZBufferState::ZBufferState() : enabled(false), write(false), compare_function(7) {
  InsertUserData(1624, &enabled);
  InsertUserData(1625, &write);
  InsertUserData(1626, &compare_function);
}

int ZBufferState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ZBufferState::CreateFromStream, nullptr);
}

Object* ZBufferState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ZBufferState>();
}

int ZBufferState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new ZBufferState());
}

void ZBufferState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_ZBUFFER);
}

void ZBufferState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(enabled);
  stream.Read(write);
  stream.Read(compare_function);
  // The stream may hold any 32-bit number, so it goes through CheckedEnum with the count 8 and the
  // default 7.
  compare_function = render_state_detail::CheckedEnum(compare_function, 8, 7);
}

void ZBufferState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
  stream.Write(write);
  stream.Write(compare_function);
}

StringTree* ZBufferState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  tree->AddString(FormatBool("write =", write));
  // The field is public and can be set past the check in Load; 8, for instance, prints UNKNOWN and
  // does not read beyond the table.
  tree->AddString(FormatText("compare function =", compare_function >= 0 && compare_function < 8
                                                       ? COMPARE_NAMES[compare_function]
                                                       : "UNKNOWN"));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int ZBufferState::GetMemorySize() const {
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(ZBufferState) - sizeof(RenderState));
}

int ZBufferState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
