/*
 * Implements the face culling state: its defaults, streaming, description and sizes. Load and Save
 * pass through RenderState first and then handle the three fields in one fixed order, which both
 * must share. The fields are also entered as user data under their parameter IDs.
 */
#include "engine/foundation/cull_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord CullState::TYPE("QsgCullState", &RenderState::TYPE);
const char* const CullState::FRONT_NAMES[2] = {"CCW", "CW"};
const char* const CullState::CULL_NAMES[2] = {"FRONT", "BACK"};

// By default culling is on, with counter-clockwise fronts (0) and back faces culled (1).
CullState::CullState() : enabled(true), front_face(0), cull_face(1) {
  InsertUserData(1274, &enabled);
  InsertUserData(1275, &front_face);
  InsertUserData(1276, &cull_face);
}

int CullState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &CullState::CreateFromStream, nullptr);
}

Object* CullState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<CullState>();
}

int CullState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new CullState());
}

void CullState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_CULL);
}

void CullState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  stream.Read(enabled);
  stream.Read(front_face);
  stream.Read(cull_face);
  // Both values later index two-element name tables. The arguments give the number of values, 2,
  // and the constructor's default for the field.
  front_face = render_state_detail::CheckedEnum(front_face, 2, 0);
  cull_face = render_state_detail::CheckedEnum(cull_face, 2, 1);
}

void CullState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
  stream.Write(front_face);
  stream.Write(cull_face);
}

StringTree* CullState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  // The fields are public and can change after loading, so the index is tested again before the
  // table is read.
  tree->AddString(FormatText("front face =", front_face >= 0 && front_face < 2 ? FRONT_NAMES[front_face] : "UNKNOWN"));
  tree->AddString(FormatText("cull face =", cull_face >= 0 && cull_face < 2 ? CULL_NAMES[cull_face] : "UNKNOWN"));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int CullState::GetMemorySize() const {
  // Adds only what this class has beyond its base, whose size the first term already covers.
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(CullState) - sizeof(RenderState));
}

int CullState::GetStreamSize() const {
  // The 9 bytes are one for the flag and four for each of the two integers.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
