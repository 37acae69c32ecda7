#pragma once

// Plays a scene as the show does, for the tests that look at its frames: an
// OpenGL device as big as the frame, the scene saved to a stream and loaded
// back as the scene importer loads a document's scene, and the scene player's
// effect drawing it over the whole frame through one of the scene's cameras.
// Header only: the test executables that use it link the device, the engine
// and the scene player; the support library does not.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/file_handle.h"
#include "core/document/releasable_object.h"
#include "core/document/time_base.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "core/values/color.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tests/support/fake_frame_time.h"

class SceneGlPlayerC {
 public:
  SceneGlPlayerC(int width, int height) : m_width(width), m_height(height) {}
  SceneGlPlayerC(const SceneGlPlayerC&) = delete;
  SceneGlPlayerC& operator=(const SceneGlPlayerC&) = delete;

  // Opens the OpenGL device as a window of the frame's size. Call it under
  // ASSERT_NO_FATAL_FAILURE, as Load and Play.
  void OpenDevice() {
    auto* device = new OpenGLDeviceC();
    const BBox2C layout(Vector2C(0, 0), Vector2C(static_cast<float>(m_width), static_cast<float>(m_height)));
    device->get_viewport()->set_view_rect(layout);
    device->get_viewport()->set_layout_rect(layout);
    m_devices.add_device(device);
    ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, m_width, m_height, 0, nullptr));
    m_device = device;
  }

  // The scene saved to a stream and loaded back (registered, then post-load);
  // every object comes back, class by class.
  void Load(Node* scene) {
    std::vector<std::uint8_t> bytes;
    {
      Stream out;
      ASSERT_TRUE(out.AddTopLevel(scene));
      ASSERT_TRUE(out.SaveToBuffer(bytes));
      out.RegisterAll();
      m_saved_classes = ClassesOf(out);
    }
    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(bytes.size()), bytes.data()));
    ASSERT_EQ(in.GetTopLevelCount(), 1);
    m_root = in.GetTopLevel(0) != nullptr ? in.GetTopLevel(0)->CastTo<Node>() : nullptr;
    ASSERT_TRUE(m_root);
    in.RegisterAll();
    m_loaded_classes = ClassesOf(in);
    EXPECT_EQ(m_loaded_classes, m_saved_classes);
    in.PostLoadAll();
    in.ClearRegistration();
  }

  // The player's effect on the device, showing the loaded scene, under the
  // file name, over the whole frame through the camera of that number.
  void Play(const char* file_name, int camera) {
    ASSERT_TRUE(m_root);
    m_importer.reset(new OxaSceneImporterC());
    m_importer->set_root(m_root.Get(), file_name);
    m_file.reset(new FileHandleC());
    m_file->set_importable(m_importer.get());
    m_effect.reset(new OxaPlayerEffectC());
    m_effect->initialize(1, &m_devices, &m_time_base);
    static_cast<Vector2ParamC*>(m_effect->get_param_group(0)->get_param(OxaPlayerTransformC::POSITION))
        ->set_value(0, Vector2C(static_cast<float>(m_width / 2), static_cast<float>(m_height / 2)));
    static_cast<Vector2ParamC*>(m_effect->get_attributes_group()->get_param(OxaPlayerAttributesC::SIZE))
        ->set_value(0, Vector2C(static_cast<float>(m_width), static_cast<float>(m_height)));
    m_effect->accept_file(0, m_file.get());
    static_cast<IntParamC*>(m_effect->get_attributes_group()->get_param(OxaPlayerAttributesC::CAMERA))
        ->set_value(0, &camera);
  }

  // The root as it stands, with no stream between (for scenes of classes no
  // stream knows), shown through the player effect Play made, or a new one.
  void Show(Node* root, const char* file_name, int camera) {
    m_root = root;
    if (!m_effect) {
      Play(file_name, camera);
      return;
    }
    m_importer->set_root(root, file_name);
    m_effect->accept_file(0, m_file.get());
  }

  // The frame at the scene time, as the play loop draws it over the colour:
  // RGB rows, the bottom one first, as GL reads them.
  std::vector<std::uint8_t> Draw(float seconds, const ColorC& clear) {
    const auto ticks = static_cast<std::int32_t>(m_time_base.convert_to_ticks(seconds * 1024.0, 1024.0));
    m_device->activate();
    m_device->begin_draw();
    m_device->clear(DeviceDriverC::CLEAR_ALL, &clear, 1.0F, 0);
    m_device->push_state();
    m_effect->render(ticks, &m_devices, &m_time_base);
    m_device->pop_state();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(3 * m_width * m_height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    m_device->end_draw();
    return rgb;
  }

  Node* GetRoot() const { return m_root.Get(); }
  OxaPlayerEffectC* GetEffect() const { return m_effect.get(); }
  OxaSceneImporterC* GetImporter() const { return m_importer.get(); }
  // Objects of each class in the stream the scene was saved to.
  const std::map<std::string, int>& GetSavedClasses() const { return m_saved_classes; }

 private:
  static std::map<std::string, int> ClassesOf(const Stream& stream) {
    std::map<std::string, int> classes;
    for (int i = 0; i < stream.GetRegisteredCount(); ++i)
      ++classes[stream.GetRegistered(i)->GetTypeRecord()->GetName()];
    return classes;
  }

  // The scene's frames are timed on a clock that stands still: what the tests
  // see never depends on how fast the machine draws.
  FakeFrameTimeC m_frame_time;
  int m_width;
  int m_height;
  DeviceListC m_devices;
  OpenGLDeviceC* m_device = nullptr;
  TimeBaseC m_time_base{120, 4, 2};
  RefPtr<Node> m_root;
  std::map<std::string, int> m_saved_classes;
  std::map<std::string, int> m_loaded_classes;
  ReleasablePtr<OxaSceneImporterC> m_importer;
  ReleasablePtr<FileHandleC> m_file;
  ReleasablePtr<OxaPlayerEffectC> m_effect;
};
