/*
 * Prices a key's first draw in bytes and in work: a base for a program or a fixed-function
 * combination, plus a share per light.
 */
#include "engine/render/driver_cost.h"

#include "engine/render/fixed_function_key.h"

namespace {

bool UnderProgram(const FixedFunctionKey& key) {
  return key.vertex_program != 0 || key.pixel_program != 0;
}

}  // namespace

std::size_t DriverCost::BytesOf(const FixedFunctionKey& key) {
  // Without programs, two lights give 8 KB + 2 * 72 KB = 152 KB.
  const std::size_t lights = static_cast<std::size_t>(key.CountLights());
  return (UnderProgram(key) ? PROGRAM_DRAW_BYTES : COMBINATION_BYTES) + LIGHT_BYTES * lights;
}

std::size_t DriverCost::WorkOf(const FixedFunctionKey& key) {
  const std::size_t lights = static_cast<std::size_t>(key.CountLights());
  return (UnderProgram(key) ? PROGRAM_DRAW_WORK : COMBINATION_WORK) + LIGHT_WORK * lights;
}
