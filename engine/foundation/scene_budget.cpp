/*
 * Keeps a scene within two allowances: bytes, counted against its own limit and a process-wide
 * total, and units of work, counted per frame until the limit or the clock ends that frame.
 * ScopedSceneBudget sets the thread's current budget, which Current hands to code that charges.
 * The byte counts are atomic, but the frame fields are plain, so calls that begin a frame or take
 * its work must not overlap on one budget.
 */
#include "engine/foundation/scene_budget.h"

#include <algorithm>
#include <limits>

#include "platform/debug_output.h"

namespace {

std::atomic<std::size_t> g_total_limit{SceneBudget::TOTAL_BYTE_LIMIT};
std::atomic<std::size_t> g_total_in_use{0};
thread_local const std::shared_ptr<SceneBudget>* t_current = nullptr;

// Adds the bytes to the count unless that would pass the limit.
bool TryAdd(std::atomic<std::size_t>& in_use, std::size_t limit, std::size_t bytes) {
  std::size_t used = in_use.load();
  do {
    // Subtracting from the limit avoids overflow in used + bytes, and the first test keeps the
    // subtraction from wrapping. With limit 100 and used 70, 30 bytes fit (70 > 70 is false) and
    // 31 do not.
    if (bytes > limit || used > limit - bytes) return false;
  } while (!in_use.compare_exchange_weak(used, used + bytes));
  return true;
}

const char* NameOf(const std::string& file_name) {
  return file_name.empty() ? "(unnamed)" : file_name.c_str();
}

}  // namespace

SceneBudget::SceneBudget(std::string file_name) : m_file_name(std::move(file_name)) {}

const std::shared_ptr<SceneBudget>& SceneBudget::Current() {
  if (t_current != nullptr) return *t_current;
  static const std::shared_ptr<SceneBudget> process = [] {
    auto budget = std::make_shared<SceneBudget>();
    // The maximum is the mark for unbounded work: TakeFrameWork returns before it touches any
    // per-frame field.
    budget->SetFrameWorkLimit(std::numeric_limits<std::size_t>::max());
    return budget;
  }();
  return process;
}

bool SceneBudget::TakeBytes(std::size_t bytes) {
  if (bytes == 0) return true;
  if (TryAdd(m_bytes_in_use, m_byte_limit.load(), bytes)) {
    if (TryAdd(g_total_in_use, g_total_limit.load(), bytes)) return true;
    // The total refused, so the scene's share is undone; otherwise it would stay counted with no
    // holder.
    m_bytes_in_use.fetch_sub(bytes);
  }
  // The exchange lets a single thread print, even when several are refused at once.
  if (!m_bytes_reported.exchange(true)) {
    platform::debug_outputf("Scene '%s': what it builds past %zu MB of memory is left out.\n", NameOf(m_file_name),
                            std::min(m_byte_limit.load(), g_total_limit.load()) >> 20);
  }
  return false;
}

void SceneBudget::GiveBackBytes(std::size_t bytes) {
  m_bytes_in_use.fetch_sub(bytes);
  g_total_in_use.fetch_sub(bytes);
}

void SceneBudget::BeginFrame() {
  m_frame_work = 0;
  FrameClockC& player = FrameClockC::player();
  if (player.is_open()) {
    m_clock = &player;
    m_player_frame = player.get_serial();
  } else {
    m_own_clock.begin_frame();
    m_clock = &m_own_clock;
    m_player_frame = 0;
  }
  // A scene that begins after the player's frame is over does nothing in it.
  m_frame_spent = m_clock->was_found_over();
}

void SceneBudget::BeginSharedFrame() {
  const FrameClockC& player = FrameClockC::player();
  if (player.is_open() && m_player_frame == player.get_serial()) return;
  BeginFrame();
}

bool SceneBudget::TakeFrameWork(std::size_t units) {
  if (m_frame_work_limit == std::numeric_limits<std::size_t>::max()) return true;  // unbounded: nothing to count
  if (m_frame_spent) return false;
  // With limit 100 and 90 done, 10 units pass; 11 are refused and spend the frame, though 10 were
  // left.
  if (units > m_frame_work_limit || m_frame_work > m_frame_work_limit - units) {
    m_frame_spent = true;
    if (!m_work_reported) {
      m_work_reported = true;
      platform::debug_outputf("Scene '%s': what a frame does past %zu units of work is left out.\n",
                              NameOf(m_file_name), m_frame_work_limit);
    }
    return false;
  }
  // The time is read every few steps; each call counts as one step at least.
  const std::size_t steps = units < std::numeric_limits<std::size_t>::max() ? units + 1 : units;
  if (m_clock != nullptr && m_clock->poll(steps, "Scene", NameOf(m_file_name))) {
    m_frame_spent = true;
    return false;
  }
  m_frame_work += units;
  return true;
}

std::size_t SceneBudget::GetTotalBytesInUse() {
  return g_total_in_use.load();
}

std::size_t SceneBudget::SetTotalByteLimit(std::size_t limit) {
  return g_total_limit.exchange(limit);
}

ScopedSceneBudget::ScopedSceneBudget(std::shared_ptr<SceneBudget> budget)
    : m_budget(std::move(budget)), m_previous(t_current) {
  // The pointer refers to this object's own member, so it stays valid as long as the scope lives.
  // A null budget leaves the outer one current.
  if (m_budget) t_current = &m_budget;
}

ScopedSceneBudget::~ScopedSceneBudget() {
  // Scopes on a thread must end in reverse order, or a pointer to a dead scope could be restored.
  t_current = m_previous;
}
