/*
 * Saves a graph of engine objects as a flat run of records, rebuilds it from them and runs passes
 * over its objects. Loading reads record after record, then resolves the stored link IDs to
 * pointers, cuts reference loops, checks the controllers' back pointers and measures the depth, in
 * that order; a load that fails in one of these steps ends with an empty top-level list. Saving,
 * the size totals and the host hooks register the objects, walk the registered list and clear it
 * within one call, while PostLoadAll and the buffer passes work on a registration the caller has
 * made. Reading and writing share the buffer size and position, so a stream can do only one of
 * them at a time.
 */
#include "engine/foundation/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/foundation/controller.h"
#include "engine/foundation/controller_lookup.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/index_repairs.h"
#include "engine/foundation/node.h"
#include "engine/foundation/smart_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream_factory_map.h"

const char Stream::TOP_LEVEL[] = "Top Level";

namespace {

// The marker as WriteString stores it: a 4-byte length and the 9 characters of "Top Level", 13
// bytes. SaveToBuffer sizes its buffer with this, so it has to follow any change to TOP_LEVEL.
constexpr int kTopLevelMarkerSize = 4 + 9;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// The current name of an old type name; empty when the name is current.
std::string RenamedType(std::string_view name) {
  std::string renamed;
  // Swaps the three-letter prefix and keeps the rest: "ZupNode" becomes "QsgNode".
  if (name.size() >= 3 && name.compare(0, 3, "Zup") == 0) renamed.assign("Qsg").append(name.substr(3));
  const std::string_view current = renamed.empty() ? name : std::string_view(renamed);
  // Tested after the prefix swap, so both renamings can apply in one call:
  // "ZupSmartVector3DataContainer" ends as "QsgSmartVector3fDataContainer".
  if (current == "QsgSmartVector3DataContainer") return "QsgSmartVector3fDataContainer";
  if (current == "QsgSmartVector2DataContainer") return "QsgSmartVector2fDataContainer";
  return renamed;
}

}  // namespace

Stream::Stream() = default;

// Virtual calls made here reach Stream's own ClearRegistration, not an override: the derived part
// is already destroyed. EndLoad still matters, since a load left by an exception has not released
// its objects.
Stream::~Stream() {
  ClearRegistration();
  ClearTopLevel();
  EndLoad();
}

// Refuses null and duplicates. The set has to be brought up to date first, because a load appends
// to the list alone and a stale set would let a loaded object in twice.
bool Stream::AddTopLevel(Object* object) {
  if (object == nullptr) return false;
  IndexTopLevel();
  if (!m_top_level_set.insert(object).second) return false;
  m_top_level.emplace_back(object);
  return true;
}

void Stream::ClearTopLevel() {
  // The counts are dropped when this local goes out of scope, after the list and the set are
  // already empty, so a destructor that runs then finds the stream in a consistent state.
  std::vector<RefPtr<Object>> released;
  released.swap(m_top_level);
  m_top_level_set.clear();
  m_top_level_indexed = true;
}

// Rebuilds the set at most once after a load. It is const because membership tests need it too,
// hence the mutable members.
void Stream::IndexTopLevel() const {
  if (m_top_level_indexed) return;
  m_top_level_set.clear();
  m_top_level_set.reserve(m_top_level.size());
  for (const RefPtr<Object>& object : m_top_level) m_top_level_set.insert(object.Get());
  m_top_level_indexed = true;
}

Object* Stream::GetTopLevel(int index) const {
  if (index < 0 || index >= GetTopLevelCount()) return nullptr;
  return m_top_level[static_cast<std::size_t>(index)];
}

bool Stream::IsTopLevel(const Object* object) const {
  IndexTopLevel();
  return m_top_level_set.count(object) != 0;
}

// The set answers first, so an object that is not listed costs no scan. Erasing the list entry
// drops its count and may free the object; the pointer must not be used afterwards unless the
// caller holds a count of its own.
bool Stream::RemoveTopLevel(Object* object) {
  IndexTopLevel();
  if (m_top_level_set.erase(object) == 0) return false;
  for (auto it = m_top_level.begin(); it != m_top_level.end(); ++it) {
    if (it->Get() == object) {
      m_top_level.erase(it);
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- loading

bool Stream::LoadFromMemory(int start_offset, int size, const uint8_t* data) {
  // The previous contents go before the arguments are checked, so even a refused call leaves the
  // top-level list empty.
  ClearTopLevel();
  EndLoad();
  m_failed = false;
  m_link_failed = false;
  // The memory form has no header to tell its version, so the current one is assumed. With another
  // offset m_version stays as the caller set it, which LoadFromFile relies on.
  if (start_offset == 0) m_version = StreamVersion(StreamVersion::CURRENT_MAJOR, StreamVersion::CURRENT_MINOR);
  // The size includes the skipped start: offset 21 and size 100 leave 79 bytes of records. Null
  // data passes only with size 0, which loads as an empty graph and succeeds.
  if (start_offset < 0 || size < start_offset || (data == nullptr && size > 0)) return false;
  m_buffer_size = size;
  m_position = start_offset;
  m_read_data = data;

  bool ok = true;
  // There is no record count; the records must end exactly at the end of the data, and a partial
  // last record fails the load.
  while (m_position < m_buffer_size) {
    if (!ReadRecord()) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // The effect nodes hold one spatial each.
    m_held_scratch.reserve(4);
    // Nothing returns early while this is set, so an EndLoad that finds it set follows an
    // exception, such as a failed allocation during linking. The objects may then hold one another
    // in loops, and dropping the stream's counts would not free them.
    m_cycles_pending = true;
    LinkAll();
    // Must come before FixControllerBackLinks, whose numbering walk starts from controllers
    // without a next one and would never reach those on a closed loop.
    BreakHeldCycles();
    m_cycles_pending = false;
    FixControllerBackLinks();
    ok = !m_link_failed && LinkDepthWithinLimit();
  }
  if (!ok) ClearTopLevel();
  // Drops the stream's counts. From here an object lives only through the top-level list or a
  // counted reference from another object, so a record nothing refers to is freed.
  EndLoad();
  return ok;
}

// Reads one record: an optional top-level marker, the type name and the body, which the type's
// factory consumes.
bool Stream::ReadRecord() {
  std::string_view type_name;
  if (!ReadText(type_name)) return false;
  bool top_level = false;
  if (type_name == TOP_LEVEL) {
    top_level = true;
    if (!ReadText(type_name)) return false;
  }
  const std::string renamed = RenamedType(type_name);
  // An unknown type has to end the load: the record carries no length of its own, so the start of
  // the next one cannot be found.
  const StreamFactory* factory = StreamFactoryMap::Find(renamed.empty() ? type_name : std::string_view(renamed));
  if (factory == nullptr || factory->create_from_stream == nullptr) return false;
  Object* object = factory->create_from_stream(*this);
  if (object == nullptr) return false;
  // CreateLink has usually put the object last in m_loaded already. A factory that did not go
  // through it gets the stream's count here.
  if (m_loaded.empty() || m_loaded.back().Get() != object) {
    // Counted first: an object the list cannot take is freed.
    const RefPtr<Object> held(object);
    m_loaded.push_back(held);
  }
  // Load returns nothing, so a read past the end inside it shows only in this flag. The test comes
  // after the object is held, so that EndLoad frees it.
  if (m_failed) return false;
  if (top_level) {
    // A record's object is new: it cannot be in the list yet.
    m_top_level.emplace_back(object);
    m_top_level_indexed = false;
  }
  return true;
}

// Copies nothing: the view points into the caller's data and is valid only while that data is. A
// length of 0 or less is an empty text and succeeds; one longer than the bytes left fails the
// stream.
bool Stream::ReadText(std::string_view& text) {
  text = std::string_view();
  int32_t length = 0;
  if (!Read(length)) return false;
  if (length < 1) return true;
  if (static_cast<std::size_t>(length) > GetBytesLeft()) {
    m_failed = true;
    return false;
  }
  text = std::string_view(reinterpret_cast<const char*>(m_read_data + m_position), static_cast<std::size_t>(length));
  m_position += length;
  return true;
}

// Runs after the last record is read, so a reference may name a record that comes later in the
// data. Each object's Link takes its pending IDs in turn.
void Stream::LinkAll() {
  m_address_map.Seal();
  m_address_map.ForEach([this](StreamLink& link) {
    Object* object = link.GetObject();
    object->Link(*this, link);
    // Noted while they are at hand, for the back links.
    if (Controller* controller = object->CastTo<Controller>()) m_linked_controllers.push_back(controller);
  });
}

// Example with A -> B -> C along the next links: C is the root, and the walk enters C, B, A at 0,
// 1, 2 and leaves A, B, C at 3, 4, 5. If an object's first controller is A, C is held, since 0 <=
// 2 and 3 <= 5. If the first is B, A is not held, since 2 <= 1 is false, and A's object is
// cleared.
void Stream::FixControllerBackLinks() {
  // A controller keeps its object only while that object's chain holds it, so
  // the plain back pointer never outlives its target. The next links form a
  // forest (loops are cut already); a controller lies on an object's chain
  // exactly when the chain's first controller is in its subtree of the
  // reversed forest, which one numbering walk answers for all of them.
  std::vector<Controller*> controllers;
  std::unordered_map<const Controller*, std::size_t> index;
  for (Controller* c : m_linked_controllers) {
    // Gives each controller a dense number, its place in controllers, and skips repeats; the
    // vectors below are indexed by that number.
    if (index.emplace(c, controllers.size()).second) controllers.push_back(c);
  }
  if (controllers.empty()) return;
  const std::size_t n = controllers.size();
  std::vector<std::vector<std::size_t>> previous(n);
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i) {
    const Controller* next = controllers[i]->m_next;
    const auto it = next != nullptr ? index.find(next) : index.end();
    // A controller with no next one, or whose next one was not linked in this load, starts a tree
    // of its own.
    if (it == index.end()) {
      roots.push_back(i);
    } else {
      previous[it->second].push_back(i);
    }
  }
  std::vector<std::size_t> enter(n, 0), leave(n, 0);
  std::size_t clock = 0;
  std::vector<std::pair<std::size_t, std::size_t>> walk;
  for (std::size_t root : roots) {
    enter[root] = clock++;
    walk.emplace_back(root, 0);
    while (!walk.empty()) {
      auto& [node, child] = walk.back();
      if (child < previous[node].size()) {
        // The target is copied and child advanced before the push, because emplace_back may move
        // the pair that node and child refer to.
        const std::size_t next = previous[node][child++];
        enter[next] = clock++;
        walk.emplace_back(next, 0);
      } else {
        leave[node] = clock++;
        walk.pop_back();
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Controller* c = controllers[i];
    Object* object = c->GetObject();
    if (object == nullptr) continue;
    const Controller* first = object->GetFirstController();
    const auto it = first != nullptr ? index.find(first) : index.end();
    bool held = false;
    if (it != index.end()) {
      const std::size_t f = it->second;
      // The spans nest or are disjoint, so this holds exactly when f lies in the subtree of i,
      // that is, when following next from f arrives at i. Equal numbers cover the first controller
      // itself.
      held = enter[i] <= enter[f] && leave[f] <= leave[i];
    } else if (first != nullptr) {
      // A first controller outside this load has no numbers, so the chain itself is asked.
      held = c->IsInChain(first);
    }
    // Also reached when the object has no controller at all: then no chain holds this one.
    if (!held) c->SetObject(nullptr);
  }
}

void Stream::BreakHeldCycles() {
  // The counted references that can lead back to where they start: every
  // object's first controller, a controller's next one and what it holds
  // (IK joints and goals, morph targets: these in turn hold only their own
  // chains), node children and the spatials effect nodes hold. The other
  // counted references (geometry arrays, render states, textures, lights,
  // cameras) lead to objects that reach none of these kinds again. The
  // objects on a loop would hold one another and never be freed (nor their
  // updates and drawing end). One depth-first walk without recursion, in
  // link order; a reference back into the current path is cut and the load
  // fails.
  enum : uint8_t { kOnPath = 1, kDone = 2 };
  enum Step : uint8_t { kFirstController, kNextController, kControllerHeld, kChildren, kHeldSpatials };
  struct Frame {
    Object* object;
    Controller* controller;
    Node* node;
    uint8_t step;
    int index;
    std::vector<RefPtr<Spatial>*> held;
  };
  // An absent entry means not met yet. kDone is kept apart from kOnPath so that sharing is
  // allowed: if B and C both hold D, D is done by the time C reaches it, and the reference stays.
  std::unordered_map<const Object*, uint8_t> state;
  std::vector<Frame> path;
  std::vector<RefPtr<Spatial>*> scratch;
  // True for an object that holds none of these references: it closes no
  // loop, so it is neither entered nor marked (most objects of a scene).
  const auto holds_nothing = [&](Object* object) {
    // Controllers and nodes are entered even when they hold nothing now; for other objects the
    // answer depends on the spatials they report.
    if (object->m_first_controller || object->CastTo<Controller>() != nullptr || object->CastTo<Node>() != nullptr) {
      return false;
    }
    Spatial* spatial = object->CastTo<Spatial>();
    if (spatial == nullptr) return true;
    scratch.clear();
    spatial->GetHeldSpatials(scratch);
    return scratch.empty();
  };
  const auto enter = [&](Object* object) {
    state[object] = kOnPath;
    path.push_back(Frame{object, object->CastTo<Controller>(), object->CastTo<Node>(), kFirstController, 0, {}});
    if (Spatial* spatial = object->CastTo<Spatial>()) spatial->GetHeldSpatials(path.back().held);
  };
  // Enters a target not met before; true when it lies on the path (the reference closes a loop).
  const auto closes_loop = [&](Object* target) {
    // Null and leaf targets are settled before the map is touched, which keeps the map to objects
    // that could be on a loop.
    if (target == nullptr || holds_nothing(target)) return false;
    const auto found = state.find(target);
    if (found == state.end()) {
      enter(target);
      return false;
    }
    return found->second == kOnPath;
  };
  m_address_map.ForEach([&](StreamLink& link) {
    Object* root = link.GetObject();
    if (state.count(root) != 0 || holds_nothing(root)) return;
    enter(root);
    while (!path.empty()) {
      // The frame moves when a target is entered: what is needed is copied first.
      Frame& top = path.back();
      Object* object = top.object;
      Controller* controller = top.controller;
      Node* node = top.node;
      switch (top.step) {
        case kFirstController:
          // The next step is stored before closes_loop runs, because that call may push a frame
          // and leave top dangling. The steps below keep to the same order.
          top.step = controller != nullptr ? kNextController : kChildren;
          if (closes_loop(object->m_first_controller)) {
            // Dropping the reference frees nothing here: m_loaded still holds a count on the
            // objects read, so the frames on the path stay valid.
            object->m_first_controller = nullptr;
            object->OnControllerChainChanged();
            RefuseLink();
          }
          break;
        case kNextController:
          top.step = kControllerHeld;
          if (closes_loop(controller->m_next)) {
            controller->m_next = nullptr;
            ControllerLookup::Advance();
            RefuseLink();
          }
          break;
        case kControllerHeld: {
          // Advanced before the target is entered, so when the walk returns to this frame it goes
          // on with the following held object.
          const int i = top.index++;
          if (i >= controller->GetHeldCount()) {
            top.step = kChildren;
            top.index = 0;
          } else if (closes_loop(controller->GetHeld(i))) {
            controller->DropHeld(i);
            RefuseLink();
          }
          break;
        }
        case kChildren: {
          const int i = top.index++;
          // Objects that are not nodes pass straight through this step. The index restarts at 0
          // for the held spatials.
          if (node == nullptr || i >= node->GetQuantity()) {
            top.step = kHeldSpatials;
            top.index = 0;
          } else if (closes_loop(node->GetChild(i).Get())) {
            node->DetachChildAt(i);
            RefuseLink();
          }
          break;
        }
        default: {
          const std::size_t i = static_cast<std::size_t>(top.index++);
          if (i >= top.held.size()) {
            // Marked done only after the last reference has been followed; until then a reference
            // to this object closes a loop.
            state[object] = kDone;
            path.pop_back();
            break;
          }
          // The slot lies in the object, not in the frame, so it remains usable after closes_loop
          // has pushed a new frame.
          RefPtr<Spatial>& slot = *top.held[i];
          if (closes_loop(slot.Get())) {
            slot = nullptr;
            RefuseLink();
          }
          break;
        }
      }
    }
  });
}

void Stream::CutHeldLinks() {
  // Goes over the links rather than the references, so it needs no walk and works on a graph that
  // still has loops or is only partly linked.
  m_links.ForEach([this](StreamLink& link) {
    // Every object read is held by m_loaded: none is freed here.
    Object* object = link.GetObject();
    if (object->m_first_controller) {
      object->m_first_controller = nullptr;
      object->OnControllerChainChanged();
    }
    if (Controller* controller = object->CastTo<Controller>()) {
      controller->m_next = nullptr;
      ControllerLookup::Advance();
      // Counts on GetHeldCount and the other indices staying put when an entry is dropped; if
      // entries moved up, every second one would be left. The children below depend on the same.
      for (int i = 0; i < controller->GetHeldCount(); ++i) controller->DropHeld(i);
    }
    if (Node* node = object->CastTo<Node>()) {
      for (int i = 0; i < node->GetQuantity(); ++i) node->DetachChildAt(i);
    }
    if (Spatial* spatial = object->CastTo<Spatial>()) {
      // Reuses the room reserved before linking began, since this may run just after memory has
      // run out.
      m_held_scratch.clear();
      spatial->GetHeldSpatials(m_held_scratch);
      for (RefPtr<Spatial>* slot : m_held_scratch) *slot = nullptr;
    }
  });
  m_held_scratch.clear();
}

// Example: with A -> B -> C the heights are 1 for C, 2 for B and 3 for A. A chain of 4096 objects
// is accepted and one of 4097 is refused.
bool Stream::LinkDepthWithinLimit() {
  // Longest chain of references between the objects read, counted in objects.
  // The stored link IDs stand for every reference a class may follow; a link
  // back into the current path (a controller's link to the object holding it)
  // adds nothing. One memoised depth-first walk, without recursion, that keeps
  // its marks in the links.
  enum : uint8_t { kNew = 0, kOnPath = 1, kDone = 2 };
  struct Frame {
    StreamLink* link;
    std::size_t edge;
  };
  std::vector<Frame> path;
  bool within = true;
  m_links.ForEach([&](StreamLink& root) {
    if (!within || root.m_walk != kNew) return;
    root.m_walk = kOnPath;
    // The object itself counts as one; references found later can only raise the height.
    root.m_height = 1;
    path.push_back(Frame{&root, 0});
    while (!path.empty()) {
      Frame& top = path.back();
      StreamLink& link = *top.link;
      if (top.edge >= link.GetPendingCount()) {
        link.m_walk = kDone;
        path.pop_back();
        // A finished object passes its height on to the one that led to it, which is now on top of
        // the path.
        if (!path.empty()) {
          int32_t& above = path.back().link->m_height;
          if (link.m_height + 1 > above) above = link.m_height + 1;
          if (above > MAX_LINK_DEPTH) {
            within = false;
            // Leaves the path unfinished. The test of within at the top turns the remaining calls
            // into no-ops, so the leftover frames are never used.
            return;
          }
        }
        continue;
      }
      const uint32_t link_id = link.GetPending(top.edge++);
      if (link_id == 0) continue;
      StreamLink* target = m_address_map.Find(link_id);
      // An ID without a record resolves to null when linking, so it adds no depth either.
      if (target == nullptr || target->m_walk == kOnPath) continue;
      // An object shared by several others is measured once; its final height is reused here
      // without walking it again.
      if (target->m_walk == kDone) {
        if (target->m_height + 1 > link.m_height) link.m_height = target->m_height + 1;
        if (link.m_height > MAX_LINK_DEPTH) {
          within = false;
          return;
        }
        continue;
      }
      // Stops as soon as the open path would exceed the limit, instead of following an overlong
      // chain to its end first.
      if (path.size() >= static_cast<std::size_t>(MAX_LINK_DEPTH)) {
        within = false;
        return;
      }
      target->m_walk = kOnPath;
      target->m_height = 1;
      path.push_back(Frame{target, 0});
    }
  });
  return within;
}

// Safe to call with no load in progress; each load does so before it starts. The cut has to come
// first, as it needs both the links and the counts in m_loaded, and the objects are released last.
void Stream::EndLoad() {
  // A load given up while its links may still close loops.
  if (m_cycles_pending) CutHeldLinks();
  m_cycles_pending = false;
  m_address_map.Clear();
  m_linked_controllers.clear();
  m_links.Clear();
  ClearRegistration();
  m_read_data = nullptr;
  std::vector<RefPtr<Object>> released;
  released.swap(m_loaded);
}

// A return before LoadFromMemory leaves the earlier top-level list in place; from there on it is
// replaced or emptied.
bool Stream::LoadFromFile(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  // Positions are ints, so a longer file cannot be addressed. The lower bound also catches the -1
  // that ftell returns on failure.
  if (length < StreamVersion::HEADER_SIZE || length > std::numeric_limits<int>::max()) return false;
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  std::vector<uint8_t> data(static_cast<std::size_t>(length));
  if (std::fread(data.data(), 1, data.size(), file.get()) != data.size()) return false;
  file.reset();
  m_version = StreamVersion::FromHeader(data.data(), static_cast<int>(length));
  if (!m_version.IsValid()) return false;
  // The non-zero offset makes LoadFromMemory keep the version just read from the header. The data
  // may be local, because the stream forgets its pointer when the load ends.
  return LoadFromMemory(StreamVersion::HEADER_SIZE, static_cast<int>(length), data.data());
}

std::size_t Stream::GetBytesLeft() const {
  return m_position < m_buffer_size ? static_cast<std::size_t>(m_buffer_size - m_position) : 0u;
}

// Failure sticks: after one bad read the later ones fail as well and give zeros, and the position
// no longer moves. A class's Load can therefore read all its fields and leave the check to
// ReadRecord. Outside a load there is no data, so a read fails too.
bool Stream::Read(void* data, std::size_t size) {
  if (m_failed || m_read_data == nullptr || size > GetBytesLeft()) {
    m_failed = true;
    if (size > 0) std::memset(data, 0, size);
    return false;
  }
  if (size > 0) std::memcpy(data, m_read_data + m_position, size);
  m_position += static_cast<int>(size);
  return true;
}

bool Stream::Read(uint32_t& value) {
  uint8_t b[4];
  const bool ok = Read(b, 4);
  // Lowest byte first, whatever the machine's own order: the bytes 01 02 00 00 give 1 + 2 * 256 =
  // 513. After a failed read the bytes are zero, and so is the value.
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
  return ok;
}

bool Stream::Read(int32_t& value) {
  uint32_t bits = 0;
  const bool ok = Read(bits);
  value = static_cast<int32_t>(bits);
  return ok;
}

bool Stream::Read(float& value) {
  uint32_t bits = 0;
  const bool ok = Read(bits);
  std::memcpy(&value, &bits, sizeof value);
  return ok;
}

bool Stream::Read(uint8_t& value) {
  return Read(&value, 1);
}

// Any non-zero byte counts as true, so the bool never receives an invalid bit pattern.
bool Stream::Read(bool& value) {
  uint8_t byte = 0;
  const bool ok = Read(byte);
  value = byte != 0;
  return ok;
}

// Returning the last result is enough, because a failure on x makes the read of y fail as well.
// The other multi-part reads depend on this too.
bool Stream::Read(Vector2& value) {
  Read(value.x);
  return Read(value.y);
}
bool Stream::Read(Vector3& value) {
  Read(value.x);
  Read(value.y);
  return Read(value.z);
}
bool Stream::Read(ColorRGB& value) {
  Read(value.r);
  Read(value.g);
  return Read(value.b);
}
// The stored order is w, x, y, z, the same as in Write.
bool Stream::Read(Quaternion& value) {
  Read(value.w);
  Read(value.x);
  Read(value.y);
  return Read(value.z);
}

bool Stream::Read(Matrix3& value) {
  bool ok = true;
  // The read stands left of && so that it runs for each element even after a failure, which sets
  // the rest to zero.
  for (float& f : value.m) ok = Read(f) && ok;
  return ok;
}

bool Stream::ReadCount(int32_t& count, std::size_t bytes_per_element) {
  if (!Read(count)) {
    count = 0;
    return false;
  }
  // Dividing the bytes left avoids the overflow a product could have: with 100 bytes left and 12
  // per element, 100 / 12 = 8, so 8 passes and 9 fails. With 0 bytes per element only the sign is
  // checked.
  if (count < 0 || (bytes_per_element > 0 && static_cast<std::size_t>(count) > GetBytesLeft() / bytes_per_element)) {
    count = 0;
    m_failed = true;
    return false;
  }
  return true;
}

// The length is checked against the bytes left before memory is allocated, so a bad length cannot
// ask for a huge block. The extra byte takes the terminator, which is not stored in the data.
bool Stream::ReadString(std::unique_ptr<char[]>& text) {
  int32_t length = 0;
  if (!Read(length)) {
    text.reset();
    return false;
  }
  if (length < 1) {
    text.reset();
    return true;
  }
  if (static_cast<std::size_t>(length) > GetBytesLeft()) {
    m_failed = true;
    text.reset();
    return false;
  }
  std::unique_ptr<char[]> copy(new char[static_cast<std::size_t>(length) + 1]);
  Read(copy.get(), static_cast<std::size_t>(length));
  copy[static_cast<std::size_t>(length)] = '\0';
  text = std::move(copy);
  return true;
}

bool Stream::ReadString(std::string& text) {
  text.clear();
  int32_t length = 0;
  if (!Read(length)) return false;
  if (length < 1) return true;
  if (static_cast<std::size_t>(length) > GetBytesLeft()) {
    m_failed = true;
    return false;
  }
  text.assign(reinterpret_cast<const char*>(m_read_data + m_position), static_cast<std::size_t>(length));
  m_position += length;
  return true;
}

// A failed read still adds an entry, the ID 0, so the pending list keeps one entry for each
// reference the class reads.
void Stream::ReadLink(StreamLink& link) {
  uint32_t link_id = 0;
  Read(link_id);
  link.AddPending(link_id);
}

StreamLink& Stream::CreateLink(Object* object) {
  // The count is taken before the link is made, so an exception from Add leaves the object owned
  // by m_loaded.
  m_loaded.emplace_back(object);
  return m_links.Add(object);
}

bool Stream::EnterLink(uint32_t link_id, StreamLink& link) {
  return m_address_map.Add(link_id, link);
}

// Takes exactly one pending ID per call, so a class's Link must ask in the order its Load read
// them. ID 0 and an ID without a record give null and the load goes on; an object of the wrong
// class gives null and fails it. That check is what makes the cast in the template version valid.
Object* Stream::ResolveLink(StreamLink& link, const TypeRecord& expected) {
  const uint32_t link_id = link.TakeNext();
  if (link_id == 0) return nullptr;
  const StreamLink* target = m_address_map.Find(link_id);
  if (target == nullptr) return nullptr;
  Object* object = target->GetObject();
  if (!object->IsDerived(expected)) {
    m_link_failed = true;
    return nullptr;
  }
  return object;
}

// ---------------------------------------------------------------- saving

bool Stream::IsRegistered(const Object* object) const {
  return m_registered_ids.count(object) != 0;
}

bool Stream::Enroll(Object* object) {
  if (object == nullptr) return false;
  // IDs start at 1 because 0 stands for null: the third object enrolled gets 3 and sits at index
  // 2. The map and the list must grow together for this to stay true.
  const uint32_t link_id = static_cast<uint32_t>(m_registered.size()) + 1u;
  if (!m_registered_ids.emplace(object, link_id).second) return false;
  m_registered.push_back(object);
  return true;
}

Object* Stream::GetRegistered(int index) const {
  if (index < 0 || index >= GetRegisteredCount()) return nullptr;
  return m_registered[static_cast<std::size_t>(index)];
}

uint32_t Stream::GetLinkId(const Object* object) const {
  if (object == nullptr) return 0;
  const auto it = m_registered_ids.find(object);
  return it == m_registered_ids.end() ? 0u : it->second;
}

// Takes no counts on the objects; HoldRegistered does that for the passes whose hooks may drop
// references.
void Stream::RegisterAll() {
  for (std::size_t i = 0; i < m_top_level.size(); ++i) {
    Object* object = m_top_level[i];
    if (object != nullptr) object->Register(*this);
  }
}

void Stream::ClearRegistration() {
  m_registered.clear();
  m_registered_ids.clear();
  // Released last, with the lists already empty, since dropping a count may destroy an object that
  // was registered.
  std::vector<RefPtr<Object>> released;
  released.swap(m_registration_holds);
}

void Stream::HoldRegistered() {
  // Objects nobody counts (members, plain back links) are left alone: a count would free them.
  for (std::size_t i = m_registration_holds.size(); i < m_registered.size(); ++i) {
    Object* object = m_registered[i];
    m_registration_holds.emplace_back(object->GetReferences() > 0 ? object : nullptr);
  }
}

// Works in two rounds over one registration: the first adds up the sizes, the second writes into a
// buffer of exactly that size. The caller's data is left empty on failure.
bool Stream::SaveToBuffer(std::vector<uint8_t>& data) {
  data.clear();
  RegisterAll();
  long long total = 0;
  for (Object* object : m_registered) {
    // A top-level object costs 13 bytes more: with a stream size of 50 it adds 63.
    if (IsTopLevel(object)) total += kTopLevelMarkerSize;
    total += object->GetStreamSize();
  }
  if (total > std::numeric_limits<int>::max()) {
    ClearRegistration();
    return false;
  }
  m_write_buffer.assign(static_cast<std::size_t>(total), 0);
  m_buffer_size = static_cast<int>(total);
  m_position = 0;
  m_write_failed = false;
  for (Object* object : m_registered) {
    if (IsTopLevel(object)) WriteString(TOP_LEVEL);
    const int before = m_position;
    object->Save(*this);
    // Compared for each object, so that one writing too little and another too much cannot cancel
    // out in the total.
    if (m_position - before != object->GetStreamSize()) m_write_failed = true;
  }
  // Not earlier: while the objects are being saved, WriteLink looks up their IDs in the
  // registration.
  ClearRegistration();
  const bool ok = !m_write_failed && m_position == m_buffer_size;
  if (ok) data.swap(m_write_buffer);
  std::vector<uint8_t>().swap(m_write_buffer);
  m_buffer_size = 0;
  m_position = 0;
  return ok;
}

bool Stream::SaveToFile(const std::string& path) {
  std::vector<uint8_t> records;
  // The records are built before the file is opened, so a graph that cannot be saved does not
  // truncate an existing file.
  if (!SaveToBuffer(records)) return false;
  FilePointer file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (std::fwrite(StreamVersion::HEADER, 1, StreamVersion::HEADER_SIZE, file.get()) !=
      static_cast<std::size_t>(StreamVersion::HEADER_SIZE)) {
    return false;
  }
  if (!records.empty() && std::fwrite(records.data(), 1, records.size(), file.get()) != records.size()) return false;
  // Buffered bytes may reach the disk only on closing, so the result of fclose decides. release()
  // hands the file over, so the deleter does not close it a second time.
  return std::fclose(file.release()) == 0;
}

bool Stream::Write(const void* data, std::size_t size) {
  // Outside a save the write buffer is empty; comparing its size with m_buffer_size, which a load
  // also sets, refuses a write made after loading some data.
  if (m_write_failed || size > static_cast<std::size_t>(m_buffer_size - m_position) ||
      m_write_buffer.size() != static_cast<std::size_t>(m_buffer_size)) {
    m_write_failed = true;
    return false;
  }
  if (size > 0) std::memcpy(m_write_buffer.data() + m_position, data, size);
  m_position += static_cast<int>(size);
  return true;
}

// The mirror of the read, lowest byte first: 513 is written as 01 02 00 00.
bool Stream::Write(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Write(b, 4);
}

bool Stream::Write(int32_t value) {
  return Write(static_cast<uint32_t>(value));
}

bool Stream::Write(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return Write(bits);
}

bool Stream::Write(uint8_t value) {
  return Write(&value, 1);
}
bool Stream::Write(bool value) {
  return Write(static_cast<uint8_t>(value ? 1 : 0));
}
bool Stream::Write(const Vector2& value) {
  Write(value.x);
  return Write(value.y);
}
bool Stream::Write(const Vector3& value) {
  Write(value.x);
  Write(value.y);
  return Write(value.z);
}
bool Stream::Write(const ColorRGB& value) {
  Write(value.r);
  Write(value.g);
  return Write(value.b);
}
bool Stream::Write(const Quaternion& value) {
  Write(value.w);
  Write(value.x);
  Write(value.y);
  return Write(value.z);
}

bool Stream::Write(const Matrix3& value) {
  bool ok = true;
  for (float f : value.m) ok = Write(f) && ok;
  return ok;
}

// No terminator is written, so "Top Level" takes 4 + 9 = 13 bytes. For null the length is 0 and
// the second Write copies nothing.
bool Stream::WriteString(const char* text) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    m_write_failed = true;
    return false;
  }
  return Write(static_cast<int32_t>(length)) && Write(text, length);
}

bool Stream::WriteString(const std::string& text) {
  return WriteString(text.c_str());
}

// A reference to an object that was not registered is written as 0 and so loads as null.
void Stream::WriteLink(const Object* object) {
  Write(GetLinkId(object));
}

// Has to agree with WriteString, because sizes built from it are checked against the bytes
// actually written.
int Stream::GetStringSize(const char* text) {
  return 4 + (text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

// ---------------------------------------------------------------- passes

int Stream::ResolveHostFiles(PlayerContext* context) {
  // The hooks' results are ORed: 1 from one object and 4 from another give 5.
  return CombineHostHook([context](Object& object) { return object.ResolveHostFiles(context); });
}

int Stream::ExportHostParameters(PlayerContext* context) {
  return CombineHostHook([context](Object& object) { return object.ExportHostParameters(context); });
}

void Stream::CollectHostFiles(std::vector<FileHandleC*>& files) {
  CombineHostHook([&files](Object& object) {
    object.CollectHostFiles(files);
    // The shared helper needs a value to combine; the files themselves are gathered through the
    // captured vector.
    return 0;
  });
}

void Stream::ChooseBufferUsage() {
  VisitRegisteredOf<Geometry>([](Geometry& geometry) { geometry.ChooseBufferUsage(); });
}

// Neither registers nor clears: the caller runs RegisterAll before and ClearRegistration after, or
// nothing is visited. Buffer usage is chosen for all the geometry before the first PostLoad runs.
void Stream::PostLoadAll() {
  IndexRepairs repairs;
  HoldRegistered();
  ChooseBufferUsage();
  // Indexing with a fresh size each time stays valid if a PostLoad enrolls more objects and the
  // list moves in memory.
  for (std::size_t i = 0; i < m_registered.size(); ++i) m_registered[i]->PostLoad();
}

// Visits only what is registered at the time of the call, so without a registration it does
// nothing.
void Stream::CreateVertexBuffers() {
  VisitRegisteredOf<SmartDataContainer>([](SmartDataContainer& container) { container.CreateBuffer(); });
}

void Stream::ReleaseVertexBuffers() {
  VisitRegisteredOf<SmartDataContainer>([](SmartDataContainer& container) { container.ReleaseBuffer(); });
}

int Stream::SumRegistered(int (Object::*size)() const) {
  RegisterAll();
  // The sum is wider than int, so it can pass the int limit and be capped at 2147483647 instead of
  // wrapping.
  long long total = 0;
  for (const Object* object : m_registered) total += (object->*size)();
  ClearRegistration();
  return total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(total);
}

// Leaves out the top-level markers: SaveToBuffer produces 13 bytes more for each top-level object.
int Stream::GetTotalStreamSize() {
  return SumRegistered(&Object::GetStreamSize);
}

int Stream::GetTotalMemorySize() {
  return SumRegistered(&Object::GetMemorySize);
}
