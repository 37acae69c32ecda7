#pragma once
// A parameter group of the player effect with a fixed list of parameters
// (ID = index), each saved in a chunk of its own (version 1) after the
// group's chunk 0x1000.
//
// Ownership: the group releases its parameters unless it is an undo copy.

#include <cstdint>
#include <vector>

#include "core/params/param_group.h"

class OxaFixedGroupC : public ParamGroupC {
 public:
  static constexpr std::uint32_t CHUNK_GROUP = 0x1000;

  int get_param_count() const override { return static_cast<int>(m_params.size()); }
  ParamC* get_param(int i) const override;
  // The base copy, then each parameter copied from the other's of the same ID.
  void copy(const EditableC* source) override;
  // The base restore, then the other's parameter pointers.
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

 protected:
  OxaFixedGroupC(EffectC* owner, const char* name);
  explicit OxaFixedGroupC(EditableC* source) : ParamGroupC(source) {}
  ~OxaFixedGroupC() override;

  // Appends the parameter with ID = count, stored in that chunk.
  void add_param(ParamC* param, std::uint32_t chunk);
  // The chunks in saving order (by default the order of IDs).
  void set_save_order(const std::vector<int>& ids) { m_save_order = ids; }

 private:
  std::vector<ParamC*> m_params;
  std::vector<std::uint32_t> m_chunks;
  std::vector<int> m_save_order;
};
