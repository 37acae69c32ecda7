/*
 * Draws flat 2D shapes and text with immediate-mode GL into whichever context is current.
 * begin_gui_draw comes first: it maps the view rectangle, read from the device's viewport, onto
 * the GL viewport, and the coordinates of later calls are in those units. Colour, point size and
 * blending are GL state rather than fields, so they carry over from one call to the next. Text
 * also needs an earlier set_font, which fills the display lists that draw_text calls.
 */
#include "device_opengl/opengl_gui_draw_interface.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/device/viewport_interface.h"
#include "core/params/float_to_int.h"
#include "core/values/bbox2.h"
#include "device_opengl/opengl_device.h"
#include "platform/fonts.h"

namespace {

// Covers character codes 0 to 254, one display list for each.
constexpr unsigned FONT_LIST_COUNT = 255;

// A line loop through the four corners of the box, starting at min and going counter-clockwise.
void box_outline(const Vector2C& min, const Vector2C& max) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(min.x, min.y);
  glVertex2f(max.x, min.y);
  glVertex2f(max.x, max.y);
  glVertex2f(min.x, max.y);
  glEnd();
}

}  // namespace

ReleasableObjectC* OpenGLGuiDrawInterfaceC::create() {
  return new OpenGLGuiDrawInterfaceC();
}

ClassIdC OpenGLGuiDrawInterfaceC::get_class_id() const {
  return CLASS_OPENGL_GUIDRAW;
}

const char* OpenGLGuiDrawInterfaceC::get_name() const {
  return "OpenGL GUIDI";
}

// Asks the device on each call instead of keeping a pointer. An object made by create() has no
// device, so callers must handle null.
ViewportInterfaceC* OpenGLGuiDrawInterfaceC::viewport() const {
  if (m_device == nullptr) return nullptr;
  return dynamic_cast<ViewportInterfaceC*>(m_device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
}

void OpenGLGuiDrawInterfaceC::fill_layout(const ColorC& color) {
  ViewportInterfaceC* view = viewport();
  if (view == nullptr) return;
  const BBox2C layout = view->get_layout_rect();
  // The fill leaves the depth buffer untouched, so it cannot hide what is drawn later with depth
  // testing.
  glDepthMask(GL_FALSE);
  glColor3f(color.r, color.g, color.b);
  glBegin(GL_QUADS);
  glVertex2f(layout.min.x, layout.min.y);
  glVertex2f(layout.max.x, layout.min.y);
  glVertex2f(layout.max.x, layout.max.y);
  glVertex2f(layout.min.x, layout.max.y);
  glEnd();
  glDepthMask(GL_TRUE);
}

void OpenGLGuiDrawInterfaceC::begin_gui_draw() {
  ViewportInterfaceC* view = viewport();
  if (view == nullptr) return;
  const BBox2C rect = view->get_view_rect();
  // gluOrtho2D multiplies the current matrix, so both matrices are reset first. GL_PROJECTION
  // stays the current matrix mode afterwards.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(rect.min.x, rect.max.x, rect.min.y, rect.max.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  // A scissor box left by the viewport would otherwise clip the GUI to one view.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

// Restores nothing: the projection and the disabled tests stay as begin_gui_draw set them.
void OpenGLGuiDrawInterfaceC::end_gui_draw() {}

void* OpenGLGuiDrawInterfaceC::set_font(void* font) {
  static const platform::FontC default_font;
  const auto* description = font != nullptr ? static_cast<const platform::FontC*>(font) : &default_font;
  // The list range is reserved once and refilled for each later font, so the base stays the same.
  // glGenLists gives 0 on failure, and the next call then tries again.
  if (m_font_list_base == 0) m_font_list_base = glGenLists(FONT_LIST_COUNT);
  if (m_font_list_base != 0) platform::build_font_display_lists(*description, 0, FONT_LIST_COUNT, m_font_list_base);
  return font;
}

void OpenGLGuiDrawInterfaceC::draw_text(const Vector2C& position, const char* text) {
  if (m_font_list_base == 0 || text == nullptr) return;
  glRasterPos2f(position.x, position.y);
  // Each byte of the text is added to the base to pick a list: 'A' is 65, so it calls list base +
  // 65. This works because the lists were built from character 0.
  glListBase(m_font_list_base);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void OpenGLGuiDrawInterfaceC::set_color(const ColorC& color) {
  glColor4f(color.r, color.g, color.b, color.a);
}

void OpenGLGuiDrawInterfaceC::set_point_size(float size) {
  glPointSize(size);
}

void OpenGLGuiDrawInterfaceC::draw_line(const Vector2C& from, const Vector2C& to) {
  glBegin(GL_LINES);
  glVertex2f(from.x, from.y);
  glVertex2f(to.x, to.y);
  glEnd();
}

void OpenGLGuiDrawInterfaceC::draw_point(const Vector2C& point) {
  glBegin(GL_POINTS);
  glVertex2f(point.x, point.y);
  glEnd();
}

int OpenGLGuiDrawInterfaceC::grid_steps(float length, float spacing) {
  // A spacing that is not positive would give no grid or an endless one.
  if (!(spacing > 0.0F) || !std::isfinite(length)) return 0;
  return saturate_to_int(length / spacing);
}

void OpenGLGuiDrawInterfaceC::draw_grid(float width, float height, float spacing) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPointSize(1.0F);
  // A spacing far below the size would make the point count explode: cap the lines.
  const int nx = std::min(grid_steps(width, spacing), MAX_GRID_LINES + 1);
  const int ny = std::min(grid_steps(height, spacing), MAX_GRID_LINES + 1);
  glBegin(GL_POINTS);
  // Points lie on inner crossings, not on the border: a width of 100 with spacing 25 gives 4 steps
  // and x at 25, 50 and 75. With fewer than two steps on either side nothing is drawn.
  if (ny > 1 && nx > 1) {
    float y = spacing;
    for (int j = 1; j < ny; ++j) {
      float x = spacing;
      for (int i = 1; i < nx; ++i) {
        glVertex2f(x, y);
        x += spacing;
      }
      y += spacing;
    }
  }
  glEnd();
  glDisable(GL_BLEND);
}

void OpenGLGuiDrawInterfaceC::draw_selection_box(const Vector2C& min, const Vector2C& max) {
  glLineStipple(1, 0x5555);
  glEnable(GL_LINE_STIPPLE);
  glEnable(GL_BLEND);
  // With a white source this writes one minus the colour already there, so 0.2 becomes 0.8 and the
  // outline stands out on dark and light backgrounds. The current colour remains white afterwards.
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glColor3ub(255, 255, 255);
  box_outline(min, max);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_BLEND);
}

void OpenGLGuiDrawInterfaceC::draw_box(const Vector2C& min, const Vector2C& max) {
  box_outline(min, max);
}

void OpenGLGuiDrawInterfaceC::draw_handle(const Vector2C& centre, float radius) {
  Vector2C points[16];
  float angle = 0.0F;
  for (auto& point : points) {
    point = Vector2C(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
    // A sixteenth of a turn (2 pi / 16). Angles start at the top and run clockwise, so points 2,
    // 6, 10 and 14 fall on the diagonals.
    angle += 0.3926991F;
  }
  glBegin(GL_LINES);
  // Joins opposite diagonal points, 2 with 10 and 6 with 14, into a cross inside the circle.
  glVertex2f(points[2].x, points[2].y);
  glVertex2f(points[10].x, points[10].y);
  glVertex2f(points[6].x, points[6].y);
  glVertex2f(points[14].x, points[14].y);
  glEnd();
  glBegin(GL_LINE_LOOP);
  for (const auto& point : points) glVertex2f(point.x, point.y);
  glEnd();
}
