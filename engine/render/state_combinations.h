#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "engine/foundation/scene_charge.h"
#include "engine/render/fixed_function_key.h"

// The combinations of programs and states (FixedFunctionKey, as the driver
// sees them) that the GL driver has built code for through one renderer. A
// new one is charged to the memory of the scene that draws it and paid in
// its frame before its first draw (DriverCost); the charge is given back when
// the combination is forgotten: when a program it was drawn under is
// released, or when it makes room for a newer one.
//
// The driver keeps the code of a bounded number of combinations (some 500 on
// Mesa llvmpipe) and builds again, unpaid, what it dropped; so that every
// frame draws with code that stays built, at most CAPACITY combinations are
// known. A new one past that takes the place of the one drawn longest ago,
// unless the current frame drew that one too: then the new one is refused.
class StateCombinations {
 public:
  static constexpr std::size_t CAPACITY = 256;

  // True when the draw may go on: the combination is known, or new and its
  // place, its memory and its build were taken. Nothing is taken otherwise.
  bool Pay(const FixedFunctionKey& key);
  // Starts a frame: combinations drawn before it may make room.
  void BeginFrame() { ++m_frame; }
  // Forgets the combinations drawn under the shader's program.
  void ForgetProgram(std::uintptr_t program);
  std::size_t GetCount() const { return m_index.size(); }

 private:
  struct Known {
    FixedFunctionKey key;
    SceneCharge charge;
    std::uint64_t frame;
  };
  using Order = std::list<Known>;

  void Forget(Order::iterator known);

  // Most recently drawn first.
  Order m_order;
  std::unordered_map<FixedFunctionKey, Order::iterator, FixedFunctionKeyHash> m_index;
  // Combinations known under each program.
  std::unordered_map<std::uintptr_t, std::size_t> m_under_program;
  std::uint64_t m_frame = 0;
  bool m_reported = false;
};
