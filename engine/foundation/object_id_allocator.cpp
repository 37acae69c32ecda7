/*
 * Every call works on a single counter kept in the engine state, and only Allocate and Reserve
 * move it.
 */
#include "engine/foundation/object_id_allocator.h"

#include <limits>

#include "engine/foundation/engine_state.h"

ObjectIdAllocator& ObjectIdAllocator::Instance() {
  return GetEngineState().id_allocator;
}

int32_t ObjectIdAllocator::Allocate() {
  ObjectIdAllocator& a = Instance();
  const int32_t id = a.m_next;
  // The limit is tested before adding because signed overflow is undefined.
  a.m_next = (a.m_next == std::numeric_limits<int32_t>::max()) ? 1 : a.m_next + 1;
  return id;
}

void ObjectIdAllocator::Reserve(int32_t id) {
  ObjectIdAllocator& a = Instance();
  // With m_next at 5, reserving 9 makes the next ID 10, while reserving 3 changes nothing.
  if (id >= a.m_next && id <= RESERVE_CEILING) a.m_next = id + 1;
}

bool ObjectIdAllocator::IsReserved(int32_t id) {
  return id < Instance().m_next;
}
