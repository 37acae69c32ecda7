#pragma once
// The player effect's registry of exported scene parameters: groups under
// integer keys and the bindings (engine object ID, parameter ID) -> (group
// key, parameter index) through which every frame's controllers find their
// parameters again. Saved with the effect.
//
// Ownership: the registry owns its groups unless it is an undo copy.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/document/editable.h"

class EffectC;
class OxaParamGroupC;
class ParamC;

class OxaParamRegistryC : public EditableC {
 public:
  static constexpr int FIRST_NAMED_KEY = 1000;

  static constexpr std::uint32_t CHUNK_COUNTER = 0x500;
  static constexpr std::uint32_t CHUNK_GROUPS = 0x1000;
  static constexpr std::uint32_t CHUNK_GROUP = 0x1500;
  static constexpr std::uint32_t CHUNK_BINDINGS = 0x2000;

  struct BindingC {
    int group_key;
    int index;
  };

  OxaParamRegistryC() = default;
  explicit OxaParamRegistryC(EditableC* source) : EditableC(source) {}

  static OxaParamRegistryC* create_registry() { return new OxaParamRegistryC(); }
  OxaParamRegistryC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  // The key; a new group (named, group ID = group count) when none has it.
  int add_group(int key, const char* name);
  // The key of the first named group (key >= 1000) of that exact name, or a new one under 1000 + counter.
  int find_or_add_group(const char* name);
  int get_group_count() const { return static_cast<int>(m_groups.size()); }
  OxaParamGroupC* find_group(int key) const;
  // The group of the ordinal in ascending key order; null out of range.
  OxaParamGroupC* get_group(int ordinal) const;
  // Appends the parameter to the group and binds it; the parameter's new ID, or -1 without that group.
  int bind_parameter(std::int32_t object_id, std::int32_t param_id, int group_key, ParamC* parameter, bool exposed);
  ParamC* get_parameter_at(int group_key, int index) const;
  ParamC* find_parameter(std::int32_t object_id, std::int32_t param_id) const;
  void clear();
  void sort_groups();
  void update_group_flags();

  std::uint16_t get_group_counter() const { return m_group_counter; }
  int get_binding_count() const { return static_cast<int>(m_bindings.size()); }
  void set_owner(EffectC* owner) { m_owner = owner; }

  // Makes the engine reach registries through the foundation's hooks.
  static void InstallHostHooks();
  static void RemoveHostHooks();

 protected:
  ~OxaParamRegistryC() override;

 private:
  using BindingKey = std::pair<std::int32_t, std::int32_t>;
  struct BindingKeyHash {
    std::size_t operator()(const BindingKey& k) const {
      // Shifted unsigned: the IDs come from scene streams and may be negative.
      return std::hash<std::uint64_t>()((std::uint64_t{static_cast<std::uint32_t>(k.first)} << 32) |
                                        static_cast<std::uint32_t>(k.second));
    }
  };

  // Groups in storage order (ascending key).
  std::map<int, OxaParamGroupC*> m_groups;
  std::uint16_t m_group_counter = 0;
  std::vector<int> m_sorted_keys;
  std::unordered_map<BindingKey, BindingC, BindingKeyHash> m_bindings;
  // Saved in insertion order.
  std::vector<BindingKey> m_binding_order;
  EffectC* m_owner = nullptr;
};
