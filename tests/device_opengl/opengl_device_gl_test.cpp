/*
 * Runs the OpenGL device against real windows and contexts: init and destroy, clearing, render
 * targets, projections, letterboxing, full screen, child windows and the driver's exports. Devices
 * share static state, namely the window counter and a main context with a reference count. Tests
 * therefore compare the counter with its value at their start, while the main context checks rely
 * on earlier tests having released their devices. Input and window resizes reach a device as
 * messages, which a test has to take and dispatch before it looks at the result.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/values/color.h"
#include "device_opengl/device_exports.h"
#include "device_opengl/opengl_buffer.h"
#include "device_opengl/opengl_device_desc.h"
#include "device_opengl/opengl_gui_draw_interface.h"
#include "platform/debug_output.h"
#include "platform/display_modes.h"
#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

using gltest::make_device;
using gltest::read_pixel;

TEST(OpenGLDevice, TitlesAreNumberedByTheWindowCounter) {
  // The counter runs on from test to test, so the titles are compared with its present value: if
  // that is 4, the windows are numbered 4 and 5 and the counter ends at 6.
  const int first = OpenGLDeviceC::get_window_counter();
  auto a = make_device(64, 48);
  auto b = make_device(64, 48);
  ASSERT_TRUE(a && b);
  auto* wa = static_cast<platform::WindowHandle>(a->get_window());
  auto* wb = static_cast<platform::WindowHandle>(b->get_window());
  EXPECT_EQ(platform::get_window_title(wa), "Veldrane Player " + std::to_string(first));
  EXPECT_EQ(platform::get_window_title(wb), "Veldrane Player " + std::to_string(first + 1));
  EXPECT_EQ(OpenGLDeviceC::get_window_counter(), first + 2);
}

TEST(OpenGLDevice, EscapeAndCloseAskToStopAndLeaveTheWindowOpen) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  auto* window = static_cast<platform::WindowHandle>(device->get_window());
  // Drops what creating the window has queued, so that a stop message found below comes from the
  // injected event.
  platform::discard_messages();

  ASSERT_TRUE(platform::inject_key_event(window, platform::KEY_ESCAPE, true));
  // The key's own message is taken and dispatched first; the stop request it leads to is then
  // found in the queue by a later round.
  EXPECT_TRUE(gltest::pump_until(window, DEVICE_STOP_MESSAGE));
  EXPECT_TRUE(platform::is_window(window));

  ASSERT_TRUE(platform::inject_close_event(window));
  EXPECT_TRUE(gltest::pump_until(window, DEVICE_STOP_MESSAGE));
  EXPECT_TRUE(platform::is_window(window));
  EXPECT_EQ(device->get_window(), window);

  // Other keys do not stop.
  ASSERT_TRUE(platform::inject_key_event(window, 'A', true));
  // Here false is the pass: 50 rounds go by without a stop message.
  EXPECT_FALSE(gltest::pump_until(window, DEVICE_STOP_MESSAGE, 50));
}

TEST(OpenGLDevice, ClearColourReadsBackAndClearKeepsTheScissorSetting) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  device->activate();
  glEnable(GL_SCISSOR_TEST);
  // GL applies the scissor to clears too, so with this box a plain glClear would reach pixel (0,
  // 0) only.
  glScissor(0, 0, 1, 1);
  const ColorC colour(1.0F, 0.0F, 1.0F, 1.0F);
  device->clear(DeviceDriverC::CLEAR_ALL, &colour, 1.0F, 0);
  glReadBuffer(GL_BACK);
  // The whole surface is cleared, not only the scissor rectangle.
  EXPECT_EQ(read_pixel(40, 30), (std::array<int, 4>{255, 0, 255, 255}));
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);

  // The same check from the opposite setting: clear has to put back what it found, not simply
  // switch the test on. The flags of 0 also show that a call with nothing to clear raises no GL
  // error.
  glDisable(GL_SCISSOR_TEST);
  device->clear(0, &colour, 1.0F, 0);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OpenGLDevice, TexturesAreSharedBetweenDevicesAndTheMainContextGoesWithTheLastWindow) {
  // Holds only when no device of an earlier test is still alive.
  ASSERT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
  auto a = make_device(32, 32);
  auto b = make_device(32, 32);
  ASSERT_TRUE(a && b);
  EXPECT_NE(OpenGLDeviceC::get_main_context(), nullptr);
  EXPECT_EQ(OpenGLDeviceC::get_main_context_references(), 2);

  a->activate();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::uint8_t texel[4] = {10, 20, 30, 40};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  // GL orders commands only within one context, so the upload is completed here before another
  // context reads the texture.
  glFinish();

  a.reset();  // the first window goes; the texture lives on in the share group
  EXPECT_NE(OpenGLDeviceC::get_main_context(), nullptr);
  EXPECT_EQ(OpenGLDeviceC::get_main_context_references(), 1);

  // The context that was current went with the first device, so this one must be made current
  // before any further GL call.
  b->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::uint8_t seen[4] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, seen);
  EXPECT_EQ(std::vector<int>(seen, seen + 4), (std::vector<int>{10, 20, 30, 40}));

  // A device made after the window the main context began on has gone still joins the share group.
  auto c = make_device(16, 16);
  ASSERT_TRUE(c);
  EXPECT_EQ(OpenGLDeviceC::get_main_context_references(), 2);
  c->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  c.reset();
  // The current context has just gone with its device; the texture is deleted through a surviving
  // member of the share group.
  b->activate();
  glDeleteTextures(1, &texture);

  b.reset();
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
  EXPECT_EQ(OpenGLDeviceC::get_main_context_references(), 0);
}

TEST(OpenGLDevice, DevicesShareWithTheOldestRenderContextAndMakeNoOtherContext) {
  // Each context costs the driver a compile and a clear: a device makes its render context only.
  auto a = make_device(32, 32);
  ASSERT_TRUE(a);
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), a->get_render_context());
  auto b = make_device(32, 32);
  ASSERT_TRUE(b);
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), a->get_render_context());
  EXPECT_NE(b->get_render_context(), a->get_render_context());
  a.reset();
  // The role of main context passes to the remaining device's context, so a pointer kept from
  // get_main_context can go stale whenever a device is released.
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), b->get_render_context());
  b.reset();
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
}

TEST(OpenGLDevice, WindowedInitSizesTheViewportAndLogs) {
  // Must exist before the device does, because the creation line is logged while make_device runs.
  platform::DebugOutputCapture capture;
  auto device = make_device(80, 60);
  ASSERT_TRUE(device);
  EXPECT_NE(capture.text().find("Device Create\n"), std::string::npos);
  EXPECT_EQ(device->get_mode(), DeviceDriverC::MODE_WINDOWED);
  EXPECT_EQ(device->get_viewport()->get_width(), 80);
  EXPECT_EQ(device->get_viewport()->get_height(), 60);
  EXPECT_NE(device->get_render_context(), nullptr);
  // destroy takes down the window but not the object: the device can still be asked for its window
  // and then answers null.
  device->destroy();
  EXPECT_EQ(device->get_window(), nullptr);
  EXPECT_NE(capture.text().find("Device Destroy\n"), std::string::npos);
}

TEST(OpenGLDevice, InitialisingAgainReplacesTheWindow) {
  const int windows = platform::live_window_count();
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  void* first = device->get_window();
  ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, 32, 32, 0, nullptr));
  // The new window may take the old one's address; the count shows the old one gone.
  EXPECT_TRUE(first == device->get_window() || !platform::is_window(static_cast<platform::WindowHandle>(first)));
  // Only one window more than at the start, and one reference instead of two: the second init gave
  // up what the first had taken before counting itself.
  EXPECT_EQ(platform::live_window_count(), windows + 1);
  EXPECT_EQ(OpenGLDeviceC::get_main_context_references(), 1);
  device.reset();
  EXPECT_EQ(platform::live_window_count(), windows);
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
}

TEST(OpenGLDevice, InitFailuresAnswerFalseAndLeaveNoWindow) {
  platform::MessageBoxRecorder boxes;
  const int windows = platform::live_window_count();
  const int counter = OpenGLDeviceC::get_window_counter();
  for (const int mode : {0, 5, -1}) {
    ReleasablePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
    EXPECT_FALSE(device->init(nullptr, nullptr, 123, mode, 64, 48, 0, nullptr)) << mode;
    EXPECT_EQ(device->get_window(), nullptr);
  }
  // Full screen in a size no display mode reaches.
  ReleasablePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
  EXPECT_FALSE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_FULLSCREEN, 16000, 16000, 0, nullptr));
  EXPECT_EQ(device->get_window(), nullptr);
  // One box in all: the three unknown modes fail without a message, and only the missing display
  // mode is reported to the user.
  ASSERT_EQ(boxes.calls().size(), 1U);
  EXPECT_EQ(boxes.calls()[0].text, "Could not find proper display settigs for fullscreen display.");
  EXPECT_EQ(boxes.calls()[0].caption, "Error!");
  EXPECT_EQ(platform::live_window_count(), windows);
  // A failed init uses up no window number, so the next title follows on without a gap.
  EXPECT_EQ(OpenGLDeviceC::get_window_counter(), counter);
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
}

TEST(OpenGLDevice, ResizingTheWindowLetterboxesTheNewSize) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  auto* window = static_cast<platform::WindowHandle>(device->get_window());
  OpenGLViewportC* viewport = device->get_viewport();
  // The window reports its new size through its messages, as the play loop takes them.
  const auto resize = [&](int width, int height) {
    platform::move_window(window, 0, 0, width, height);
    // The viewport is watched, not the window, because the device learns its size from the
    // dispatched messages. After 200 rounds of 5 ms, about a second, the wait is given up.
    for (int i = 0; i < 200; ++i) {
      platform::MessageC message;
      while (platform::peek_message(message, window, true)) platform::dispatch_message(message);
      if (viewport->get_width() == width && viewport->get_height() == height) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  // The view keeps the 64 x 48 layout whole and centred. At 128 x 48 the scale is min(128 / 64, 48
  // / 48) = 1 pixel per unit, so 128 - 64 = 64 spare units are split into 32 on each side: -32 to
  // 96. At 64 x 96 the 48 spare units go above and below, giving -24 to 72.
  const struct {
    int width;
    int height;
    BBox2C view;
  } cases[] = {{128, 48, BBox2C(Vector2C(-32, 0), Vector2C(96, 48))},  // bars left and right
               {64, 96, BBox2C(Vector2C(0, -24), Vector2C(64, 72))}};  // bars above and below
  for (const auto& c : cases) {
    ASSERT_TRUE(resize(c.width, c.height)) << c.width << "x" << c.height;
    EXPECT_EQ(viewport->get_view_rect(), c.view) << c.width << "x" << c.height;
  }

  // One layout unit is one pixel at 128 x 48: the layout fills pixels 32 to 95, the bars keep the clear colour.
  ASSERT_TRUE(resize(128, 48));
  auto* gui = dynamic_cast<GuiDrawInterfaceC*>(device->query_interface(SuperClassIdC(SUPERCLASS_GUIDRAW)));
  ASSERT_NE(gui, nullptr);
  const ColorC grey(0.5F, 0.5F, 0.5F, 1.0F);
  // 0.5 * 255 = 127.5, expected to be stored as 128.
  const std::array<int, 4> grey_pixel = {128, 128, 128, 255};
  // The window system may apply the new size to the drawable a little after reporting it: draw frames until then.
  for (int frame = 0; frame < 100; ++frame) {
    device->activate();
    device->clear(DeviceDriverC::CLEAR_ALL, &grey, 1.0F, 0);
    gui->begin_gui_draw();
    gui->fill_layout(ColorC(1.0F, 0.0F, 0.0F, 1.0F));
    glReadBuffer(GL_BACK);
    // This corner pixel lies outside a drawable that is still 64 wide, so it can be trusted to
    // turn grey only after the growth. Leaving before flush matters: after a buffer swap the back
    // buffer's contents are undefined, and the checks below read it.
    if (read_pixel(127, 47) == grey_pixel) break;
    device->flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  GLint gl_viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, gl_viewport);
  // The GL viewport spans the whole window, bars included; the layout's place in it comes from the
  // view rectangle.
  EXPECT_EQ(std::vector<int>(gl_viewport, gl_viewport + 4), (std::vector<int>{0, 0, 128, 48}));
  // Pixels on both sides of each edge are read, so a shift by a single pixel shows up.
  EXPECT_EQ(read_pixel(31, 24), (std::array<int, 4>{128, 128, 128, 255}));
  EXPECT_EQ(read_pixel(32, 24), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(95, 47), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(96, 24), (std::array<int, 4>{128, 128, 128, 255}));
}

TEST(OpenGLDevice, FullScreenLetterboxesToTheRealDrawable) {
  auto device = make_device(640, 480, DeviceDriverC::MODE_FULLSCREEN);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->is_display_changed());
  auto* window = static_cast<platform::WindowHandle>(device->get_window());
  // The mode change may arrive late: let the window report its size.
  for (int i = 0; i < 100; ++i) {
    platform::MessageC message;
    while (platform::peek_message(message, window, true)) platform::dispatch_message(message);
    int w = 0;
    int h = 0;
    platform::get_client_size(window, w, h);
    // The last condition avoids stopping at the requested width before the real size is known. On
    // a display that really is 640 wide the loop merely runs through its 100 rounds, and the
    // checks below apply all the same.
    if (w == device->get_viewport()->get_width() && h == device->get_viewport()->get_height() && w != 640) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int width = 0;
  int height = 0;
  ASSERT_TRUE(platform::get_client_size(window, width, height));
  EXPECT_EQ(device->get_viewport()->get_width(), width);
  EXPECT_EQ(device->get_viewport()->get_height(), height);
  BBox2C expected;
  // The expected view is worked out from the size the window really got, so the test does not
  // depend on which modes the display offers.
  ASSERT_TRUE(viewport_math::letterbox_view_rect(BBox2C(Vector2C(0, 0), Vector2C(640, 480)), width, height, expected));
  EXPECT_EQ(device->get_viewport()->get_view_rect(), expected);
  device->destroy();
  // Destroying the device also ends the display change that init made.
  EXPECT_FALSE(device->is_display_changed());
}

TEST(OpenGLDevice, SwitchesToFullScreenAndBack) {
  platform::MessageBoxRecorder boxes;
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  const BBox2C view = device->get_viewport()->get_view_rect();
  // A switch that finds no display mode must answer false and leave the display as it was; the
  // successful switch below starts from that same device.
  EXPECT_FALSE(device->set_fullscreen(20000, 20000, 0));
  ASSERT_EQ(boxes.calls().size(), 1U);
  EXPECT_EQ(boxes.calls()[0].text, "Could not find proper display settigs for fullscreen display.");
  EXPECT_FALSE(device->is_display_changed());

  ASSERT_TRUE(device->set_fullscreen(64, 48, 0));
  EXPECT_TRUE(device->is_display_changed());
  EXPECT_EQ(device->get_mode(), DeviceDriverC::MODE_FULLSCREEN);
  ASSERT_TRUE(device->set_windowed());
  EXPECT_FALSE(device->is_display_changed());
  EXPECT_EQ(device->get_mode(), DeviceDriverC::MODE_WINDOWED);
  // Going back to a window restores the size and the view from before the switch, without a new
  // init.
  EXPECT_EQ(device->get_viewport()->get_width(), 64);
  EXPECT_EQ(device->get_viewport()->get_height(), 48);
  EXPECT_EQ(device->get_viewport()->get_view_rect(), view);
}

TEST(OpenGLDevice, InterfacesFollowTheRenderTarget) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  DeviceInterfaceC* own = device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT));
  EXPECT_EQ(own, device->get_viewport());
  EXPECT_NE(dynamic_cast<OpenGLGuiDrawInterfaceC*>(device->query_interface(SuperClassIdC(SUPERCLASS_GUIDRAW))),
            nullptr);
  // An interface the device does not offer is answered with null, so callers have to test the
  // result before using it.
  EXPECT_EQ(device->query_interface(SuperClassIdC(SUPERCLASS_GRAPHICSBUFFER)), nullptr);

  ReleasablePtr<GraphicsBufferC> buffer(device->create_graphics_buffer());
  ASSERT_TRUE(buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, 32, 32));
  EXPECT_EQ(device->set_render_target(buffer.get()), nullptr);
  // The answer is not simply the previous target: setting the same buffer again returns it, but
  // going back to null below returns null although the buffer was the target until then.
  EXPECT_EQ(device->set_render_target(buffer.get()), buffer.get());
  // The very same pointer is expected: the device passes on the buffer's viewport while the buffer
  // is the target. A viewport pointer fetched earlier still means the device's own surface, so it
  // should be queried again after a target change.
  EXPECT_EQ(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)),
            buffer->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  EXPECT_EQ(device->set_render_target(nullptr), nullptr);
  EXPECT_EQ(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)), own);
}

TEST(OpenGLDevice, PushAndPopStateRestoreMatricesAndAttributes) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  device->activate();
  GLfloat before[16];
  glGetFloatv(GL_PROJECTION_MATRIX, before);
  device->push_state();
  // Three kinds of state are disturbed, an enable flag, the projection matrix and the matrix mode,
  // and pop_state has to undo them all.
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  device->pop_state();
  GLfloat after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  EXPECT_EQ(std::vector<float>(before, before + 16), std::vector<float>(after, after + 16));
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OpenGLDevice, ActivateReissuesTheViewportProjection) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  device->activate();
  const BBox2C rect(Vector2C(16, 12), Vector2C(48, 36));
  // The rectangle is the middle half of the 64 x 48 surface and shows 0 to 1. Spread over the
  // whole surface, the range grows by half a unit at each end, to -0.5 to 1.5.
  device->get_viewport()->set_ortho(rect, 0, 1, 1, 0, -1, 1);
  auto other = make_device(32, 32);  // another context becomes current
  ASSERT_TRUE(other);
  device->activate();
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // GL wants an origin and a size, not two corners: 48 - 16 = 32 wide and 36 - 12 = 24 high.
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{16, 12, 32, 24}));
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // glOrtho(-0.5, 1.5, -0.5, 1.5): x scale 2 / 2 = 1, offset -0.5.
  EXPECT_FLOAT_EQ(projection[0], 1.0F);
  // GL matrices are stored by columns, so index 12 is the x offset: -(1.5 + -0.5) / (1.5 - -0.5) =
  // -0.5.
  EXPECT_FLOAT_EQ(projection[12], -0.5F);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
}

TEST(OpenGLDevice, ViewportProjectionsReachGL) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  device->activate();
  OpenGLViewportC* viewport = device->get_viewport();
  const auto projection = [] {
    std::vector<float> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
  };
  const auto scissor = [] {
    std::vector<int> box(4);
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    return box;
  };

  // A frustum through the rectangle's centre: a half-size rectangle in the lower left quarter.
  viewport->set_perspective(BBox2C(Vector2C(0, 0), Vector2C(32, 24)), 90.0F, 1.0F, 1.0F, 10.0F);
  EXPECT_EQ(viewport->get_projection_kind(), OpenGLViewportC::PROJECTION_FRUSTUM);
  const viewport_math::BoundsC& b = viewport->get_bounds();
  // The axis goes through the rectangle's centre, left of the surface's: the frustum leans right.
  EXPECT_GT(b.right, 2.0 * -b.left);
  std::vector<float> m = projection();
  EXPECT_NEAR(m[0], 2.0 / (b.right - b.left), 1e-5);
  EXPECT_NEAR(m[5], 2.0 / (b.top - b.bottom), 1e-5);
  EXPECT_NEAR(m[8], (b.right + b.left) / (b.right - b.left), 1e-5);
  // -(far + near) / (far - near) = -(10 + 1) / (10 - 1). The -1 in the next element makes w the
  // distance in front of the eye, which marks a perspective matrix.
  EXPECT_NEAR(m[10], -11.0 / 9.0, 1e-5);
  EXPECT_FLOAT_EQ(m[11], -1.0F);
  EXPECT_EQ(scissor(), (std::vector<int>{0, 0, 32, 24}));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // Pixel orthographic: apply uses the pixel size of the moment, not that of the call.
  viewport->set_pixel_ortho(BBox2C(Vector2C(0, 0), Vector2C(64, 48)), -1.0F, 1.0F);
  EXPECT_FLOAT_EQ(projection()[0], 2.0F / 64.0F);
  // The projection is not set again after this: apply alone has to work out 2 / 32 and 2 / 16 from
  // the new size.
  viewport->set_dimension(0, 0, 32, 16);
  viewport->apply();
  m = projection();
  EXPECT_FLOAT_EQ(m[0], 2.0F / 32.0F);
  EXPECT_FLOAT_EQ(m[5], 2.0F / 16.0F);

  // A rectangle without width draws nothing and keeps the projection.
  viewport->set_ortho(BBox2C(Vector2C(10, 0), Vector2C(10, 48)), 0, 1, 1, 0, -1, 1);
  EXPECT_EQ(viewport->get_projection_kind(), OpenGLViewportC::PROJECTION_PIXEL_ORTHO);
  EXPECT_EQ(projection(), m);
  // With the scissor test on, an empty box rejects every fragment. That is how drawing is stopped
  // while the last good matrix stays loaded.
  EXPECT_EQ(scissor()[2], 0);
  EXPECT_EQ(scissor()[3], 0);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OpenGLDevice, ProjectionsGlCannotLoadDrawNothingAndLeaveNoError) {
  auto device = make_device(64, 48);
  ASSERT_TRUE(device);
  device->activate();
  OpenGLViewportC* viewport = device->get_viewport();
  const BBox2C rect(Vector2C(0, 0), Vector2C(64, 48));
  struct Case {
    const char* what;
    bool ortho;
    float fov_or_half_width;
    float near_plane;
    float far_plane;
  };
  // The first number is the field of view in the perspective rows and half the width in the
  // orthographic ones. glFrustum rejects a near plane of 0 or less, and both GL calls reject a
  // volume without width or depth, so passing these on would record GL_INVALID_VALUE.
  const Case cases[] = {
      {"perspective, field of view 0", false, 0, 1, 10}, {"perspective, near 0", false, 60, 0, 10},
      {"perspective, near below 0", false, 60, -1, 10},  {"perspective, near equal to far", false, 60, 5, 5},
      {"orthographic, no width", true, 0, -1, 1},        {"orthographic, near equal to far", true, 2, 3, 3},
  };
  // Each call returns and clears one recorded error, so older ones are drained here and cannot be
  // blamed on the first case.
  while (glGetError() != GL_NO_ERROR) {
  }
  for (const Case& c : cases) {
    // A good projection comes first in each round, so that the empty scissor box found below is
    // the work of this case and not left over from the one before.
    viewport->set_perspective(rect, 90.0F, 1.0F, 1.0F, 10.0F);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    ASSERT_GT(box[2], 0) << c.what;
    if (c.ortho) {
      viewport->set_ortho(rect, -c.fov_or_half_width, c.fov_or_half_width, 1, -1, c.near_plane, c.far_plane);
    } else {
      viewport->set_perspective(rect, c.fov_or_half_width, 1.0F, c.near_plane, c.far_plane);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0) << c.what;
    EXPECT_EQ(box[3], 0) << c.what;
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE) << c.what;
  }
}

TEST(OpenGLDevice, ChildWindowsForwardInputAndGrowTheView) {
  platform::WindowDescC desc;
  desc.title = "parent";
  desc.width = 200;
  desc.height = 100;
  platform::WindowHandle parent = platform::create_window(desc);
  ASSERT_NE(parent, nullptr);
  ReleasablePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
  ASSERT_TRUE(device->init(nullptr, parent, 123, DeviceDriverC::MODE_CHILD, 0, 0, 0, nullptr));
  auto* window = static_cast<platform::WindowHandle>(device->get_window());
  EXPECT_EQ(platform::get_window_title(window), "");
  EXPECT_EQ(platform::get_window_parent(window), parent);
  platform::discard_messages();

  // Keys go to the parent; Esc does not ask to stop.
  ASSERT_TRUE(platform::inject_key_event(window, platform::KEY_ESCAPE, true));
  EXPECT_FALSE(gltest::pump_until(window, DEVICE_STOP_MESSAGE, 50));
  platform::MessageC message;
  // pump_until took only the child window's messages, so the forwarded key is still waiting for
  // the parent.
  ASSERT_TRUE(platform::peek_message(message, parent, true));
  EXPECT_EQ(message.message, platform::MSG_KEYDOWN);
  EXPECT_EQ(message.wparam, platform::KEY_ESCAPE);

  // Growing the window shows more of the layout on every side.
  OpenGLViewportC* viewport = device->get_viewport();
  viewport->set_view_rect(BBox2C(Vector2C(0, 0), Vector2C(100, 100)));
  // Sets a known start of one unit per pixel, from which the growth below can be reckoned.
  viewport->set_dimension(0, 0, 100, 100);
  device->set_size(0, 0, 200, 100);
  // The width grows by 100 pixels, or 100 units, shared as 50 on each side: -50 to 150. The height
  // has not changed, so y stays at 0 to 100.
  EXPECT_EQ(viewport->get_view_rect(), BBox2C(Vector2C(-50, 0), Vector2C(150, 100)));
  EXPECT_EQ(viewport->get_width(), 200);
  // The device is released first, so that it closes its own window while the parent still exists.
  device.reset();
  platform::destroy_window(parent);
}

TEST(OpenGLDeviceExports, PublishTheDriver) {
  EXPECT_EQ(get_api_version(), 7);
  EXPECT_EQ(get_classdesc_count(), 1);
  PluginClass::ClassDescC* desc = get_classdesc(0);
  ASSERT_NE(desc, nullptr);
  // Index 0 is the only valid one; just past the end and below zero the answer is null.
  EXPECT_EQ(get_classdesc(1), nullptr);
  EXPECT_EQ(get_classdesc(-1), nullptr);
  EXPECT_NE(get_dll_name(), nullptr);
  EXPECT_EQ(desc->get_class_type(), 3);
  EXPECT_EQ(desc->get_class_id(), CLASS_OPENGL_DEVICEDRIVER);
  EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(SUPERCLASS_DEVICEDRIVER));
  EXPECT_STREQ(desc->get_name(), "OpenGL Device Driver");
  EXPECT_STREQ(desc->get_help_file(), "res://OpenGLDeviceHelp.html");
  EXPECT_EQ(desc->get_extension(0), nullptr);
  EXPECT_EQ(desc->get_required_device(0), NULL_CLASSID);
  // The pointer takes over the created object and releases it at the end of the test. The device
  // is never initialised here, so only its type is checked.
  ReleasablePtr<ReleasableObjectC> made(desc->create());
  EXPECT_NE(dynamic_cast<OpenGLDeviceC*>(made.get()), nullptr);
}

}  // namespace
