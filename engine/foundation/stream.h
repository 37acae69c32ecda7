#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/object.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/stream_address_map.h"
#include "engine/foundation/stream_link.h"
#include "engine/foundation/stream_link_list.h"
#include "engine/foundation/stream_version.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"

class FileHandleC;
class PlayerContext;
class Spatial;

// Serialisation of a graph of engine objects. File form: the 21-byte header
// "Vexil3D Version 1.06" and the records; memory form: the records alone.
// References are stored as per-stream link IDs (registration index + 1 when
// saving) and resolved after every record has been read.
//
// Reads never run past the data: a read beyond it marks the stream failed and
// yields zeros. A class's Load uses ReadCount before it allocates for a count.
// Writes go through a bounded buffer sized from GetStreamSize.
class Stream {
 public:
  static const char TOP_LEVEL[];  // "Top Level"
  // Most objects on one chain of references a load accepts: the passes and
  // walks over a graph recurse along its references, so a deeper graph fails
  // the load instead of exhausting the stack later.
  static constexpr int MAX_LINK_DEPTH = 4096;

  Stream();
  virtual ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Top-level list; each entry holds one count.
  bool AddTopLevel(Object* object);
  void ClearTopLevel();
  int GetTopLevelCount() const { return static_cast<int>(m_top_level.size()); }
  Object* GetTopLevel(int index) const;
  bool IsTopLevel(const Object* object) const;
  bool RemoveTopLevel(Object* object);

  // Loading. The start offset is 0 for the memory form (version 1.06) and 21
  // for a whole file; size is the size of the whole data.
  bool LoadFromMemory(int start_offset, int size, const uint8_t* data);
  bool LoadFromFile(const std::string& path);
  // Saving: the memory form of everything reachable from the top-level list.
  bool SaveToBuffer(std::vector<uint8_t>& data);
  bool SaveToFile(const std::string& path);

  const StreamVersion& GetVersion() const { return m_version; }

  // Passes over the graph.
  virtual int ResolveHostFiles(PlayerContext* context);
  virtual int ExportHostParameters(PlayerContext* context);
  virtual void CollectHostFiles(std::vector<FileHandleC*>& files);
  virtual void RegisterAll();
  virtual void ClearRegistration();
  virtual void ChooseBufferUsage();
  virtual void PostLoadAll();
  void CreateVertexBuffers();
  void ReleaseVertexBuffers();
  int GetTotalStreamSize();
  int GetTotalMemorySize();

  // Registration (saving and the passes).
  bool IsRegistered(const Object* object) const;
  // Enters the object; false when it is already registered.
  bool Enroll(Object* object);
  int GetRegisteredCount() const { return static_cast<int>(m_registered.size()); }
  Object* GetRegistered(int index) const;
  // The link ID written for a reference: 0 for null or an unregistered object.
  uint32_t GetLinkId(const Object* object) const;

  // Reading, used by the classes' Load.
  std::size_t GetBytesLeft() const;
  bool HasFailed() const { return m_failed; }
  // Marks the load failed (for a class that finds its record unusable).
  void Fail() { m_failed = true; }
  bool Read(void* data, std::size_t size);
  bool Read(int32_t& value);
  bool Read(uint32_t& value);
  bool Read(float& value);
  bool Read(uint8_t& value);
  bool Read(bool& value);
  bool Read(Vector2& value);
  bool Read(Vector3& value);
  bool Read(ColorRGB& value);
  bool Read(Quaternion& value);
  bool Read(Matrix3& value);
  // A count that must be at least 0 and leave room for count x bytes_per_element
  // bytes; otherwise the load fails and the count reads 0.
  bool ReadCount(int32_t& count, std::size_t bytes_per_element);
  // A text; length 0 reads as null.
  bool ReadString(std::unique_ptr<char[]>& text);
  bool ReadString(std::string& text);
  // A reference: reads the link ID onto the object's pending list.
  void ReadLink(StreamLink& link);

  // The object made by a factory: a StreamLink for it, kept with the stream,
  // and a count on the object that the stream holds until the load ends.
  StreamLink& CreateLink(Object* object);
  // What every concrete class's CreateFromStream does: a new T made with args,
  // its link, and its Load. The object is counted from the start, so memory
  // that runs out on the way frees it; the stream holds it until the load ends.
  template <class T, class... Args>
  Object* LoadNew(Args&&... args) {
    const RefPtr<Object> object(new T(std::forward<Args>(args)...));
    object->Load(*this, CreateLink(object.Get()));
    return object.Get();
  }
  // Enters (link ID -> link) in the address map; false for 0, which is never entered.
  // Of two records with one link ID the first read is the one linked.
  bool EnterLink(uint32_t link_id, StreamLink& link);

  // Linking, used by the classes' Link: the next pending reference, resolved
  // only to an object of the expected class (otherwise null and a failed load).
  Object* ResolveLink(StreamLink& link, const TypeRecord& expected);
  template <class T>
  T* ResolveLink(StreamLink& link) {
    return static_cast<T*>(ResolveLink(link, T::TYPE));
  }
  // Records a refused link (for example one that would close a cycle).
  void RefuseLink() { m_link_failed = true; }
  bool HasLinkFailed() const { return m_link_failed; }

  // Writing, used by the classes' Save.
  bool Write(const void* data, std::size_t size);
  bool Write(int32_t value);
  bool Write(uint32_t value);
  bool Write(float value);
  bool Write(uint8_t value);
  bool Write(bool value);
  bool Write(const Vector2& value);
  bool Write(const Vector3& value);
  bool Write(const ColorRGB& value);
  bool Write(const Quaternion& value);
  bool Write(const Matrix3& value);
  // Length (0 for null) and the bytes.
  bool WriteString(const char* text);
  bool WriteString(const std::string& text);
  void WriteLink(const Object* object);
  int GetPosition() const { return m_position; }

  // Bytes of a stored text.
  static int GetStringSize(const char* text);

 private:
  bool ReadRecord();
  // A text as a view into the data being read.
  bool ReadText(std::string_view& text);
  // Fills the top-level set from the list when a load has appended to the list alone.
  void IndexTopLevel() const;
  void LinkAll();
  void BreakHeldCycles();
  // Releases every reference by which loaded objects can hold one another
  // (those BreakHeldCycles walks), so that a load given up part-way through
  // linking frees all it made; allocates nothing.
  void CutHeldLinks();
  void FixControllerBackLinks();
  bool LinkDepthWithinLimit();
  // Runs visit on every registered object, holding those already counted.
  template <class Visit>
  void VisitRegistered(Visit visit) {
    HoldRegistered();
    for (Object* object : m_registered) visit(*object);
  }
  // The same over the registered objects that derive from T.
  template <class T, class Visit>
  void VisitRegisteredOf(Visit visit) {
    VisitRegistered([&visit](Object& object) {
      if (T* as_t = object.CastTo<T>()) visit(*as_t);
    });
  }
  // Registers, ORs one host hook over every registered object and clears.
  template <class Hook>
  int CombineHostHook(Hook hook) {
    RegisterAll();
    int bits = 0;
    VisitRegistered([&](Object& object) { bits |= hook(object); });
    ClearRegistration();
    return bits;
  }
  // Registers, sums one size over every registered object (saturating) and clears.
  int SumRegistered(int (Object::*size)() const);
  void EndLoad();
  void HoldRegistered();

  StreamVersion m_version;
  std::vector<RefPtr<Object>> m_top_level;
  // The same objects, for membership tests; filled on first use after a load.
  mutable std::unordered_set<const Object*> m_top_level_set;
  mutable bool m_top_level_indexed = true;

  // Loading.
  StreamLinkList m_links;
  StreamAddressMap m_address_map{m_links};
  // The controllers linked.
  std::vector<Controller*> m_linked_controllers;
  std::vector<RefPtr<Object>> m_loaded;
  const uint8_t* m_read_data = nullptr;
  // Set from the first link until BreakHeldCycles has run: while set, ending
  // the load cuts every held link first.
  bool m_cycles_pending = false;
  // Room for CutHeldLinks, made before linking starts.
  std::vector<RefPtr<Spatial>*> m_held_scratch;
  bool m_failed = false;
  bool m_link_failed = false;

  // Registration.
  std::unordered_map<const Object*, uint32_t> m_registered_ids;
  std::vector<Object*> m_registered;
  // Counts taken on the registered objects while a pass runs their hooks, so
  // that a hook dropping a reference frees nothing still listed; released by
  // ClearRegistration.
  std::vector<RefPtr<Object>> m_registration_holds;

  // Writing.
  std::vector<uint8_t> m_write_buffer;
  bool m_write_failed = false;

  int m_buffer_size = 0;
  int m_position = 0;
};
