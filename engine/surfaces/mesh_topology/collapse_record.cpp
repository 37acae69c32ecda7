/*
 * Stores a collapse record as four header fields, a position count and the positions, and reads it
 * back in that same order, so both functions must change together.
 */
#include "engine/surfaces/mesh_topology/collapse_record.h"

#include "engine/foundation/stream.h"

void WriteCollapseRecord(Stream& stream, const CollapseRecord& record) {
  stream.Write(record.kept);
  stream.Write(record.thrown);
  stream.Write(record.vertex_quantity);
  stream.Write(record.triangle_quantity);
  stream.Write(static_cast<int32_t>(record.positions.size()));
  for (int32_t p : record.positions) stream.Write(p);
}

bool ReadCollapseRecord(CollapseRecord& record, Stream& stream) {
  int32_t count = 0;
  stream.Read(record.kept);
  stream.Read(record.thrown);
  stream.Read(record.vertex_quantity);
  stream.Read(record.triangle_quantity);
  const bool read = stream.Read(count);
  record.positions.clear();
  if (!read) return false;
  if (count <= 0) return true;
  // Widening to 64 bits keeps the product from wrapping, and testing before the resize stops a
  // corrupt count from forcing a huge allocation.
  if (static_cast<uint64_t>(count) * 4u > stream.GetBytesLeft()) {
    stream.Fail();
    return false;
  }
  record.positions.resize(static_cast<std::size_t>(count));
  for (int32_t& p : record.positions) stream.Read(p);
  return !stream.HasFailed();
}
