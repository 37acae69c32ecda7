#pragma once

#include "engine/foundation/vector3.h"

// The animated displacement of an emitter: circles and oscillations of the
// phase (radians), or random jumps that reseed the process-wide generator
// with the truncated phase, so they hold still between whole phases.
Vector3 EmitterOffset(int shape, float phase, float radius);
