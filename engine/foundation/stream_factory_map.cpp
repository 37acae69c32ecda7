/*
 * Keeps the stream factories by type name in a map owned by the engine state. Registration creates
 * the map on demand, lookups tolerate its absence, and destruction returns the state to where a
 * later registration can start again.
 */
#include "engine/foundation/stream_factory_map.h"

#include <memory>

#include "engine/foundation/engine_state.h"
#include "engine/foundation/type_record.h"

namespace {

// Returned by reference so that Register can fill the owning pointer and DestroyStreamFactoryMap
// can reset it.
std::unique_ptr<StreamFactoryMap>& MapPointer() {
  return GetEngineState().factories;
}

}  // namespace

StreamFactoryMap* StreamFactoryMap::Get() {
  return MapPointer().get();
}

void StreamFactoryMap::Register(const std::string& type_name, const StreamFactory& factory) {
  std::unique_ptr<StreamFactoryMap>& map = MapPointer();
  if (!map) map.reset(new StreamFactoryMap());
  map->m_entries[type_name] = factory;
}

const StreamFactory* StreamFactoryMap::Find(std::string_view type_name) {
  const StreamFactoryMap* map = Get();
  if (map == nullptr) return nullptr;
  const auto it = map->m_entries.find(type_name);
  // Points into the map node, so it survives further registrations but not
  // DestroyStreamFactoryMap.
  return it == map->m_entries.end() ? nullptr : &it->second;
}

int RegisterStreamFactory(const TypeRecord& type, CreateFromStreamFunction create_from_stream,
                          CreateDefaultFunction create_default) {
  StreamFactory factory;
  factory.create_from_stream = create_from_stream;
  factory.create_default = create_default;
  StreamFactoryMap::Register(type.GetName(), factory);
  return 0;
}

void DestroyStreamFactoryMap() {
  std::unique_ptr<StreamFactoryMap>& map = MapPointer();
  if (map) map->m_entries.clear();
  map.reset();
}
