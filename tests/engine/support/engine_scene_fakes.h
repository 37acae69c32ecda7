/*
 * Lets scene-graph tests observe engine behaviour through logs and counters instead of real
 * drawing, and moves objects through the memory stream form. The renderer keeps its own log, while
 * controllers and image importables append to a vector the test owns, so several of them can share
 * one log and show their relative order. That vector is held by plain pointer and must outlive the
 * fakes. SaveObjects produces bytes that either LoadObjects or LoadTopLevelAsAPlayer can read; the
 * first leaves the objects in the caller's stream, the second hands back references and drops the
 * stream.
 */
#pragma once

// Test doubles for the scene-graph tests: a renderer that records every call,
// a controller with a mode that counts its updates, an effect that counts its
// hooks, and image importables of both kinds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/gl_texture_importer.h"
#include "core/document/image_importable.h"
#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/startup/engine_startup.h"

// Loads a scene stream as a player does: register, post-load, and keep only
// what the top level holds; empty when the load fails.
inline std::vector<RefPtr<Object>> LoadTopLevelAsAPlayer(const uint8_t* data, std::size_t size) {
  // Declared before the stream, and filled with counted references before the stream is destroyed
  // on return. Objects that nothing under a top-level object refers to do not survive that point,
  // which is how tests can notice a missing reference.
  std::vector<RefPtr<Object>> tops;
  Stream stream;
  // The result is not checked here: a failed load shows itself to the caller as an empty vector.
  stream.LoadFromMemory(0, static_cast<int>(size), data);
  stream.RegisterAll();
  stream.PostLoadAll();
  stream.ClearRegistration();
  for (int i = 0; i < stream.GetTopLevelCount(); ++i) tops.emplace_back(stream.GetTopLevel(i));
  return tops;
}

// Records the name of every drawing and state call, with the object's name
// where it has one ("DrawTriMesh mesh", "SetCullState", ...).
class RecordingRenderer : public Renderer {
 public:
  RecordingRenderer() : Renderer(320, 200) {}

  std::vector<std::string> calls;
  // Both pointer lists take no reference. Compare the addresses in them, and dereference one only
  // while the test itself keeps the object alive.
  std::vector<Texture*> released_textures;
  std::vector<RenderState*> applied_states;

  // A null or unnamed object leaves the bare call name, so "SetCullState" may stand for a null
  // state as well as an unnamed one.
  void Log(const char* what, const Object* object = nullptr) {
    std::string line = what;
    if (object != nullptr && object->GetName() != nullptr) line += std::string(" ") + object->GetName();
    calls.push_back(line);
  }
  // Matches by prefix, so "DrawTriMesh" counts draws of meshes whatever their name, and "DrawPoly"
  // counts both polylines and polypoints. A full name also matches longer ones: "DrawTriMesh a"
  // counts "DrawTriMesh ab" too.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }

  // The clear calls leave no entry in the log, so tests that compare the whole call list need not
  // allow for them.
  void ClearColorBufferRect(int, int, int, int) override {}
  void ClearColorBuffer() override {}
  void ClearDepthBufferRect(int, int, int, int) override {}
  void ClearDepthBuffer() override {}
  void ClearStencilBufferRect(int, int, int, int) override {}
  void ClearStencilBuffer() override {}
  void ClearBuffersRect(int, int, int, int) override {}
  void ClearBuffers() override {}
  void DrawTriMesh(TriMesh* mesh) override { Log("DrawTriMesh", mesh); }
  void DrawPolyline(Polyline*) override { Log("DrawPolyline"); }
  void DrawPolypoint(Polypoint*) override { Log("DrawPolypoint"); }
  void DrawScreenPolygon(ScreenPolygon*) override { Log("DrawScreenPolygon"); }
  // Goes to its own list and not to the call log, so Count does not see releases.
  void ReleaseTexture(Texture* texture) override { released_textures.push_back(texture); }
  // Both shader setters log the request and then return false, whatever shader they are given.
  bool SetVertexShader(Object* shader) override {
    Log("SetVertexShader", shader);
    return false;
  }
  bool SetPixelShader(Object* shader) override {
    Log("SetPixelShader", shader);
    return false;
  }
// Stringizing the method name makes the log entry match the call exactly. The state is pushed even
// when null, so applied_states gains one entry per setter call, in call order. The conversion to
// RenderState* needs the complete state types, hence their headers above.
#define SF_RECORD_SETTER(Name, Type) \
  void Name(Type* state) override {  \
    Log(#Name, state);               \
    applied_states.push_back(state); \
  }
  SF_RECORD_SETTER(SetAlphaState, AlphaState)
  SF_RECORD_SETTER(SetBlendingState, BlendingState)
  SF_RECORD_SETTER(SetCullState, CullState)
  SF_RECORD_SETTER(SetDitherState, DitherState)
  SF_RECORD_SETTER(SetFogState, FogState)
  SF_RECORD_SETTER(SetLightState, LightState)
  SF_RECORD_SETTER(SetMaterialState, MaterialState)
  SF_RECORD_SETTER(SetPolygonOffsetState, PolygonOffsetState)
  SF_RECORD_SETTER(SetShadeState, ShadeState)
  SF_RECORD_SETTER(SetTextureState, TextureState)
  SF_RECORD_SETTER(SetVertexColorState, VertexColorState)
  SF_RECORD_SETTER(SetWireframeState, WireframeState)
  SF_RECORD_SETTER(SetZBufferState, ZBufferState)
  SF_RECORD_SETTER(SetCgFXState, CgFXState)
#undef SF_RECORD_SETTER
};

// A controller of a given mode that counts its updates and logs them.
class SceneTestController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgSceneTestController", &Controller::TYPE};

  // A null log is allowed and turns logging off; the counters still work. With a shared log,
  // distinct tags show the order in which controllers were updated.
  explicit SceneTestController(int mode = MODE_TRANSFORM, std::vector<std::string>* log = nullptr, std::string tag = "")
      : m_log(log), m_tag(std::move(tag)) {
    SetMode(mode);
  }
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  bool Update(float time) override {
    ++updates;
    last_time = time;
    if (m_log != nullptr) m_log->push_back(m_tag);
    return true;
  }

  int updates = 0;
  float last_time = 0.0f;

 private:
  std::vector<std::string>* m_log;
  std::string m_tag;
};

// Stand-ins named like the animation classes whose presence makes vertices dynamic.
class FakeSkinController : public SceneTestController {
 public:
  // The parent record is Controller, not SceneTestController, although the C++ base is the latter.
  // Engine type checks thus see a direct child of Controller under this name, while the counting
  // and logging are inherited.
  static inline const TypeRecord TYPE{"QsgSkinController", &Controller::TYPE};
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
};

// An effect that counts its hooks; streamable under its own type name.
class CountingEffect : public EffectState {
 public:
  static inline const TypeRecord TYPE{"QsgCountingEffect", &EffectState::TYPE};

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  int GetKind() const override { return 99; }
  // Runs the base update first and ignores its result. Initialize and Draw below only count and do
  // not call the base.
  bool Update(float time) override {
    EffectState::Update(time);
    ++updates;
    return true;
  }
  bool Initialize() override {
    ++initializes;
    return true;
  }
  bool Draw() override {
    ++draws;
    return true;
  }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<CountingEffect>(); }
  // Call this before loading a stream that holds a CountingEffect, so the loader can map the type
  // name to CreateFromStream. A loaded effect is a new object, and its counters start at 0.
  static void RegisterTestFactory() { ::RegisterStreamFactory(TYPE, &CreateFromStream, nullptr); }

  int updates = 0;
  int initializes = 0;
  int draws = 0;
};

// Image importables: a picture importer that binds by texture name, and a
// rendering one that binds through bind_texture. Both log their calls.
template <class Base>
class FakeImageImportable : public Base {
 public:
  // Unlike the controller's log, this one is written without a null check, so a real vector must
  // be passed.
  FakeImageImportable(ClassIdC id, std::vector<std::string>* log) : m_id(id), m_log(log) {}

  ReleasableObjectC* create() override { return nullptr; }
  EditableC* create_linked(EditableC*) override { return nullptr; }
  void copy(const EditableC*) override {}
  void restore(EditableC*) override {}
  int save(ChunkWriterC*) override { return 0; }
  int load(ChunkReaderC*) override { return 0; }
  const char* get_filename() const override { return "picture.png"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassIdC get_class_id() const override { return m_id; }
  const char* get_class_name() const override { return "Fake Image"; }
  const char* get_info() override { return ""; }
  void evaluate_at(std::int32_t time, DeviceListC*, TimeBaseC*) override {
    m_log->push_back("evaluate " + std::to_string(time));
  }
  std::int32_t get_duration(TimeBaseC*) override { return 0; }
  float get_start_time(TimeBaseC*) override { return 0.0f; }
  float get_end_time(TimeBaseC*) override { return 0.0f; }
  ClassIdC get_preferred_effect() const override { return ClassIdC(); }
  float get_width() override { return 1.0f; }
  float get_height() override { return 1.0f; }
  // The size is fixed at 64 by 32 with 32 bits per pixel, but get_pixels returns null, so a
  // picture can be had only through the bind calls.
  std::int32_t get_pixel_width() override { return 64; }
  std::int32_t get_pixel_height() override { return 32; }
  std::int32_t get_pixel_pitch() override { return 64; }
  std::int32_t get_pixel_bits() override { return 32; }
  const std::uint8_t* get_pixels() override { return nullptr; }
  // The flags are logged in decimal: a value of 3 gives "bind_texture 3", which stays distinct
  // from the "bind_texture_name" entry of FakePictureImporter.
  void bind_texture(DeviceInterfaceC*, std::uint32_t flags) override {
    m_log->push_back("bind_texture " + std::to_string(flags));
  }

 protected:
  ClassIdC m_id;
  std::vector<std::string>* m_log;
};

class FakePictureImporter : public FakeImageImportable<GLTextureImporterC> {
 public:
  using FakeImageImportable::FakeImageImportable;
  // Reports a fresh upload on each call, if the caller asks, and returns the fixed name 7 without
  // creating a GL texture.
  uint32_t bind_texture_name(DeviceInterfaceC*, bool* uploaded) override {
    m_log->push_back("bind_texture_name");
    if (uploaded != nullptr) *uploaded = true;
    return 7;
  }
  void delete_texture() override {}
};

using FakeRenderedImage = FakeImageImportable<ImageImportableC>;

// Saves the top-level objects to the memory form and loads them back.
inline std::vector<uint8_t> SaveObjects(const std::vector<Object*>& objects) {
  // Top-level order follows the vector, so index 0 after loading is the first object passed.
  // Whether the save succeeded is not reported; a test that has to assert it drives a Stream
  // directly.
  Stream out;
  for (Object* o : objects) out.AddTopLevel(o);
  std::vector<uint8_t> data;
  out.SaveToBuffer(data);
  return data;
}

// Loads a memory-form stream and runs the importer's post-load sequence.
inline bool LoadObjects(Stream& in, const std::vector<uint8_t>& data) {
  // The load result is kept while the later steps run, and they run after a failed load too. Their
  // order matters: registration comes before post-load and is cleared last. The objects stay in
  // the caller's stream, which must live as long as they are reached through it.
  const bool ok = in.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
  in.RegisterAll();
  in.PostLoadAll();
  in.ClearRegistration();
  return ok;
}
