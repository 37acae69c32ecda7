#pragma once
// A group of exported scene parameters, shown to the host after the player
// effect's fixed groups. Parameters are kept in index order; a parameter's ID
// is its index.
//
// Ownership: the group releases its parameters when destroyed, unless it is an
// undo copy (which shares the parameters of its source).

#include <cstdint>
#include <vector>

#include "core/params/param_group.h"

class OxaParamGroupC : public ParamGroupC {
 public:
  // Parameter flag (and group flag) of a track that is not exposed.
  static constexpr std::uint32_t FLAG_NOT_EXPOSED = 0x1000;

  static constexpr std::uint32_t CHUNK_GROUP = 0x1000;
  static constexpr std::uint32_t CHUNK_PARAMS = 0x1500;
  static constexpr std::uint32_t CHUNK_PARAM_BASE = 0x2000;

  OxaParamGroupC() = default;
  OxaParamGroupC(EffectC* owner, const char* name, std::int32_t group_id);
  explicit OxaParamGroupC(EditableC* source) : ParamGroupC(source) {}

  OxaParamGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Makes new parameters of the other's kinds and copies them in.
  void copy(const EditableC* source) override;
  // Shares the other's parameters.
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  int get_param_count() const override;
  ParamC* get_param(int i) const override;
  // Nothing is forwarded.
  int on_param_changed(std::int32_t param_id, std::int32_t time) override;

  // Appends when not null; the group owns it from then on.
  void add_param(ParamC* param);
  // Takes entry i out without releasing it; out of range: nothing.
  void remove_param(int i);

  EffectC* get_second_owner() const { return m_second_owner; }
  void set_second_owner(EffectC* owner) { m_second_owner = owner; }

  // A parameter of that stored kind with the loader's defaults, or null for an unknown kind.
  static ParamC* make_param(ParamGroupC* parent, std::int32_t type, const char* name, std::int32_t id,
                            std::uint32_t style);

 protected:
  ~OxaParamGroupC() override;

 private:
  void release_params();

  EffectC* m_second_owner = nullptr;
  std::vector<ParamC*> m_params;
};
