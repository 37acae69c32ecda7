/*
 * Settles, before a draw, whether its key may be drawn with. The use-ordered list owns the entries
 * and their charges, the index points into it, and a count per program tells ForgetProgram whether
 * it has anything to look for. Pay adds to the three together and Forget takes from the three
 * together, so entries must leave through Forget.
 */
#include "engine/render/state_combinations.h"

#include <iterator>
#include <utility>

#include "engine/foundation/draw_work.h"
#include "engine/foundation/scene_budget.h"
#include "engine/render/driver_cost.h"
#include "platform/debug_output.h"

bool StateCombinations::Pay(const FixedFunctionKey& key) {
  const auto found = m_index.find(key);
  if (found != m_index.end()) {
    found->second->frame = m_frame;
    m_order.splice(m_order.begin(), m_order, found->second);
    return true;
  }
  const bool full = m_index.size() >= CAPACITY;
  // The back was drawn longest ago, so if its frame is the current one, so is the frame of the
  // rest.
  if (full && m_order.back().frame == m_frame) {
    if (!m_reported) {
      m_reported = true;
      const std::string& name = SceneBudget::Current()->GetFileName();
      platform::debug_outputf("Scene '%s': draws past %zu combinations of programs and states a frame are left out.\n",
                              name.empty() ? "(unnamed)" : name.c_str(), CAPACITY);
    }
    return false;
  }
  SceneCharge charge;
  if (!charge.Hold(DriverCost::BytesOf(key)) || !DrawWork::Take(DriverCost::WorkOf(key))) return false;
  // Room is made after both charges succeed, so a refusal costs no known entry.
  if (full) Forget(std::prev(m_order.end()));
  m_order.push_front(Known{key, std::move(charge), m_frame});
  m_index.emplace(key, m_order.begin());
  for (const std::uintptr_t program : {key.vertex_program, key.pixel_program}) {
    if (program != 0) ++m_under_program[program];
  }
  return true;
}

void StateCombinations::Forget(Order::iterator known) {
  for (const std::uintptr_t program : {known->key.vertex_program, known->key.pixel_program}) {
    const auto count = m_under_program.find(program);
    if (count != m_under_program.end() && --count->second == 0) m_under_program.erase(count);
  }
  // The key is read out of the list node, so the node goes last.
  m_index.erase(known->key);
  m_order.erase(known);
}

void StateCombinations::ForgetProgram(std::uintptr_t program) {
  if (program == 0 || m_under_program.count(program) == 0) return;
  for (auto it = m_order.begin(); it != m_order.end();) {
    const auto next = std::next(it);
    if (it->key.vertex_program == program || it->key.pixel_program == program) Forget(it);
    it = next;
  }
}
