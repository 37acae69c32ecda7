#pragma once
// A parameter group that keeps its parameters in a list (in the order they
// were added, which is the order of saving and of index access), finds them by
// ID, and saves and loads them. The group owns its parameters unless it is an
// undo copy.

#include <vector>

#include "core/params/param_group.h"

class ParamListGroupC : public ParamGroupC {
 public:
  ParamListGroupC() = default;
  ParamListGroupC(EffectC* owner, std::int32_t group_id) : ParamGroupC(owner, group_id) {}
  explicit ParamListGroupC(EditableC* source) : ParamGroupC(source) {}

  // A new group with that owner, name and group ID, flags 0x40, no parameters.
  static ParamListGroupC* create(EffectC* owner, const char* name, std::int32_t group_id);
  ParamListGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Duplicates the other's parameters (re-parented to this group); the
  // parameters held before are released.
  void copy(const EditableC* source) override;
  // Shares the other's parameters.
  void restore(EditableC* source) override;
  // Chunk 0x1000 (name, flags), then 0x2000 + ID per parameter (kind, data).
  int save(ChunkWriterC* writer) override;
  // Matches stored parameter chunks to the group's own parameters by ID and
  // kind; answers the reader's last result (1 at the normal end).
  int load(ChunkReaderC* reader) override;

  int get_param_count() const override;
  ParamC* get_param(int i) const override;

  // Appends; null is ignored. The group owns the parameter from then on.
  virtual void add_param(ParamC* param);
  // Takes parameter i out without releasing it; out of range: nothing.
  virtual void remove_param(int i);
  // The first parameter with that ID, or null.
  virtual ParamC* find_param(std::int32_t id) const;

 protected:
  ~ParamListGroupC() override;

 private:
  void release_params();

  std::vector<ParamC*> m_params;
};
