/*
 * Reduces a build source to a small key of serials, version, primitive type and counts, and keeps
 * the refused keys in a list that both the query and the recording scan in turn. The smoothing
 * groups are not part of the key.
 */
#include "engine/foundation/normal_group_refusals.h"

#include <algorithm>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"

NormalGroupRefusals::Build NormalGroupRefusals::Name(const NormalGroups::Source& source) {
  Build build;
  build.indices = source.indices != nullptr ? source.indices->GetSerial() : 0;
  build.vertices = source.vertices != nullptr ? source.vertices->GetSerial() : 0;
  build.vertices_version = source.vertices != nullptr ? source.vertices->GetVersion() : 0;
  build.primitive_type = source.primitive_type;
  build.triangles = source.triangles;
  build.vertex_count = source.vertex_count;
  return build;
}

// Leaves the positions' version out, so that Refuse finds an entry over older positions and
// updates it instead of adding a second.
bool NormalGroupRefusals::SameData(const Build& a, const Build& b) {
  return a.indices == b.indices && a.vertices == b.vertices && a.primitive_type == b.primitive_type &&
         a.triangles == b.triangles && a.vertex_count == b.vertex_count;
}

bool NormalGroupRefusals::IsRefused(const NormalGroups::Source& source) const {
  const Build build = Name(source);
  return std::any_of(m_refused.begin(), m_refused.end(), [&build](const Build& refused) {
    return SameData(refused, build) && refused.vertices_version == build.vertices_version;
  });
}

void NormalGroupRefusals::Refuse(const NormalGroups::Source& source) {
  const Build build = Name(source);
  for (Build& refused : m_refused) {
    if (SameData(refused, build)) {
      // The larger version stays: refusing version 3 after version 5 leaves the entry at 5.
      refused.vertices_version = std::max(refused.vertices_version, build.vertices_version);
      return;
    }
  }
  m_refused.push_back(build);
}
