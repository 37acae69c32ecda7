/*
 * Checks what a GUI drawing interface sends to OpenGL. Most tests hand a drawing call to capture,
 * which runs it in feedback mode and sorts the returned values into points, lines and bitmaps; the
 * last one also reads rendered pixels back. The fixture has to make and activate its 100 by 100
 * device first, because both techniques act on the current GL context.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "core/values/color.h"
#include "device_opengl/opengl_gui_draw_interface.h"
#include "platform/fonts.h"
#include "tests/device_opengl/gl_test_fixture.h"

namespace {

// Vertices of the points, lines and polygons drawn by `draw`, caught in feedback mode.
struct FeedbackC {
  std::vector<std::pair<float, float>> points;
  int lines = 0;
  int bitmaps = 0;
};

template <class Draw>
FeedbackC capture(Draw draw) {
  // A 2D point takes three floats, its token and two coordinates, so 65536 floats hold at most
  // 21845 points.
  std::vector<GLfloat> buffer(1 << 16);
  // GL wants the buffer set before feedback mode is entered. GL_2D yields window x and y, two
  // values per vertex.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of values written, or a negative number when the
  // buffer overflowed; the loop then does not run and the result stays empty.
  const GLint count = glRenderMode(GL_RENDER);
  FeedbackC result;
  for (GLint i = 0; i < count;) {
    const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
    if (token == GL_POINT_TOKEN) {
      result.points.emplace_back(buffer[static_cast<std::size_t>(i)], buffer[static_cast<std::size_t>(i + 1)]);
      i += 2;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      // The reset token marks a segment at which the stipple pattern restarts. Either token is
      // followed by one segment, two vertices of two values.
      ++result.lines;
      i += 4;
    } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
      ++result.bitmaps;
      i += 2;
    } else if (token == GL_POLYGON_TOKEN) {
      const auto n = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
      i += 2 * n;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      // The length of an unknown entry is not known, so nothing after it could be read in step.
      break;
    }
  }
  return result;
}

class GuiDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_device = gltest::make_device(100, 100);
    ASSERT_TRUE(m_device);
    m_device->activate();
    m_gui = dynamic_cast<OpenGLGuiDrawInterfaceC*>(m_device->query_interface(SuperClassIdC(SUPERCLASS_GUIDRAW)));
    // A fatal failure in SetUp keeps the test body from running, so the tests use m_gui without
    // checking it.
    ASSERT_NE(m_gui, nullptr);
    m_gui->begin_gui_draw();
  }

  gltest::DevicePtr m_device;
  OpenGLGuiDrawInterfaceC* m_gui = nullptr;
};

TEST_F(GuiDrawTest, GridDrawsOnlyInnerCrossings) {
  const FeedbackC grid = capture([&] { m_gui->draw_grid(100, 100, 25); });
  // 100 / 25 gives 4 steps; without the borders, lines at 25, 50 and 75 each way leave 3 x 3
  // crossings.
  ASSERT_EQ(grid.points.size(), 9U);
  // The layout maps one unit to one pixel here.
  EXPECT_FLOAT_EQ(grid.points.front().first, 25.0F);
  EXPECT_FLOAT_EQ(grid.points.front().second, 25.0F);
  EXPECT_FLOAT_EQ(grid.points.back().first, 75.0F);
  EXPECT_FLOAT_EQ(grid.points.back().second, 75.0F);
  // 40 / 25 holds one whole step, so no line lies inside the width.
  EXPECT_TRUE(capture([&] { m_gui->draw_grid(40, 100, 25); }).points.empty());
  EXPECT_TRUE(capture([&] { m_gui->draw_grid(100, 100, 0); }).points.empty());
  EXPECT_TRUE(capture([&] { m_gui->draw_grid(100, 100, -25); }).points.empty());
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(GuiDrawTest, GridLinesAreCapped) {
  // 10^9 steps one way, 3 the other: two lines of capped length, whichever way round.
  constexpr int kCap = OpenGLGuiDrawInterfaceC::MAX_GRID_LINES;
  const FeedbackC wide = capture([&] { m_gui->draw_grid(1e7F, 0.035F, 0.01F); });
  ASSERT_EQ(wide.points.size(), 2U * kCap);
  EXPECT_NEAR(wide.points.back().first, 0.01F * kCap, 0.01F);
  EXPECT_NEAR(wide.points.back().second, 0.02F, 1e-4F);
  const FeedbackC tall = capture([&] { m_gui->draw_grid(0.035F, 1e7F, 0.01F); });
  ASSERT_EQ(tall.points.size(), 2U * kCap);
  EXPECT_NEAR(tall.points.back().second, 0.01F * kCap, 0.01F);
}

TEST_F(GuiDrawTest, HandleAndBoxes) {
  const FeedbackC handle = capture([&] { m_gui->draw_handle(Vector2C(50, 50), 10); });
  EXPECT_EQ(handle.lines, 2 + 16);  // an X and a closed loop of 16 points
  EXPECT_EQ(capture([&] { m_gui->draw_box(Vector2C(10, 10), Vector2C(20, 20)); }).lines, 4);
  EXPECT_EQ(capture([&] { m_gui->draw_selection_box(Vector2C(10, 10), Vector2C(20, 20)); }).lines, 4);
  EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_FALSE);
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 1.0F);
}

TEST_F(GuiDrawTest, TextNeedsAFontAndReusesItsLists) {
  EXPECT_EQ(capture([&] { m_gui->draw_text(Vector2C(10, 10), "Hello"); }).bitmaps, 0);
  platform::FontC font;
  font.face = "sans";
  font.pixel_height = 12;
  EXPECT_EQ(m_gui->set_font(&font), &font);
  const unsigned base = m_gui->get_font_list_base();
  ASSERT_NE(base, 0U);
  EXPECT_EQ(glIsList(base + 'H'), GL_TRUE);
  m_gui->set_font(&font);
  EXPECT_EQ(m_gui->get_font_list_base(), base);
  // The space counts as well: its glyph emits a bitmap token like the letters.
  EXPECT_EQ(capture([&] { m_gui->draw_text(Vector2C(10, 10), "Hi a"); }).bitmaps, 4);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The glyphs really reach the picture, and a space advances the raster position.
  const ColorC black(0, 0, 0, 1);
  m_device->clear(DeviceDriverC::CLEAR_ALL, &black, 1.0F, 0);
  m_gui->begin_gui_draw();
  m_gui->set_color(ColorC(1, 1, 1, 1));
  m_gui->draw_text(Vector2C(10, 40), "HHHH");
  GLfloat after_text[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, after_text);
  // The text starts at x = 10, so four glyphs must advance it by more than 20 pixels.
  EXPECT_GT(after_text[0], 30.0F);
  glReadBuffer(GL_BACK);
  std::vector<std::uint8_t> row(100 * 20 * 4);
  glReadPixels(0, 35, 100, 20, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  int lit = 0;
  for (std::size_t i = 0; i < row.size(); i += 4) lit += row[i] > 128 ? 1 : 0;
  EXPECT_GT(lit, 20);
}

}  // namespace
