#pragma once

#include <vector>

class PlayerContext;
class TimeBaseC;

// Process-wide stack of PlayerContext pointers; it owns no record.
class PlayerContextStack {
 public:
  static PlayerContextStack& Instance();

  void Push(PlayerContext* context) { m_records.push_back(context); }
  // Nothing when empty.
  void Pop() {
    if (!m_records.empty()) m_records.pop_back();
  }
  // Null when empty.
  PlayerContext* Top() const { return m_records.empty() ? nullptr : m_records.back(); }
  bool IsEmpty() const { return m_records.empty(); }
  int GetDepth() const { return static_cast<int>(m_records.size()); }

 private:
  friend struct EngineState;
  PlayerContextStack() = default;

  std::vector<PlayerContext*> m_records;
};

void push_player_context(PlayerContext* context);
PlayerContext* current_player_context();
void pop_player_context();

// Pushes on construction and pops on every exit path.
class ScopedPlayerContext {
 public:
  explicit ScopedPlayerContext(PlayerContext* context) { push_player_context(context); }
  ~ScopedPlayerContext() { pop_player_context(); }
  ScopedPlayerContext(const ScopedPlayerContext&) = delete;
  ScopedPlayerContext& operator=(const ScopedPlayerContext&) = delete;
};

// The plug-in's own time base, (120, 4, 2) until copied from the host's.
TimeBaseC& plugin_time_base();
