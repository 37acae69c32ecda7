/*
 * Holds the offset settings for three polygon modes and streams, prints and measures them.
 * Construction ties each setting to a numeric parameter ID. One instance can also be installed as
 * the default for its kind and later released by that kind.
 */
#include "engine/foundation/polygon_offset_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord PolygonOffsetState::TYPE("QsgPolygonOffsetState", &RenderState::TYPE);

PolygonOffsetState::PolygonOffsetState()
    : fill_enabled(false), line_enabled(false), point_enabled(false), scale(-1.0f), bias(-2.0f) {
  // The first three IDs refer to bools and the last two to floats, so exchanging IDs between the
  // groups changes the type behind them.
  InsertUserData(1424, &fill_enabled);
  InsertUserData(1425, &line_enabled);
  InsertUserData(1426, &point_enabled);
  InsertUserData(1427, &scale);
  InsertUserData(1428, &bias);
}

int PolygonOffsetState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &PolygonOffsetState::CreateFromStream, nullptr);
}

Object* PolygonOffsetState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PolygonOffsetState>();
}

int PolygonOffsetState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new PolygonOffsetState());
}

void PolygonOffsetState::ReleaseDefaultState() {
  // GetKind returns this same kind, which ties the release to the instance installed above.
  render_state_detail::ReleaseDefault(RS_POLYGONOFFSET);
}

void PolygonOffsetState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  // Fields are read by position, so the order and types must match Save.
  stream.Read(fill_enabled);
  stream.Read(line_enabled);
  stream.Read(point_enabled);
  stream.Read(scale);
  stream.Read(bias);
}

void PolygonOffsetState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(fill_enabled);
  stream.Write(line_enabled);
  stream.Write(point_enabled);
  stream.Write(scale);
  stream.Write(bias);
}

StringTree* PolygonOffsetState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("fill enabled =", fill_enabled));
  tree->AddString(FormatBool("line enabled =", line_enabled));
  tree->AddString(FormatBool("point enabled =", point_enabled));
  tree->AddString(FormatFloat("scale =", scale));
  tree->AddString(FormatFloat("bias =", bias));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int PolygonOffsetState::GetMemorySize() const {
  // The sizeof difference covers this class's members and padding, so a new member is counted
  // without an edit here.
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(PolygonOffsetState) - sizeof(RenderState));
}

int PolygonOffsetState::GetStreamSize() const {
  // STREAM_SIZE is a hand-kept 11, three one-byte bools and two four-byte floats, and must change
  // along with Load and Save.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
