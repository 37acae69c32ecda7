/*
 * Takes the place of a GL driver in tests: no method here reaches GL. Commands turn their numbers
 * into doubles and hand them to Log, which appends one entry to the call list, so the list keeps
 * the order in which the calls were made. A test then searches it by name and leading arguments.
 * Queries are answered from public fields that the test fills beforehand, and apart from IsEnabled
 * they leave no entry. Few commands change what a later query answers. The list grows until the
 * test clears it.
 */
#pragma once

// A GL facade that records every call of the renderer and the effects (name
// and numeric arguments) in one list, and answers queries from the strings,
// numbers and enables the test sets.

#include <GL/glew.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"

// One recorded call. A double holds each 32-bit int, unsigned and float exactly, so enum values
// compare equal without a tolerance. A float is widened as it is, though: a recorded 0.1f does not
// equal the double 0.1, while 0.5f equals 0.5.
struct GlCall {
  std::string name;
  std::vector<double> args;
  // The address the caller passed, not a copy of what it points to. Reading through it later works
  // only while the caller's data still lives. It stays null for calls logged without a pointer.
  const void* pointer = nullptr;
};

class RecordingGl : public GlApi {
 public:
  // GetString hands these pointers out unchanged, so text a test assigns here has to outlive its
  // use by the renderer.
  const char* version = "1.1.0";
  const char* extensions = "";
  // A name without an entry is answered with 0. The error position starts at -1, the value by
  // which ARB programs report that the program string had no error.
  std::map<unsigned, int> integers{
      {GL_MAX_TEXTURE_UNITS, 4}, {GL_STENCIL_BITS, 8}, {GL_PROGRAM_ERROR_POSITION_ARB, -1}};
  // Queries that answer several values, such as the viewport.
  std::map<unsigned, std::vector<int>> integer_arrays;
  // The model-view matrix starts as the identity. The matrix commands below are logged but never
  // update it, so a test that needs another matrix sets it here.
  std::map<unsigned, std::vector<float>> floats{
      {GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  // Enable and Disable leave this map alone. A capability reads as off until the test sets it,
  // even just after the renderer has enabled it.
  std::map<unsigned, bool> enabled;
  bool blend_equation = true;
  bool blend_color = true;
  bool active_texture = true;
  // Starts at 1 because GL keeps program name 0 for the default program.
  unsigned next_program = 1;
  // Error flags GetError answers in turn, and the flag each ProgramString adds (0: none).
  std::deque<unsigned> errors;
  unsigned program_string_error = 0;
  // Tests may clear this between steps to look at one step alone, as RecordedDraw does before each
  // draw.
  std::vector<GlCall> calls;

  // Calls of that name, in order.
  std::vector<GlCall> Named(const std::string& name) const {
    // The result holds copies, so it survives a later clearing of the list; the addresses in it
    // still point to the caller's data.
    std::vector<GlCall> found;
    for (const GlCall& c : calls) {
      if (c.name == name) found.push_back(c);
    }
    return found;
  }
  int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }
  // True when a call of that name has these leading arguments.
  bool Has(const std::string& name, std::vector<double> args) const {
    // Compares a prefix: with Enable logged as {cap}, asking for {cap} or for {} both match. The
    // length test has to come before std::equal, which reads as many recorded arguments as were
    // asked for and would run past a shorter call.
    for (const GlCall& c : calls) {
      if (c.name != name || c.args.size() < args.size()) continue;
      if (std::equal(args.begin(), args.end(), c.args.begin())) return true;
    }
    return false;
  }
  // The names of the calls, joined by blanks.
  std::string Names() const {
    // The blank goes before each name but the first, so a push and a pop give exactly "PushMatrix
    // PopMatrix" and an empty list gives an empty string.
    std::string out;
    for (const GlCall& c : calls) out += (out.empty() ? "" : " ") + c.name;
    return out;
  }

  const char* GetString(unsigned name) override {
    if (name == GL_VERSION) return version;
    if (name == GL_EXTENSIONS) return extensions;
    return nullptr;
  }
  // An entry in the array map wins over a single number under the same name. It writes as many
  // ints as the test stored, so the caller's buffer must have room for that many.
  void GetIntegerv(unsigned name, int* values) override {
    auto array = integer_arrays.find(name);
    if (array != integer_arrays.end()) {
      std::copy(array->second.begin(), array->second.end(), values);
      return;
    }
    auto it = integers.find(name);
    *values = it != integers.end() ? it->second : 0;
  }
  // Writes 16 floats whatever the name, so the buffer must hold 16 even for a single value.
  // Elements that were not set come back as 0: after LineWidth(2) the width query gives 2 and then
  // fifteen zeros.
  void GetFloatv(unsigned name, float* values) override {
    auto it = floats.find(name);
    for (int i = 0; i < 16; ++i) values[i] = it != floats.end() && i < int(it->second.size()) ? it->second[i] : 0.0f;
  }
  // This query does leave an entry, so it shows up in Names and counts towards an expected call
  // sequence. Looking up an unknown capability adds it to the map as false.
  bool IsEnabled(unsigned cap) override {
    Log("IsEnabled", {double(cap)});
    return enabled[cap];
  }
  // Each call takes one flag off the front, and 0 is GL's "no error", so a loop that reads errors
  // until none is left comes to an end.
  unsigned GetError() override {
    if (errors.empty()) return 0;
    const unsigned error = errors.front();
    errors.pop_front();
    return error;
  }
  bool HasBlendEquation() override { return blend_equation; }
  bool HasBlendColor() override { return blend_color; }
  bool HasActiveTexture() override { return active_texture; }

  void Enable(unsigned cap) override { Log("Enable", {double(cap)}); }
  void Disable(unsigned cap) override { Log("Disable", {double(cap)}); }
  void AlphaFunc(unsigned func, float ref) override { Log("AlphaFunc", {double(func), ref}); }
  void BlendEquation(unsigned mode) override { Log("BlendEquation", {double(mode)}); }
  void BlendFunc(unsigned s, unsigned d) override { Log("BlendFunc", {double(s), double(d)}); }
  void BlendColor(float r, float g, float b, float a) override { Log("BlendColor", {r, g, b, a}); }
  void FrontFace(unsigned mode) override { Log("FrontFace", {double(mode)}); }
  void CullFace(unsigned mode) override { Log("CullFace", {double(mode)}); }
  void Fogf(unsigned name, float value) override { Log("Fogf", {double(name), value}); }
  // Reads four floats whatever the name, so the caller must pass four even for a fog parameter
  // that has one value.
  void Fogfv(unsigned name, const float* v) override { Log("Fogfv", {double(name), v[0], v[1], v[2], v[3]}); }
  void Fogi(unsigned name, int value) override { Log("Fogi", {double(name), double(value)}); }
  void Hint(unsigned target, unsigned mode) override { Log("Hint", {double(target), double(mode)}); }
  void Lightf(unsigned light, unsigned name, float value) override {
    Log("Lightf", {double(light), double(name), value});
  }
  // A spot direction has three components, so the fourth is not read for it. A 0 is logged in its
  // place, which keeps six arguments in each entry; other names must come with four floats.
  void Lightfv(unsigned light, unsigned name, const float* v) override {
    Log("Lightfv", {double(light), double(name), v[0], v[1], v[2], name == GL_SPOT_DIRECTION ? 0.0 : v[3]});
  }
  void LightModelfv(unsigned name, const float* v) override {
    Log("LightModelfv", {double(name), v[0], v[1], v[2], v[3]});
  }
  void LightModeli(unsigned name, int value) override { Log("LightModeli", {double(name), double(value)}); }
  void Materialf(unsigned face, unsigned name, float value) override {
    Log("Materialf", {double(face), double(name), value});
  }
  void Materialfv(unsigned face, unsigned name, const float* v) override {
    Log("Materialfv", {double(face), double(name), v[0], v[1], v[2], v[3]});
  }
  void PolygonOffset(float factor, float units) override { Log("PolygonOffset", {factor, units}); }
  void ShadeModel(unsigned mode) override { Log("ShadeModel", {double(mode)}); }
  void ColorMaterial(unsigned face, unsigned mode) override { Log("ColorMaterial", {double(face), double(mode)}); }
  void PolygonMode(unsigned face, unsigned mode) override { Log("PolygonMode", {double(face), double(mode)}); }
  void DepthFunc(unsigned func) override { Log("DepthFunc", {double(func)}); }
  void DepthMask(bool write) override { Log("DepthMask", {write ? 1.0 : 0.0}); }
  void ClearColor(float r, float g, float b, float a) override { Log("ClearColor", {r, g, b, a}); }
  void Scissor(int x, int y, int w, int h) override { Log("Scissor", {double(x), double(y), double(w), double(h)}); }
  void StencilMask(unsigned mask) override { Log("StencilMask", {double(mask)}); }
  void StencilFunc(unsigned func, int ref, unsigned mask) override {
    Log("StencilFunc", {double(func), double(ref), double(mask)});
  }
  void StencilOp(unsigned fail, unsigned depth_fail, unsigned pass) override {
    Log("StencilOp", {double(fail), double(depth_fail), double(pass)});
  }
  void ColorMask(bool r, bool g, bool b, bool a) override {
    Log("ColorMask", {double(r), double(g), double(b), double(a)});
  }
  void DepthRange(double near_value, double far_value) override { Log("DepthRange", {near_value, far_value}); }
  void ClipPlane(unsigned plane, const double* e) override {
    Log("ClipPlane", {double(plane), e[0], e[1], e[2], e[3]});
  }
  void Clear(unsigned mask) override { Log("Clear", {double(mask)}); }
  // Nothing is saved here or restored by PopAttrib: a line width set between the two is still what
  // GetFloatv answers afterwards.
  void PushAttrib(unsigned mask) override { Log("PushAttrib", {double(mask)}); }
  void PopAttrib() override { Log("PopAttrib", {}); }
  // Kept as well as logged, so code that reads the current width to put it back later gets the
  // last value set.
  void LineWidth(float width) override {
    floats[GL_LINE_WIDTH] = {width};
    Log("LineWidth", {width});
  }

  void ActiveTexture(unsigned unit) override { Log("ActiveTexture", {double(unit)}); }
  void ClientActiveTexture(unsigned unit) override { Log("ClientActiveTexture", {double(unit)}); }
  void TexParameteri(unsigned t, unsigned name, int value) override {
    Log("TexParameteri", {double(t), double(name), double(value)});
  }
  void TexParameterfv(unsigned t, unsigned name, const float* v) override {
    Log("TexParameterfv", {double(t), double(name), v[0], v[1], v[2], v[3]});
  }
  void TexEnvi(unsigned t, unsigned name, int value) override {
    Log("TexEnvi", {double(t), double(name), double(value)});
  }
  void TexEnvf(unsigned t, unsigned name, float value) override { Log("TexEnvf", {double(t), double(name), value}); }
  void TexEnvfv(unsigned t, unsigned name, const float* v) override {
    Log("TexEnvfv", {double(t), double(name), v[0], v[1], v[2], v[3]});
  }
  void TexGeni(unsigned coord, unsigned name, int value) override {
    Log("TexGeni", {double(coord), double(name), double(value)});
  }
  void TexGenfv(unsigned coord, unsigned name, const float* v) override {
    Log("TexGenfv", {double(coord), double(name), v[0], v[1], v[2], v[3]});
  }
  // Records the count but only the first name, and reads that name without looking at the count,
  // so the array must hold at least one.
  void DeleteTextures(int count, const unsigned* names) override {
    Log("DeleteTextures", {double(count), double(names[0])});
  }

  void MatrixMode(unsigned mode) override { Log("MatrixMode", {double(mode)}); }
  void PushMatrix() override { Log("PushMatrix", {}); }
  void PopMatrix() override { Log("PopMatrix", {}); }
  void LoadIdentity() override { Log("LoadIdentity", {}); }
  // Copies the 16 elements, so the entry keeps its values when the caller reuses the matrix.
  void LoadMatrixf(const float* m) override { Log("LoadMatrixf", std::vector<double>(m, m + 16)); }
  void MultMatrixf(const float* m) override { Log("MultMatrixf", std::vector<double>(m, m + 16)); }
  void Translatef(float x, float y, float z) override { Log("Translatef", {x, y, z}); }
  void Rotatef(float a, float x, float y, float z) override { Log("Rotatef", {a, x, y, z}); }
  void Scalef(float x, float y, float z) override { Log("Scalef", {x, y, z}); }
  void Frustum(double l, double r, double b, double t, double n, double f) override {
    Log("Frustum", {l, r, b, t, n, f});
  }
  void Ortho(double l, double r, double b, double t, double n, double f) override { Log("Ortho", {l, r, b, t, n, f}); }
  void Viewport(int x, int y, int w, int h) override { Log("Viewport", {double(x), double(y), double(w), double(h)}); }

  void PushClientAttrib(unsigned mask) override { Log("PushClientAttrib", {double(mask)}); }
  void PopClientAttrib() override { Log("PopClientAttrib", {}); }
  void EnableClientState(unsigned array) override { Log("EnableClientState", {double(array)}); }
  void DisableClientState(unsigned array) override { Log("DisableClientState", {double(array)}); }
  void VertexPointer(int size, unsigned type, int stride, const void* p) override {
    Log("VertexPointer", {double(size), double(type), double(stride)}, p);
  }
  void NormalPointer(unsigned type, int stride, const void* p) override {
    Log("NormalPointer", {double(type), double(stride)}, p);
  }
  void ColorPointer(int size, unsigned type, int stride, const void* p) override {
    Log("ColorPointer", {double(size), double(type), double(stride)}, p);
  }
  void TexCoordPointer(int size, unsigned type, int stride, const void* p) override {
    Log("TexCoordPointer", {double(size), double(type), double(stride)}, p);
  }
  void InterleavedArrays(unsigned format, int stride, const void* p) override {
    Log("InterleavedArrays", {double(format), double(stride)}, p);
  }
  void Color4f(float r, float g, float b, float a) override { Log("Color4f", {r, g, b, a}); }
  void DrawArrays(unsigned mode, int first, int count) override {
    Log("DrawArrays", {double(mode), double(first), double(count)});
  }
  // The count is the second argument; RecordedDraw sums args[1] over these entries, so the order
  // must stay.
  void DrawElements(unsigned mode, int count, unsigned type, const void* indices) override {
    Log("DrawElements", {double(mode), double(count), double(type)}, indices);
  }
  void BindBuffer(unsigned target, unsigned buffer) override { Log("BindBuffer", {double(target), double(buffer)}); }

  void Begin(unsigned mode) override { Log("Begin", {double(mode)}); }
  void End() override { Log("End", {}); }
  void Vertex3f(float x, float y, float z) override { Log("Vertex3f", {x, y, z}); }
  void Normal3f(float x, float y, float z) override { Log("Normal3f", {x, y, z}); }
  void Color3f(float r, float g, float b) override { Log("Color3f", {r, g, b}); }
  void TexCoord2f(float s, float t) override { Log("TexCoord2f", {s, t}); }

  // Ignores the count and writes one name, so programs have to be generated one at a time. The
  // entry holds the new name, not the count, which lets a test match it with later binds.
  void GenPrograms(int, unsigned* names) override {
    names[0] = next_program++;
    Log("GenPrograms", {double(names[0])});
  }
  void BindProgram(unsigned target, unsigned name) override { Log("BindProgram", {double(target), double(name)}); }
  // The format argument is left out of the entry, and the text is kept by address only. A
  // configured error joins the end of the queue, so GetError gives any earlier flags first.
  void ProgramString(unsigned target, unsigned, int length, const void* text) override {
    Log("ProgramString", {double(target), double(length)}, text);
    if (program_string_error != 0) errors.push_back(program_string_error);
  }
  void ProgramLocalParameter4fv(unsigned target, unsigned index, const float* v) override {
    Log("ProgramLocalParameter4fv", {double(target), double(index), v[0], v[1], v[2], v[3]});
  }
  void DeletePrograms(int, const unsigned* names) override { Log("DeletePrograms", {double(names[0])}); }

  void RasterPos3f(float x, float y, float z) override { Log("RasterPos3f", {x, y, z}); }
  void Bitmap(int w, int h, float xo, float yo, float xm, float ym, const uint8_t*) override {
    Log("Bitmap", {double(w), double(h), xo, yo, xm, ym});
  }
  void PixelZoom(float x, float y) override { Log("PixelZoom", {x, y}); }
  void DrawPixels(int w, int h, unsigned format, unsigned type, const void* p) override {
    Log("DrawPixels", {double(w), double(h), double(format), double(type)}, p);
  }

 private:
  // Each entry is appended here, so the order of the list is the order of the calls. The name is
  // copied into a string, the arguments are moved.
  void Log(const char* name, std::vector<double> args, const void* pointer = nullptr) {
    calls.push_back(GlCall{name, std::move(args), pointer});
  }
};
