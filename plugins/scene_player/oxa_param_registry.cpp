/*
 * Resolves an (object ID, parameter ID) pair in two steps: the pair gives a group key and an
 * index, and the group under that key gives the parameter. Bindings hold numbers instead of
 * pointers, so copy, save and load carry them over unchanged. The map by key is the main store,
 * while m_sorted_keys is a derived list that get_group reads and sort_groups rebuilds. Group flags
 * are derived too, by update_group_flags, once the parameters are in place.
 */
#include "plugins/scene_player/oxa_param_registry.h"

#include <cstring>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/params/param.h"
#include "engine/foundation/host_param_registry.h"
#include "plugins/scene_player/oxa_param_group.h"

OxaParamRegistryC::~OxaParamRegistryC() {
  if (get_original() == nullptr) clear();
}

OxaParamRegistryC* OxaParamRegistryC::create() {
  return new OxaParamRegistryC();
}

EditableC* OxaParamRegistryC::create_linked(EditableC* source) {
  return new OxaParamRegistryC(source);
}

// Builds fresh groups so that this registry can release them on its own; the bindings stay valid
// because the new groups sit under the same keys.
void OxaParamRegistryC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const OxaParamRegistryC*>(source);
  if (other == nullptr || other == this) return;
  clear();
  for (const auto& entry : other->m_groups) {
    auto* group = new OxaParamGroupC();
    group->copy(entry.second);
    m_groups.emplace(entry.first, group);
  }
  m_group_counter = other->m_group_counter;
  m_sorted_keys = other->m_sorted_keys;
  m_bindings = other->m_bindings;
  m_binding_order = other->m_binding_order;
  m_owner = other->m_owner;
}

void OxaParamRegistryC::restore(EditableC* source) {
  auto* other = dynamic_cast<OxaParamRegistryC*>(source);
  if (other == nullptr || other == this) return;
  if (get_original() == nullptr) {
    clear();
  } else {
    m_groups.clear();
  }
  m_groups = other->m_groups;
  m_group_counter = other->m_group_counter;
  m_sorted_keys = other->m_sorted_keys;
  m_bindings = other->m_bindings;
  m_binding_order = other->m_binding_order;
  m_owner = other->m_owner;
}

// An existing key wins and the name is then ignored. The new group's ID is the count before
// insertion, so the third group gets ID 2. get_group does not see the group until sort_groups has
// run.
int OxaParamRegistryC::add_group(int key, const char* name) {
  if (m_groups.count(key) != 0) return key;
  m_groups.emplace(key, new OxaParamGroupC(m_owner, name, get_group_count()));
  return key;
}

int OxaParamRegistryC::find_or_add_group(const char* name) {
  const char* wanted = name != nullptr ? name : "";
  for (const auto& entry : m_groups) {
    // Groups under keys below 1000 are passed over even when the name matches.
    if (entry.first >= FIRST_NAMED_KEY && std::strcmp(entry.second->get_name(), wanted) == 0) return entry.first;
  }
  // The counter goes up by one per new group, however far the loop below has to move. With counter
  // 0 and keys 1000 and 1001 taken, the group lands on 1002 and the counter becomes 1.
  int key = FIRST_NAMED_KEY + m_group_counter;
  ++m_group_counter;
  // A loaded registry may hold that key already: never overwrite a group.
  while (m_groups.count(key) != 0) ++key;
  m_groups.emplace(key, new OxaParamGroupC(m_owner, wanted, get_group_count()));
  sort_groups();
  return key;
}

OxaParamGroupC* OxaParamRegistryC::find_group(int key) const {
  const auto it = m_groups.find(key);
  return it == m_groups.end() ? nullptr : it->second;
}

OxaParamGroupC* OxaParamRegistryC::get_group(int ordinal) const {
  if (ordinal < 0 || ordinal >= static_cast<int>(m_sorted_keys.size())) return nullptr;
  return find_group(m_sorted_keys[static_cast<std::size_t>(ordinal)]);
}

// The ID is the group's size before the append, so in a group of three parameters the new one gets
// ID 3. On -1 nothing has been touched and the parameter is still the caller's.
int OxaParamRegistryC::bind_parameter(std::int32_t object_id, std::int32_t param_id, int group_key, ParamC* parameter,
                                      bool exposed) {
  OxaParamGroupC* group = find_group(group_key);
  if (group == nullptr || parameter == nullptr) return -1;
  const int index = group->get_param_count();
  parameter->set_id(index);
  parameter->set_parent(group);
  if (!exposed) parameter->set_flags(parameter->get_flags() | OxaParamGroupC::FLAG_NOT_EXPOSED);
  group->add_param(parameter);
  const BindingKey key(object_id, param_id);
  // A pair that is bound already keeps its first binding, although the new parameter has joined
  // the group. The order list grows together with the map, so both hold the same keys, which save
  // relies on.
  if (m_bindings.emplace(key, BindingC{group_key, index}).second) m_binding_order.push_back(key);
  return index;
}

ParamC* OxaParamRegistryC::get_parameter_at(int group_key, int index) const {
  const OxaParamGroupC* group = find_group(group_key);
  if (group == nullptr || index == -1) return nullptr;
  return group->get_param(index);
}

ParamC* OxaParamRegistryC::find_parameter(std::int32_t object_id, std::int32_t param_id) const {
  const auto it = m_bindings.find(BindingKey(object_id, param_id));
  if (it == m_bindings.end()) return nullptr;
  return get_parameter_at(it->second.group_key, it->second.index);
}

// Setting the counter to zero makes new named groups start at key 1000 again. The owner effect
// stays, so groups added afterwards still get it.
void OxaParamRegistryC::clear() {
  m_group_counter = 0;
  m_bindings.clear();
  m_binding_order.clear();
  if (get_original() == nullptr) {
    for (auto& entry : m_groups) release_object(entry.second);
  }
  m_groups.clear();
  m_sorted_keys.clear();
}

// Needs no comparison, because the map already walks its keys in ascending order. With keys 5,
// 1000 and 1001, ordinal 1 is key 1000.
void OxaParamRegistryC::sort_groups() {
  m_sorted_keys.clear();
  for (const auto& entry : m_groups) m_sorted_keys.push_back(entry.first);
}

void OxaParamRegistryC::update_group_flags() {
  for (auto& entry : m_groups) {
    OxaParamGroupC* group = entry.second;
    // Starts from hidden and looks for an exposed parameter, so an empty group ends up flagged as
    // well.
    bool all_hidden = true;
    for (int i = 0; i < group->get_param_count(); ++i) {
      const ParamC* p = group->get_param(i);
      if (p != nullptr && (p->get_flags() & OxaParamGroupC::FLAG_NOT_EXPOSED) == 0) all_hidden = false;
    }
    if (all_hidden) {
      group->add_flags(OxaParamGroupC::FLAG_NOT_EXPOSED);
    } else {
      group->del_flags(OxaParamGroupC::FLAG_NOT_EXPOSED);
    }
  }
}

// Writes the chunks in the order load expects them. Counts are 16 bits wide, so longer lists are
// cut to 65535 entries, which keeps the count true to what follows it.
int OxaParamRegistryC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_COUNTER, 1);
  writer->write_u16(m_group_counter);
  writer->end_chunk();

  writer->begin_chunk(CHUNK_GROUPS, 1);
  const std::size_t group_count = m_groups.size() > 0xFFFF ? 0xFFFF : m_groups.size();
  writer->write_u16(static_cast<std::uint16_t>(group_count));
  std::size_t written = 0;
  for (const auto& entry : m_groups) {
    if (written++ == group_count) break;
    writer->write_i32(entry.first);
    writer->begin_chunk(CHUNK_GROUP, 1);
    entry.second->save(writer);
    writer->end_chunk();
  }
  writer->end_chunk();

  writer->begin_chunk(CHUNK_BINDINGS, 1);
  const std::size_t binding_count = m_binding_order.size() > 0xFFFF ? 0xFFFF : m_binding_order.size();
  writer->write_u16(static_cast<std::uint16_t>(binding_count));
  for (std::size_t i = 0; i < binding_count; ++i) {
    const BindingKey& key = m_binding_order[i];
    const BindingC& binding = m_bindings.at(key);
    writer->write_i32(key.first);
    writer->write_i32(key.second);
    writer->write_i32(binding.group_key);
    writer->write_i32(binding.index);
  }
  return writer->end_chunk();
}

// Takes the chunks by position, so a missing one is reported as a read error instead of a normal
// end. When a later step fails, the groups already read stay, and sort_groups still runs so that
// get_group matches the map.
int OxaParamRegistryC::load(ChunkReaderC* reader) {
  clear();
  int r = reader->open_chunk();
  if (r != CHUNK_OK) return r == CHUNK_END ? CHUNK_READ_ERROR : r;
  std::uint16_t counter = 0;
  r = reader->read_u16(counter);
  reader->close_chunk();
  if (r != CHUNK_OK) return r;
  m_group_counter = counter;

  r = reader->open_chunk();
  if (r != CHUNK_OK) return r == CHUNK_END ? CHUNK_READ_ERROR : r;
  std::uint16_t group_count = 0;
  r = reader->read_u16(group_count);
  for (std::uint16_t i = 0; r == CHUNK_OK && i < group_count; ++i) {
    std::int32_t key = 0;
    r = reader->read_i32(key);
    if (r != CHUNK_OK) break;
    r = reader->open_chunk();
    if (r != CHUNK_OK) break;
    auto* group = new OxaParamGroupC();
    const int loaded = group->load(reader);
    reader->close_chunk();
    // A repeated key keeps the first group.
    if (!m_groups.emplace(key, group).second) release_object(group);
    // Checked after the insertion, so that a group that loaded badly already has an owner or has
    // been released.
    if (loaded != CHUNK_OK && loaded != CHUNK_END) r = loaded;
  }
  reader->close_chunk();
  if (r != CHUNK_OK) {
    sort_groups();
    return r == CHUNK_END ? CHUNK_READ_ERROR : r;
  }

  r = reader->open_chunk();
  if (r != CHUNK_OK) {
    sort_groups();
    return r == CHUNK_END ? CHUNK_READ_ERROR : r;
  }
  std::uint16_t binding_count = 0;
  // The status of the count alone decides the result. If the list breaks off, the complete
  // bindings read so far are kept and the partial one is dropped.
  const int count_status = reader->read_u16(binding_count);
  for (std::uint16_t i = 0; count_status == CHUNK_OK && i < binding_count; ++i) {
    std::int32_t words[4] = {};
    if (reader->read_i32(words[0]) != CHUNK_OK || reader->read_i32(words[1]) != CHUNK_OK ||
        reader->read_i32(words[2]) != CHUNK_OK || reader->read_i32(words[3]) != CHUNK_OK) {
      break;
    }
    const BindingKey key(words[0], words[1]);
    if (m_bindings.emplace(key, BindingC{words[2], words[3]}).second) m_binding_order.push_back(key);
  }
  reader->close_chunk();
  sort_groups();
  return count_status;
}

namespace {

int HookFindOrAddGroup(OxaParamRegistryC* registry, const char* name) {
  return registry->find_or_add_group(name);
}

int HookBindParameter(OxaParamRegistryC* registry, int32_t object_id, int32_t param_id, int group_key,
                      ParamC* parameter, bool exposed) {
  return registry->bind_parameter(object_id, param_id, group_key, parameter, exposed);
}

ParamC* HookFindParameter(OxaParamRegistryC* registry, int32_t object_id, int32_t param_id) {
  return registry->find_parameter(object_id, param_id);
}

}  // namespace

// The hooks take the registry as an argument, so one installed set serves whichever registry the
// caller passes.
void OxaParamRegistryC::InstallHostHooks() {
  HostParamRegistryHooks hooks;
  hooks.find_or_add_group = HookFindOrAddGroup;
  hooks.bind_parameter = HookBindParameter;
  hooks.find_parameter = HookFindParameter;
  SetHostParamRegistryHooks(hooks);
}

void OxaParamRegistryC::RemoveHostHooks() {
  SetHostParamRegistryHooks(HostParamRegistryHooks());
}
