#pragma once
// A named group of parameters belonging to an effect. The group tells its
// owner whenever one of its parameters changes.

#include <cstdint>
#include <string>

#include "core/document/editable.h"

class EffectC;
class ParamC;

class ParamGroupC : public EditableC {
 public:
  static constexpr std::uint32_t DEFAULT_FLAGS = 0x40;

  // A blank group: empty name, flags 0x40, group ID 0, no owner.
  ParamGroupC() = default;
  ParamGroupC(EffectC* owner, std::int32_t group_id) : m_group_id(group_id), m_owner(owner) {}
  // An undo copy linked to its source.
  explicit ParamGroupC(EditableC* source) : EditableC(source) {}

  // Takes the name, flags and group ID (not the owner).
  void copy(const EditableC* source) override;
  // Takes the name, flags, group ID and owner.
  void restore(EditableC* source) override;
  // The name (cut to 255 characters) and the flag word, with no chunk of their own.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual const char* get_name() const { return m_name.c_str(); }
  virtual void set_name(const char* name) { m_name = name != nullptr ? name : ""; }
  virtual int get_param_count() const = 0;
  // Parameter i, null when out of range.
  virtual ParamC* get_param(int i) const = 0;
  // Called by a parameter after each change: the owner's
  // EffectC::on_param_changed(group ID, parameter ID, time), or 0 without owner.
  virtual int on_param_changed(std::int32_t param_id, std::int32_t time);
  virtual std::int32_t get_group_id() const { return m_group_id; }
  virtual void set_group_id(std::int32_t id) { m_group_id = id; }
  virtual EffectC* get_owner() const { return m_owner; }
  virtual void set_flags(std::uint32_t flags) { m_flags = flags; }
  virtual void add_flags(std::uint32_t flags) { m_flags |= flags; }
  virtual void del_flags(std::uint32_t flags) { m_flags &= ~flags; }
  virtual void toggle_flags(std::uint32_t flags) { m_flags ^= flags; }
  virtual std::uint32_t get_flags() const { return m_flags; }

 protected:
  ~ParamGroupC() override = default;
  void set_owner(EffectC* owner) { m_owner = owner; }

 private:
  std::string m_name;
  std::uint32_t m_flags = DEFAULT_FLAGS;
  std::int32_t m_group_id = 0;
  EffectC* m_owner = nullptr;
};
