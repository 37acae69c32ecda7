#pragma once

#include <cstdint>

// The published marching-cubes tables. Corners 0-3 run round the bottom face
// (0,0,0) (1,0,0) (1,1,0) (0,1,0), corners 4-7 round the top face above them.
namespace marching_cubes {

// The two corners of each of the twelve cube edges.
extern const int8_t EDGE_CORNERS[12][2];
// Per corner pattern (bit c: corner c below the iso value), the edges the surface cuts.
extern const uint16_t EDGE_MASKS[256];
// Per corner pattern, triangles as edge triples, ended by -1.
extern const int8_t TRIANGLES[256][16];

}  // namespace marching_cubes
