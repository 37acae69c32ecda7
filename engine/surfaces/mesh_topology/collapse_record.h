#pragma once

#include <cstdint>
#include <vector>

class Stream;

// One level-of-detail step: after it, the thrown vertex is replaced by the
// kept vertex at the listed positions of the index array, and the first
// vertex quantity vertices and triangle quantity triangles are in use.
struct CollapseRecord {
  int32_t kept = -1;
  int32_t thrown = -1;
  int32_t vertex_quantity = 0;
  int32_t triangle_quantity = 0;
  std::vector<int32_t> positions;

  int GetIndexCount() const { return static_cast<int>(positions.size()); }
  int GetStreamSize() const { return 20 + 4 * GetIndexCount(); }
  int GetMemorySize() const { return 24 + 4 * GetIndexCount(); }
};

void WriteCollapseRecord(Stream& stream, const CollapseRecord& record);
// False (and the stream failed) when the position count does not fit in the bytes left.
bool ReadCollapseRecord(CollapseRecord& record, Stream& stream);
