#pragma once
// A parameter group with a fixed set of parameters, parameter i having ID i,
// each stored in a chunk of its own (version 2, the parameter's own data with
// no kind word) after the group's chunk 0x1000 (version 2). The three groups
// "Render", "Border" and "Blur" of the Extended Image effect are built on it.
//
// Ownership: the group owns its parameters and releases them when destroyed,
// unless it is an undo copy (which shares the parameters of its source).

#include <cstdint>
#include <vector>

#include "core/params/param_group.h"

class ColorC;
class Vector2C;

constexpr uint32_t FIXED_GROUP_CHUNK_BASE = 0x1000;
constexpr uint32_t FIXED_GROUP_CHUNK_VERSION = 2;

class FixedParamGroupC : public ParamGroupC {
 public:
  int get_param_count() const override;
  ParamC* get_param(int i) const override;
  // The base copy, then each parameter's copy from the other's parameter of the same ID.
  void copy(const EditableC* source) override;
  // The base restore, then the other's parameter pointers.
  void restore(EditableC* source) override;
  // Chunk 0x1000 with name and flags, then one chunk per parameter in save order.
  int save(ChunkWriterC* writer) override;
  // Reads chunk 0x1000 and the parameter chunks of version 2; skips the rest.
  int load(ChunkReaderC* reader) override;

  // The chunk that holds parameter i (0 when there is none).
  uint32_t get_param_chunk(int i) const;

 protected:
  // A group with parameters, of that owner and name, group ID 0.
  FixedParamGroupC(EffectC* owner, const char* name);
  // An undo copy: no parameters until restore.
  explicit FixedParamGroupC(EditableC* source);
  ~FixedParamGroupC() override;

  // Appends the next parameter (its ID must equal the count) stored in that chunk.
  void add_param(ParamC* param, uint32_t chunk);
  // The chunks in the order save writes them (by default the order of IDs).
  void set_save_order(const std::vector<uint32_t>& chunks);

  // Values at a time of parameter i, defaults when it is missing or of another kind.
  int32_t int_at(int i, int32_t time) const;
  float float_at(int i, int32_t time) const;
  Vector2C vector2_at(int i, int32_t time) const;
  ColorC colour_at(int i, int32_t time) const;

 private:
  struct EntryC {
    ParamC* param;
    uint32_t chunk;
  };
  std::vector<EntryC> m_entries;
  std::vector<int> m_save_order;
};

// Creation helpers for the groups' parameter tables.
class IntParamC;
IntParamC* make_labelled_int(ParamGroupC* group, const char* name, int32_t value, int32_t id, int32_t min, int32_t max,
                             const std::vector<std::pair<int32_t, const char*>>& labels);
