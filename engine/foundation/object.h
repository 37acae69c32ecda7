#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/type_record.h"

class ChunkReaderC;
class ChunkWriterC;
class Controller;
class FileHandleC;
class PlayerContext;
class Stream;
class StreamLink;
class StringTree;
class WeakAnchor;

// What a user-data field holds, recorded when the owner enters it, so that a
// writer can refuse a field of another kind or size.
enum class UserDataKind : uint8_t { UNKNOWN = 0, BYTE = 1, INT32 = 2, FLOAT = 3, OTHER = 4 };

// Root of every engine class: reference count, user-data map (parameter ID
// to the address of an animatable field), host-link flag, name, 32-bit ID and
// the head of the controller chain. Objects start with count 0 and are freed
// by the RefPtr release that brings the count back to 0.
class Object {
 public:
  static const TypeRecord TYPE;

  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static int RegisterStreamFactory();

  // Type records.
  virtual const TypeRecord* GetTypeRecord() const { return &TYPE; }
  bool IsExactly(const TypeRecord& type) const { return GetTypeRecord() == &type; }
  bool IsDerived(const TypeRecord& type) const { return GetTypeRecord()->IsDerived(type); }
  Object* CastTo(const TypeRecord& type) { return IsDerived(type) ? this : nullptr; }
  const Object* CastTo(const TypeRecord& type) const { return IsDerived(type) ? this : nullptr; }
  template <class T>
  T* CastTo() {
    return IsDerived(T::TYPE) ? static_cast<T*>(this) : nullptr;
  }
  template <class T>
  const T* CastTo() const {
    return IsDerived(T::TYPE) ? static_cast<const T*>(this) : nullptr;
  }

  // Stream operations; each subclass handles its base first.
  virtual void Load(Stream& stream, StreamLink& link);
  virtual void Link(Stream& stream, StreamLink& link);
  virtual bool Register(Stream& stream);
  virtual void Save(Stream& stream) const;
  // Debug description; no pass of the player builds one (null here).
  virtual StringTree* BuildStringTree(bool full) const;
  virtual int GetMemorySize() const;
  // Exactly the bytes Save writes.
  virtual int GetStreamSize() const;

  // User-data map.
  virtual bool AddUserData(int key, void* field);
  virtual int RemoveUserData(int key);
  virtual void* GetUserData(int key) const;
  // The field under that key when it was entered with that kind and size, else null.
  virtual void* GetUserDataOfKind(int key, UserDataKind kind, std::size_t size) const;

  // Host hooks; they return error bits.
  virtual int SaveHostData(ChunkWriterC& writer);
  virtual int LoadHostData(ChunkReaderC& reader);
  virtual int ResolveHostFiles(PlayerContext* context);
  virtual void CollectHostFiles(std::vector<FileHandleC*>& files);
  virtual int ExportHostParameters(PlayerContext* context);

  // Case-sensitive name searches over this object and what it holds.
  virtual Object* FindByName(const char* name);
  virtual void CollectByName(const char* name, std::vector<Object*>& found);

  virtual Object* Clone() const;
  virtual void PostLoad();

  // Names: null when unnamed.
  void SetName(const char* name);
  const char* GetName() const { return m_name.get(); }
  bool HasName(const char* name) const;

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  bool GetHostLink() const { return m_host_link != 0; }
  void SetHostLink(bool host_link) { m_host_link = host_link ? 1 : 0; }

  // Controller chain.
  Controller* GetFirstController() const;
  // The first controller of the chain driving that parameter; a pass walks
  // the chain once for each parameter (Controller::FindInChain).
  Controller* FindControllerByParamId(int param_id) const;
  bool AttachController(Controller* controller);
  bool DetachController(Controller* controller);

  // Reference counting, used by RefPtr.
  void IncrementReferences() { ++m_references; }
  int DecrementReferences() { return --m_references; }
  int GetReferences() const { return m_references; }

  static int GetLiveObjectCount();

  // True when target is this object or is reached from it through first-controller and next-controller links.
  bool ControllerLinksReach(const Object* target) const;

  static constexpr int BASE_MEMORY_SIZE = 64;

 protected:
  // Only the release that brings the count to 0 frees an object.
  friend void DestroyObject(Object* object);
  friend WeakAnchor* HoldWeakAnchor(Object* object);
  virtual ~Object();
  // What constructors use to enter their animatable fields; a key present keeps its first entry.
  template <class T>
  void InsertUserData(int key, T* field) {
    EnterUserData(key, UserDataField{field, KindOf<T>(), sizeof(T)});
  }
  // Called after the head of the controller chain was set or cleared.
  virtual void OnControllerChainChanged() {}

 private:
  friend class Controller;
  friend class Stream;

  struct UserDataField {
    void* address;
    UserDataKind kind;
    std::size_t size;
  };
  struct UserDataEntry {
    int key;
    UserDataField field;
  };
  // Tells the weak links to this object that it has gone.
  void ClearWeakAnchor();
  // Adds the entry unless the key is present; whether it was added.
  bool EnterUserData(int key, const UserDataField& field);
  const UserDataEntry* FindUserData(int key) const;
  template <class T>
  static constexpr UserDataKind KindOf() {
    if (std::is_same<T, float>::value) return UserDataKind::FLOAT;
    if (std::is_same<T, int32_t>::value) return UserDataKind::INT32;
    if (sizeof(T) == 1 && (std::is_integral<T>::value || std::is_enum<T>::value)) return UserDataKind::BYTE;
    return UserDataKind::OTHER;
  }

  // The update passes read the controller chain of every node: it comes first.
  RefPtr<Controller> m_first_controller;
  int m_references = 0;
  int32_t m_id;
  uint8_t m_host_link = 0;
  // A few entries an object: a list searched in turn.
  std::vector<UserDataEntry> m_user_data;
  std::unique_ptr<char[]> m_name;
  // Shared with the weak links to this object; made when the first is set.
  WeakAnchor* m_anchor = nullptr;
};
