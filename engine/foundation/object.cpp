/*
 * Implements what engine objects share: identity, name, user data, streaming and the controller
 * chain. Loading takes two steps: Load reads the plain fields and a link, and Link later turns
 * that link into the head of the chain. The chain runs from the head through each controller's
 * next link while the controllers point back at their object, so attaching, detaching and
 * destruction update both directions. Attaching or detaching at the head calls
 * OnControllerChainChanged; a change farther down advances ControllerLookup instead.
 */
#include "engine/foundation/object.h"

#include <cstring>
#include <unordered_set>

#include "engine/foundation/controller.h"
#include "engine/foundation/controller_lookup.h"
#include "engine/foundation/engine_state.h"
#include "engine/foundation/object_id_allocator.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/weak_link.h"

const TypeRecord Object::TYPE("QsgObject", nullptr);

namespace {

// Null matches nothing, not even another null, so searching for a null name does not find unnamed
// objects.
bool NamesEqual(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

Object::Object() : m_id(ObjectIdAllocator::Allocate()) {
  ++GetEngineState().live_objects;
}

void DestroyObject(Object* object) {
  // Weak links read null for the whole of the destruction.
  object->ClearWeakAnchor();
  delete object;
}

// The anchor is made on the first request and shared by later ones; each call takes one more hold
// on it.
WeakAnchor* HoldWeakAnchor(Object* object) {
  if (object == nullptr) return nullptr;
  if (object->m_anchor == nullptr) object->m_anchor = new WeakAnchor(object);
  object->m_anchor->Hold();
  return object->m_anchor;
}

void Object::ClearWeakAnchor() {
  if (m_anchor == nullptr) return;
  WeakAnchor* anchor = m_anchor;
  // The member is emptied before the anchor is told, so a second call finds nothing left to do.
  m_anchor = nullptr;
  anchor->Clear();
}

Object::~Object() {
  // Returns at once when DestroyObject has already cleared the anchor.
  ClearWeakAnchor();
  // Controllers that still point back at this object forget it before the chain is released.
  for (Controller* c = m_first_controller; c != nullptr; c = c->m_next) {
    // Weak links to this object read null by now, so the test asks what the link was set to, not
    // what it reads.
    if (c->m_object.WasSetTo(this)) c->SetObject(nullptr);
  }
  m_first_controller = nullptr;
  --GetEngineState().live_objects;
}

int Object::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

int Object::GetLiveObjectCount() {
  return GetEngineState().live_objects;
}

// Reads in the order Save writes after the type name: link ID, name, host link, object ID,
// controller link. A field added to one must be added at the same place in the other.
void Object::Load(Stream& stream, StreamLink& link) {
  uint32_t link_id = 0;
  stream.Read(link_id);
  stream.EnterLink(link_id, link);
  stream.ReadString(m_name);
  stream.Read(m_host_link);
  int32_t id = 0;
  // A failed read keeps the ID the constructor allocated.
  if (stream.Read(id)) {
    m_id = id;
    ObjectIdAllocator::Reserve(id);
  }
  stream.ReadLink(link);
}

// Walks with its own stack and a set of visited objects, so it ends even on links that already
// form a loop, and a long chain does not deepen the call stack. A controller is an object too, so
// both its first and its next controller are followed.
bool Object::ControllerLinksReach(const Object* target) const {
  std::vector<const Object*> pending{this};
  std::unordered_set<const Object*> seen;
  while (!pending.empty()) {
    const Object* o = pending.back();
    pending.pop_back();
    if (o == target) return true;
    if (!seen.insert(o).second) continue;
    if (o->m_first_controller) pending.push_back(o->m_first_controller.Get());
    if (const Controller* c = o->CastTo<Controller>()) {
      if (c->m_next) pending.push_back(c->m_next.Get());
    }
  }
  return false;
}

void Object::Link(Stream& stream, StreamLink& link) {
  m_first_controller = stream.ResolveLink<Controller>(link);
  OnControllerChainChanged();
}

bool Object::Register(Stream& stream) {
  // When Enroll declines the object, the controllers below it are not visited from here.
  if (!stream.Enroll(this)) return false;
  if (m_first_controller) m_first_controller->Register(stream);
  return true;
}

void Object::Save(Stream& stream) const {
  stream.WriteString(GetTypeRecord()->GetName());
  stream.Write(stream.GetLinkId(this));
  stream.WriteString(m_name.get());
  stream.Write(m_host_link);
  stream.Write(m_id);
  stream.WriteLink(m_first_controller);
}

StringTree* Object::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("ID =", m_id));
  tree->AddString(FormatBool("host link", m_host_link != 0));
  for (Controller* c = m_first_controller; c != nullptr; c = c->GetNextController()) {
    tree->AddChild(c->BuildStringTree(false));
  }
  return tree;
}

int Object::GetMemorySize() const {
  return BASE_MEMORY_SIZE + (m_name ? static_cast<int>(std::strlen(m_name.get())) + 1 : 0);
}

// The fixed 21 bytes must follow any change to the fields in Save. Strings count without their
// terminating null here, while GetMemorySize includes it.
int Object::GetStreamSize() const {
  return static_cast<int>(std::strlen(GetTypeRecord()->GetName())) +
         (m_name ? static_cast<int>(std::strlen(m_name.get())) : 0) + 21;
}

bool Object::EnterUserData(int key, const UserDataField& field) {
  if (FindUserData(key) != nullptr) return false;
  m_user_data.push_back(UserDataEntry{key, field});
  return true;
}

const Object::UserDataEntry* Object::FindUserData(int key) const {
  for (const UserDataEntry& entry : m_user_data) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

bool Object::AddUserData(int key, void* field) {
  // With kind UNKNOWN and size 0, GetUserData returns the address, but GetUserDataOfKind gives
  // null when asked for a real kind and size.
  return EnterUserData(key, UserDataField{field, UserDataKind::UNKNOWN, 0});
}

int Object::RemoveUserData(int key) {
  const UserDataEntry* entry = FindUserData(key);
  if (entry == nullptr) return 0;
  // The entry lies inside the vector, so its distance from the start is its index: 2 for the third
  // entry.
  m_user_data.erase(m_user_data.begin() + (entry - m_user_data.data()));
  return 1;
}

void* Object::GetUserData(int key) const {
  const UserDataEntry* entry = FindUserData(key);
  return entry == nullptr ? nullptr : entry->field.address;
}

void* Object::GetUserDataOfKind(int key, UserDataKind kind, std::size_t size) const {
  const UserDataEntry* entry = FindUserData(key);
  if (entry == nullptr || entry->field.kind != kind || entry->field.size != size) return nullptr;
  return entry->field.address;
}

int Object::SaveHostData(ChunkWriterC&) {
  return 0;
}
int Object::LoadHostData(ChunkReaderC&) {
  return 0;
}
int Object::ResolveHostFiles(PlayerContext*) {
  return 0;
}
void Object::CollectHostFiles(std::vector<FileHandleC*>&) {}
int Object::ExportHostParameters(PlayerContext*) {
  return 0;
}

Object* Object::FindByName(const char* name) {
  return NamesEqual(m_name.get(), name) ? this : nullptr;
}

void Object::CollectByName(const char* name, std::vector<Object*>& found) {
  if (NamesEqual(m_name.get(), name)) found.push_back(this);
}

Object* Object::Clone() const {
  return nullptr;
}

void Object::PostLoad() {}

void Object::SetName(const char* name) {
  if (name == nullptr) {
    m_name.reset();
    return;
  }
  // The copy is finished before the old name is freed, so passing the object's own GetName()
  // works.
  const std::size_t length = std::strlen(name);
  std::unique_ptr<char[]> copy(new char[length + 1]);
  std::memcpy(copy.get(), name, length + 1);
  m_name = std::move(copy);
}

bool Object::HasName(const char* name) const {
  return NamesEqual(m_name.get(), name);
}

Controller* Object::GetFirstController() const {
  return m_first_controller;
}

Controller* Object::FindControllerByParamId(int param_id) const {
  return Controller::FindInChain(m_first_controller, param_id);
}

// Appends at the end of the chain. Returns false with nothing changed for null, for a controller
// that already has an object, and for one whose links would close a loop.
bool Object::AttachController(Controller* controller) {
  if (controller == nullptr || controller->m_object != nullptr) return false;
  Controller* last = m_first_controller;
  while (last != nullptr && last->m_next != nullptr) last = last->m_next;
  // Appending must not close a loop through this object or its chain.
  if (controller->ControllerLinksReach(this)) return false;
  // If the new controller already led to the last one, linking the last one to it would make the
  // chain endless.
  if (last != nullptr && controller->ControllerLinksReach(last)) return false;
  if (last == nullptr) {
    m_first_controller = controller;
    OnControllerChainChanged();
  } else {
    last->m_next = controller;
    ControllerLookup::Advance();
  }
  controller->SetObject(this);
  return true;
}

bool Object::DetachController(Controller* controller) {
  if (controller == nullptr || m_first_controller == nullptr) return false;
  Controller* previous = nullptr;
  Controller* c = m_first_controller;
  while (c != nullptr && c != controller) {
    previous = c;
    c = c->m_next;
  }
  if (c == nullptr) return false;
  controller->SetObject(nullptr);
  // The chain may hold the last reference, so this one keeps the controller alive until its next
  // link has been cleared; it may be freed on return.
  RefPtr<Controller> keep(controller);
  if (previous == nullptr) {
    m_first_controller = controller->m_next;
  } else {
    previous->m_next = controller->m_next;
  }
  // In a chain A, B, C, detaching B links A to C; clearing B's link keeps B from still leading
  // into the chain.
  controller->m_next = nullptr;
  ControllerLookup::Advance();
  if (previous == nullptr) OnControllerChainChanged();
  return true;
}
