/*
 * Turns engine stream bytes kept in the document, or a scene file, into a node graph, and writes
 * the graph back on save. Both ways in take the first top-level node of a Stream as root, register
 * and post-load the objects under a pushed PlayerContext and a scene budget, and then list the
 * cameras. That list holds bare pointers into the graph, so it is cleared or rebuilt whenever the
 * root changes. Memory running out during either load leaves the entry without a scene and is
 * reported as a result, not as an exception. The queries wrap the current root in short-lived
 * Streams.
 */
#include "plugins/scene_player/oxa_scene_importer.h"

#include <cstdio>
#include <memory>
#include <new>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/time_base.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "platform/debug_output.h"
#include "plugins/scene_player/oxa_ids.h"
#include "plugins/scene_player/scene_tree_dialog.h"

namespace {

// The stream's first top-level object when it is a scene node.
Node* RootOf(const Stream& stream) {
  if (stream.GetTopLevelCount() < 1) return nullptr;
  Object* first = stream.GetTopLevel(0);
  return first != nullptr ? first->CastTo<Node>() : nullptr;
}

// Lists a camera before anything below it, and enters a child node even when it is a camera
// itself. The pointers stay valid after the local RefPtr goes because the graph still holds the
// nodes. The depth limit ends the recursion on a graph that is too deep or loops back on itself.
void CollectCameras(const Node& node, std::vector<CameraNode*>& cameras, int depth) {
  if (depth > Stream::MAX_LINK_DEPTH) return;
  for (int i = 0; i < node.GetQuantity(); ++i) {
    const RefPtr<Spatial> child = node.GetChild(i);
    if (!child) continue;
    if (auto* camera = child->CastTo<CameraNode>()) cameras.push_back(camera);
    if (const auto* inner = child->CastTo<Node>()) CollectCameras(*inner, cameras, depth + 1);
  }
}

// The node passed in is not counted and empty child slots are skipped: a root with two children,
// one of which has three of its own, gives 5.
int CountDescendants(const Node& node, int depth) {
  if (depth > Stream::MAX_LINK_DEPTH) return 0;
  int count = 0;
  for (int i = 0; i < node.GetQuantity(); ++i) {
    const RefPtr<Spatial> child = node.GetChild(i);
    if (!child) continue;
    ++count;
    if (const auto* inner = child->CastTo<Node>()) count += CountDescendants(*inner, depth + 1);
  }
  return count;
}

}  // namespace

OxaSceneImporterC::~OxaSceneImporterC() = default;

OxaSceneImporterC* OxaSceneImporterC::create() {
  return new OxaSceneImporterC();
}

EditableC* OxaSceneImporterC::create_linked(EditableC* source) {
  return new OxaSceneImporterC(source);
}

// Takes nothing from the source; restore is what carries state across.
void OxaSceneImporterC::copy(const EditableC*) {}

void OxaSceneImporterC::restore(EditableC* source) {
  const auto* other = dynamic_cast<const OxaSceneImporterC*>(source);
  if (other == nullptr) return;
  m_file_name = other->m_file_name;
  m_references = other->m_references;
  // Starts at 1: this object keeps its own first word, the rate get_duration divides the range by,
  // and its scene and cameras stay untouched too.
  for (int i = 1; i < 4; ++i) m_words[i] = other->m_words[i];
}

int OxaSceneImporterC::load(ChunkReaderC* reader) {
  m_root = nullptr;
  m_cameras.clear();
  // Memory that runs out anywhere in the load leaves the entry out.
  try {
    PlayerContext record(PlayerContext::CONTEXT_LOAD);
    ScopedPlayerContext pushed(&record);
    const ScopedSceneBudget budget(m_budget);
    int r;
    while ((r = reader->open_chunk()) == CHUNK_OK) {
      const int result = load_chunk(reader);
      // Closed before the result is looked at, so a failed chunk also leaves the reader back at
      // the outer level.
      reader->close_chunk();
      if (result != CHUNK_OK && result != CHUNK_END) {
        m_root = nullptr;
        m_cameras.clear();
        return result;
      }
    }
    return refresh_cameras() ? CHUNK_OK : 100;
  } catch (const std::bad_alloc&) {
    return leave_out();
  }
}

int OxaSceneImporterC::load_chunk(ChunkReaderC* reader) {
  const std::uint32_t id = reader->get_chunk_id();
  const std::uint32_t version = reader->get_chunk_version();
  // A chunk of another version, or with an unknown id below, is passed over without an error; the
  // caller's close_chunk skips its contents.
  if (version != CHUNK_VERSION) return CHUNK_OK;
  if (id == CHUNK_STREAM) return load_stream(reader);
  if (id != CHUNK_HEADER) return CHUNK_OK;
  // Within the chunk, so that the caller still closes it.
  try {
    // Read into a local so that a header that fails part way keeps the old file name. The words go
    // straight into the members, so those before the failing one are already replaced.
    std::string name;
    int result = reader->read_string(name);
    for (int i = 0; result == CHUNK_OK && i < 4; ++i) result = reader->read_i32(m_words[i]);
    if (result == CHUNK_OK) {
      m_file_name = name;
      m_budget->SetFileName(name);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return leave_out();
  }
}

int OxaSceneImporterC::leave_out() {
  m_root = nullptr;
  m_cameras.clear();
  platform::debug_outputf("Scene '%s' left out: not enough memory to build it.\n", m_file_name.c_str());
  return LOAD_BAD_STREAM;
}

int OxaSceneImporterC::load_stream(ChunkReaderC* reader) {
  std::uint32_t size = 0;
  int result = reader->read_u32(size);
  if (result != CHUNK_OK) return result;
  // The stored size must fit in what the chunk holds behind it.
  const std::uint32_t room = reader->get_chunk_size() >= 4 ? reader->get_chunk_size() - 4 : 0;
  // With a chunk size of 100 the room is 96, so a stored size of 97 is refused. Below 4 the
  // unsigned subtraction would wrap to a huge room, hence the 0.
  if (size > room) return LOAD_BAD_STREAM;
  // Checked before the resize, so a stored number above the limit never leads to an allocation.
  if (size > MAX_STREAM_BYTES) {
    platform::debug_outputf("Scene '%s' left out: its stream is larger than 256 MB.\n", m_file_name.c_str());
    return LOAD_BAD_STREAM;
  }
  std::vector<std::uint8_t> data;
  try {
    data.resize(size);
  } catch (const std::bad_alloc&) {
    platform::debug_outputf("Scene '%s' left out: not enough memory for its stream.\n", m_file_name.c_str());
    return LOAD_BAD_STREAM;
  }
  // An empty stream skips the read but still goes to LoadFromMemory, whose answer decides.
  if (size > 0) {
    result = reader->read(data.data(), size);
    if (result != CHUNK_OK) return result;
  }
  // Memory that runs out while the scene is built leaves the entry out; the
  // stream, its registration and every object it made go with it.
  try {
    Stream stream;
    if (!stream.LoadFromMemory(0, static_cast<int>(size), data.data())) {
      m_root = nullptr;
      return LOAD_BAD_STREAM;
    }
    Node* root = RootOf(stream);
    // The member takes its count while the stream is still alive, so the graph outlasts it. A
    // stream that does not begin with a node gives a null root and still counts as loaded, whereas
    // load_file returns false for it.
    if (root != m_root.Get()) m_root = root;
    stream.RegisterAll();
    stream.PostLoadAll();
    stream.ClearRegistration();
  } catch (const std::bad_alloc&) {
    return leave_out();
  }
  return CHUNK_OK;
}

int OxaSceneImporterC::save(ChunkWriterC* writer) {
  PlayerContext record(PlayerContext::CONTEXT_SAVE);
  ScopedPlayerContext pushed(&record);
  // The header goes first so that on load the file name is known to the budget and the messages
  // before the stream is built.
  writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
  writer->write_name(m_file_name.c_str());
  for (std::int32_t word : m_words) writer->write_i32(word);
  writer->end_chunk();
  std::vector<std::uint8_t> data;
  {
    Stream stream;
    if (m_root) stream.AddTopLevel(m_root.Get());
    // At this point the header chunk is closed and the stream chunk not yet begun, so leaving
    // early keeps the writer's chunks balanced.
    if (!stream.SaveToBuffer(data)) return SAVE_FAILED;
  }
  writer->begin_chunk(CHUNK_STREAM, CHUNK_VERSION);
  writer->write_u32(static_cast<std::uint32_t>(data.size()));
  const int result = writer->write(data.data(), data.size());
  writer->end_chunk();
  return result;
}

bool OxaSceneImporterC::load_file(const char* file_name, void* context) {
  // The old scene goes and the new name is taken before anything is read, so a failed import
  // leaves the entry empty under the new name. The stored words are not touched.
  m_root = nullptr;
  m_cameras.clear();
  m_file_name = file_name != nullptr ? file_name : "";
  const ScopedSceneBudget budget(get_budget());
  try {
    {
      Stream stream;
      if (!stream.LoadFromFile(m_file_name)) return false;
      Node* root = RootOf(stream);
      if (root == nullptr) return false;
      m_root = root;
    }
    Stream stream;
    // This second stream holds the root alone, so host files, registration and post-load cover the
    // root's graph and not other top-level objects of the file.
    stream.AddTopLevel(m_root.Get());
    PlayerContext record(PlayerContext::CONTEXT_PREPARE);
    // The cast is unchecked: a context that is not null must point to a FileListC.
    record.file_list = static_cast<FileListC*>(context);
    // No time base is passed in here, so the one last stored by a call such as initialize or
    // open_editor is used.
    record.time_base = &plugin_time_base();
    ScopedPlayerContext pushed(&record);
    stream.ResolveHostFiles(&record);
    stream.RegisterAll();
    stream.PostLoadAll();
    stream.ClearRegistration();
  } catch (const std::bad_alloc&) {
    // The camera list is still empty here, since it is filled after the try block.
    m_root = nullptr;
    platform::debug_outputf("Scene '%s' left out: not enough memory to build it.\n", m_file_name.c_str());
    return false;
  }
  return refresh_cameras();
}

void OxaSceneImporterC::drop_scene() {
  // A second call does nothing, so the message comes once for each scene dropped.
  if (!m_root) return;
  m_root = nullptr;
  m_cameras.clear();
  platform::debug_outputf("Scene '%s' left out: not enough memory to play it.\n", m_file_name.c_str());
}

const std::shared_ptr<SceneBudget>& OxaSceneImporterC::get_budget() {
  // restore, set_root and load_file change the file name without telling the budget, so the two
  // are brought into step when the budget is asked for.
  if (m_budget->GetFileName() != m_file_name) m_budget->SetFileName(m_file_name);
  return m_budget;
}

void OxaSceneImporterC::set_root(Node* root, const char* file_name) {
  m_root = root;
  if (file_name != nullptr) m_file_name = file_name;
  refresh_cameras();
}

bool OxaSceneImporterC::open_editor(DeviceListC* devices, TimeBaseC* time_base, void*) {
  // Stored even when the checks below refuse to open the dialog.
  if (time_base != nullptr) plugin_time_base() = *time_base;
  if (!m_root || devices == nullptr) return false;
  auto* device = dynamic_cast<DeviceDriverC*>(devices->find_by_class(CLASS_OPENGL_DEVICEDRIVER));
  if (device == nullptr) return false;
  PlayerContext record(PlayerContext::CONTEXT_RENDER);
  record.device = device;
  record.time_base = time_base;
  record.device_list = devices;
  // The dialog is shown with the scene's context at tick 0; the record stays pushed until the
  // dialog call returns.
  record.set_ticks(0);
  ScopedPlayerContext pushed(&record);
  show_scene_tree_dialog(m_file_name.c_str(), m_root.Get());
  return true;
}

void OxaSceneImporterC::initialize(int, DeviceListC*, TimeBaseC* time_base) {
  if (time_base != nullptr) plugin_time_base() = *time_base;
  Stream stream;
  if (m_root) stream.AddTopLevel(m_root.Get());
  PlayerContext record;
  ScopedPlayerContext pushed(&record);
  const ScopedSceneBudget budget(get_budget());
  stream.RegisterAll();
  stream.ClearRegistration();
}

// Rebuilds the list that get_reference reads, so call this first and again after the scene
// changes; otherwise the indices refer to the older list.
int OxaSceneImporterC::get_reference_count() {
  m_references.clear();
  if (!m_root) return 0;
  Stream stream;
  stream.AddTopLevel(m_root.Get());
  stream.CollectHostFiles(m_references);
  return static_cast<int>(m_references.size());
}

FileHandleC* OxaSceneImporterC::get_reference(int i) {
  if (i < 0 || i >= static_cast<int>(m_references.size())) return nullptr;
  return m_references[static_cast<std::size_t>(i)];
}

SuperClassIdC OxaSceneImporterC::get_super_class_id() const {
  return SUPERCLASS_IMPORT;
}

ClassIdC OxaSceneImporterC::get_class_id() const {
  return CLASS_OXA_SCENE_IMPORTER;
}

const char* OxaSceneImporterC::get_class_name() const {
  return OXA_SCENE_NAME;
}

// The returned text belongs to the importer and holds until the next call. The root is not in the
// node count, sizes are in units of 1024 bytes (1536 shows as 1.50KB), and without a root all the
// figures are zero.
const char* OxaSceneImporterC::get_info() {
  int count = 0;
  double disk = 0.0;
  double memory = 0.0;
  if (m_root) {
    count = CountDescendants(*m_root, 0);
    Stream stream;
    stream.AddTopLevel(m_root.Get());
    memory = stream.GetTotalMemorySize();
    disk = stream.GetTotalStreamSize();
  }
  char text[256];
  std::snprintf(text, sizeof text, "%d nodes | disk %.2fKB | mem %.2fKB", count, disk / 1024.0, memory / 1024.0);
  m_info = text;
  return m_info.c_str();
}

void OxaSceneImporterC::evaluate_at(std::int32_t, DeviceListC*, TimeBaseC*) {}

std::int32_t OxaSceneImporterC::get_duration(TimeBaseC* time_base) {
  if (time_base == nullptr) return -1;
  plugin_time_base() = *time_base;
  if (m_words[0] <= 0) return -1;
  // The range is the last word minus the third, at the rate in the first: words 30, 0, 0, 90
  // convert 90 frames at rate 30. Widening to double before the subtraction keeps extreme values
  // from overflowing.
  return ticks_from_double(time_base->convert_to_ticks(static_cast<double>(m_words[3]) - m_words[2], m_words[0]));
}

float OxaSceneImporterC::get_start_time(TimeBaseC* time_base) {
  if (time_base != nullptr) plugin_time_base() = *time_base;
  // The stored frame number as it is, not ticks; the time base is kept for later calls and
  // converts nothing here.
  return static_cast<float>(m_words[2]);
}

float OxaSceneImporterC::get_end_time(TimeBaseC* time_base) {
  if (time_base != nullptr) plugin_time_base() = *time_base;
  return static_cast<float>(m_words[3]);
}

ClassIdC OxaSceneImporterC::get_preferred_effect() const {
  return CLASS_OXA_PLAYER_EFFECT;
}

void OxaSceneImporterC::get_stored_words(std::int32_t* w0, std::int32_t* w1, std::int32_t* w2, std::int32_t* w3) const {
  if (w0 != nullptr) *w0 = m_words[0];
  if (w1 != nullptr) *w1 = m_words[1];
  if (w2 != nullptr) *w2 = m_words[2];
  if (w3 != nullptr) *w3 = m_words[3];
}

void OxaSceneImporterC::set_stored_words(std::int32_t w0, std::int32_t w1, std::int32_t w2, std::int32_t w3) {
  m_words[0] = w0;
  m_words[1] = w1;
  m_words[2] = w2;
  m_words[3] = w3;
}

// Must run again after nodes are added or removed under the root, as nothing else updates the
// list. A camera's index is its place in the walk, so one inserted earlier shifts those behind it.
bool OxaSceneImporterC::refresh_cameras() {
  m_cameras.clear();
  if (m_root) CollectCameras(*m_root, m_cameras, 0);
  return true;
}

CameraNode* OxaSceneImporterC::get_camera(int i) const {
  if (i < 0 || i >= static_cast<int>(m_cameras.size())) return nullptr;
  return m_cameras[static_cast<std::size_t>(i)];
}
