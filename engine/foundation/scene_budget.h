#pragma once
// What a loaded scene may build beyond its stored bytes: the memory that
// effects, surfaces and animation derive from stream values (fields, grids,
// histories, tessellations, index repairs, bind poses), and the work of one
// frame: vertices its effects, surfaces and animation generate or move,
// indices submitted and checked, and the stored elements a frame walks again
// (normal rebuilds, portal culling, regions entered). Each scene has its own
// budget, and the bytes of all scenes together also stay within one
// process-wide total. An object refused goes without and draws nothing; once
// a frame's work is spent, everything else the frame would do is skipped; the
// first refusal of each kind writes one line naming the scene file. A frame
// is also spent once it has run past the frame clock's limit: the player's
// frame while one is open (all its layers and scenes together), else the
// scene's own frame from BeginFrame.
//
// Ownership: whoever holds a scene holds its budget through a shared pointer;
// a SceneCharge keeps the budget it took from alive until it gives the bytes
// back. Code outside any scene's scope charges a budget of the process that
// counts bytes but no vertices.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/player/frame_clock.h"

class SceneBudget {
 public:
  static constexpr std::size_t DEFAULT_BYTE_LIMIT = std::size_t{256} << 20;
  static constexpr std::size_t TOTAL_BYTE_LIMIT = std::size_t{512} << 20;
  static constexpr std::size_t DEFAULT_FRAME_WORK_LIMIT = std::size_t{1} << 20;

  explicit SceneBudget(std::string file_name = std::string());
  SceneBudget(const SceneBudget&) = delete;
  SceneBudget& operator=(const SceneBudget&) = delete;

  // The budget of the innermost ScopedSceneBudget of this thread, else the
  // process's own.
  static const std::shared_ptr<SceneBudget>& Current();

  const std::string& GetFileName() const { return m_file_name; }
  void SetFileName(std::string file_name) { m_file_name = std::move(file_name); }

  // Takes the bytes when they fit in this scene's limit and in the process
  // total; false (and one line the first time) when they do not.
  bool TakeBytes(std::size_t bytes);
  void GiveBackBytes(std::size_t bytes);
  // Counts units of work (a vertex generated or moved, an index submitted or
  // checked, a stored element walked) before the current frame does them;
  // false (and one line the first time) once the frame's limit would be
  // passed or its time is over, and for every later call of the same frame.
  bool TakeFrameWork(std::size_t units);
  bool IsFrameSpent() const { return m_frame_spent; }
  // Starts a frame: its work count goes back to zero. Inside a frame of the
  // player it runs on the player's time; outside one its own time starts now.
  void BeginFrame();
  // Starts a frame unless one was started already in the open frame of the
  // player: every layer that draws the scene in one frame of the player
  // shares that frame's work. Outside a frame of the player: BeginFrame.
  void BeginSharedFrame();

  std::size_t GetBytesInUse() const { return m_bytes_in_use.load(); }
  std::size_t GetFrameWork() const { return m_frame_work; }
  static std::size_t GetTotalBytesInUse();

  // Limits changed by tests; each answers the old value.
  std::size_t SetByteLimit(std::size_t limit) { return m_byte_limit.exchange(limit); }
  std::size_t SetFrameWorkLimit(std::size_t limit) { return std::exchange(m_frame_work_limit, limit); }
  static std::size_t SetTotalByteLimit(std::size_t limit);

 private:
  std::string m_file_name;
  std::atomic<std::size_t> m_byte_limit{DEFAULT_BYTE_LIMIT};
  std::atomic<std::size_t> m_bytes_in_use{0};
  std::size_t m_frame_work_limit = DEFAULT_FRAME_WORK_LIMIT;
  std::size_t m_frame_work = 0;
  bool m_frame_spent = false;
  // The clock of the current frame: the player's, or m_own_clock.
  FrameClockC* m_clock = nullptr;
  FrameClockC m_own_clock;
  // The player's frame in which the current frame began; 0 when none.
  std::uint64_t m_player_frame = 0;
  std::atomic<bool> m_bytes_reported{false};
  bool m_work_reported = false;
};

// Makes a budget the current one of this thread for its lifetime.
class ScopedSceneBudget {
 public:
  explicit ScopedSceneBudget(std::shared_ptr<SceneBudget> budget);
  ~ScopedSceneBudget();
  ScopedSceneBudget(const ScopedSceneBudget&) = delete;
  ScopedSceneBudget& operator=(const ScopedSceneBudget&) = delete;

 private:
  std::shared_ptr<SceneBudget> m_budget;
  const std::shared_ptr<SceneBudget>* m_previous;
};
