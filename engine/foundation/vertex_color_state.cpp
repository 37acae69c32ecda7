/*
 * Keeps the render state for vertex colours: a switch, a colour source and a face choice, with
 * streaming and a readable dump. The constructor sets the defaults and registers the three fields
 * as user data, and Load passes both choices through a range check.
 */
#include "engine/foundation/vertex_color_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord VertexColorState::TYPE("QsgVertexColorState", &RenderState::TYPE);
// The position is the stored mode value, so the order must not change; the 5 in Load and
// BuildStringTree is this length.
const char* const VertexColorState::SOURCE_NAMES[5] = {"EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR",
                                                       "AMBIENT_AND_DIFFUSE"};
const char* const VertexColorState::FACE_NAMES[3] = {"FRONT", "BACK", "FRONT_AND_BACK"};

// Starts disabled, with mode 4 (AMBIENT_AND_DIFFUSE) and face 2 (FRONT_AND_BACK).
VertexColorState::VertexColorState() : enabled(false), mode(4), face(2) {
  InsertUserData(1526, &enabled);
  InsertUserData(1524, &mode);
  InsertUserData(1525, &face);
}

int VertexColorState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &VertexColorState::CreateFromStream, nullptr);
}

Object* VertexColorState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<VertexColorState>();
}

int VertexColorState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new VertexColorState());
}

void VertexColorState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_VERTEXCOLOR);
}

void VertexColorState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  // Same field order as Save; the stream is read by position.
  stream.Read(enabled);
  stream.Read(mode);
  stream.Read(face);
  mode = render_state_detail::CheckedEnum(mode, 5, 4);
  face = render_state_detail::CheckedEnum(face, 3, 2);
}

void VertexColorState::Save(Stream& stream) const {
  RenderState::Save(stream);
  stream.Write(enabled);
  stream.Write(mode);
  stream.Write(face);
}

StringTree* VertexColorState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("enabled =", enabled));
  // The range is tested before the table is indexed, so a mode of 7 prints UNKNOWN instead of
  // reading past the end.
  tree->AddString(FormatText("mode =", mode >= 0 && mode < 5 ? SOURCE_NAMES[mode] : "UNKNOWN"));
  tree->AddString(FormatText("face =", face >= 0 && face < 3 ? FACE_NAMES[face] : "UNKNOWN"));
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

int VertexColorState::GetMemorySize() const {
  // The size difference counts this class's own fields together with any padding.
  return RenderState::GetMemorySize() + static_cast<int>(sizeof(VertexColorState) - sizeof(RenderState));
}

int VertexColorState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}
