#pragma once

#include <cstdint>
#include <vector>

class PlayerContext;
class TimeBaseC;

// Process-wide stack of PlayerContext pointers; it owns no record.
class PlayerContextStack {
 public:
  static PlayerContextStack& Instance();

  void Push(PlayerContext* context) { m_records.push_back(Entry{context, ++m_pushes}); }
  // Nothing when empty.
  void Pop() {
    if (!m_records.empty()) m_records.pop_back();
  }
  // Null when empty.
  PlayerContext* Top() const { return m_records.empty() ? nullptr : m_records.back().context; }
  bool IsEmpty() const { return m_records.empty(); }
  int GetDepth() const { return static_cast<int>(m_records.size()); }
  // Number of the push that put the top record there, never repeated; 0 when
  // empty. Tells one pass from the next even when their records share an address.
  std::uint64_t GetTopPass() const { return m_records.empty() ? 0 : m_records.back().pass; }

 private:
  friend struct EngineState;
  PlayerContextStack() = default;

  struct Entry {
    PlayerContext* context;
    std::uint64_t pass;
  };
  std::vector<Entry> m_records;
  std::uint64_t m_pushes = 0;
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
