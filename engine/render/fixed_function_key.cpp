/*
 * Compares, hashes and reduces keys of draw state. Equality and the hash list the same fields, and
 * UnderPrograms zeroes what a bound program overrides, so that keys differing only there become
 * equal.
 */
#include "engine/render/fixed_function_key.h"

#include <algorithm>
#include <tuple>

namespace {

// FNV-1a over the bytes of each part.
class Fnv {
 public:
  template <class T>
  void Add(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    // Hashes raw bytes, so a part must have no padding; integers and arrays of them have none.
    for (std::size_t i = 0; i < sizeof value; ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ull;
  }
  std::size_t Get() const { return static_cast<std::size_t>(m_hash); }

 private:
  std::uint64_t m_hash = 14695981039346656037ull;
};

}  // namespace

bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const {
  const auto tie = [](const FixedFunctionKey& k) {
    // A new field has to be listed here, or keys that differ only in it compare equal.
    return std::tie(k.vertex_program, k.pixel_program, k.alpha, k.blending, k.fog, k.lighting, k.lights,
                    k.shade_and_arrays, k.vertex_color, k.depth, k.offset, k.units);
  };
  return tie(*this) == tie(other);
}

int FixedFunctionKey::CountLights() const {
  if (lighting[0] == 0) return 0;
  // Attenuated lights count as well: a point light with ATTENUATED is 2 + 4 = 6, not LIGHT_OFF.
  return static_cast<int>(std::count_if(lights.begin(), lights.end(), [](std::uint8_t l) { return l != LIGHT_OFF; }));
}

FixedFunctionKey FixedFunctionKey::UnderPrograms() const {
  FixedFunctionKey key = *this;
  if (vertex_program != 0) {
    key.lighting = {};
    key.lights = {};
    key.vertex_color = {};
    for (auto& unit : key.units) unit[UNIT_SPHERE_MAP] = 0;
  }
  if (pixel_program != 0) {
    // Relies on the enum's order: fields 1 to 17 are cleared, while the on flag, filters and wraps
    // stay.
    for (auto& unit : key.units) std::fill(unit.begin() + UNIT_APPLY, unit.begin() + UNIT_SPHERE_MAP, 0);
  }
  return key;
}

std::size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
  Fnv fnv;
  fnv.Add(key.vertex_program);
  fnv.Add(key.pixel_program);
  fnv.Add(key.alpha);
  fnv.Add(key.blending);
  fnv.Add(key.fog);
  fnv.Add(key.lighting);
  fnv.Add(key.lights);
  fnv.Add(key.shade_and_arrays);
  fnv.Add(key.vertex_color);
  fnv.Add(key.depth);
  fnv.Add(key.offset);
  fnv.Add(key.units);
  return fnv.Get();
}
