#include "engine/foundation/object_id_allocator.h"

#include <limits>

#include "engine/foundation/engine_state.h"

ObjectIdAllocator& ObjectIdAllocator::Instance() {
  return GetEngineState().id_allocator;
}

int32_t ObjectIdAllocator::Allocate() {
  ObjectIdAllocator& a = Instance();
  for (;;) {
    const int32_t id = a.m_next;
    a.m_next = (a.m_next == std::numeric_limits<int32_t>::max()) ? 1 : a.m_next + 1;
    if (a.m_reserved.find(id) == a.m_reserved.end()) return id;
  }
}

void ObjectIdAllocator::Reserve(int32_t id) {
  Instance().m_reserved.insert(id);
}

bool ObjectIdAllocator::IsReserved(int32_t id) {
  return Instance().m_reserved.count(id) != 0;
}
