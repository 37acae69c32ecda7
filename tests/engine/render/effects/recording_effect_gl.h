/*
 * Lets effect code run without a GL context. State changes and draw calls are appended to one list
 * in call order through Log, while queries answer from public fields that a test fills in
 * beforehand. The two sides aren't linked: a logged Enable or a matrix call doesn't change what a
 * later query returns. Tests read the list through Named, Count and Names, or clear it between
 * draws.
 */
#pragma once

// An effect GL facade that records every call (name and numeric arguments)
// and answers queries from values the test sets.

#include <GL/glew.h>

#include <map>
#include <string>
#include <vector>

#include "engine/render/effects/effect_gl.h"

struct EffectGlCall {
  std::string name;
  std::vector<double> args;
  // Just the address the caller passed, set for InterleavedArrays and DrawElements and null for
  // the other calls. The data isn't copied, so it may be read only while the caller's buffer
  // lives.
  const void* pointer = nullptr;
};

class RecordingEffectGl : public EffectGl {
 public:
  // May be set to null, which GetString then returns as it is.
  const char* extensions = "GL_ARB_multitexture";
  std::map<unsigned, int> integers{{GL_MAX_TEXTURE_UNITS, 4}};
  float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Filled by the test; a capability without an entry counts as disabled.
  std::map<unsigned, bool> enabled;
  bool active_texture = true;
  std::vector<EffectGlCall> calls;

  // Matches the whole name, so asking for ActiveTexture leaves out ClientActiveTexture. The result
  // is a copy in call order and stays valid after calls is cleared.
  std::vector<EffectGlCall> Named(const std::string& name) const {
    std::vector<EffectGlCall> found;
    for (const EffectGlCall& c : calls) {
      if (c.name == name) found.push_back(c);
    }
    return found;
  }
  int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }
  // Names are joined by single spaces with none at the end, as in "Begin Vertex3f End", so a test
  // can compare a whole sequence as one string.
  std::string Names() const {
    std::string out;
    for (const EffectGlCall& c : calls) out += (out.empty() ? "" : " ") + c.name;
    return out;
  }

  const char* GetString(unsigned name) override { return name == GL_EXTENSIONS ? extensions : nullptr; }
  void GetFloatv(unsigned name, float* values) override {
    // Writes 16 floats whatever the name, so the caller's buffer must have room for a matrix even
    // when it asks for a smaller value.
    for (int i = 0; i < 16; ++i) values[i] = name == GL_MODELVIEW_MATRIX ? modelview[i] : 0.0f;
  }
  void GetIntegerv(unsigned name, int* values) override {
    // Uses find and not operator[], so a query for an unset name gives 0 without adding an entry.
    auto it = integers.find(name);
    *values = it != integers.end() ? it->second : 0;
  }
  bool IsEnabled(unsigned cap) override {
    // Unlike the other queries this one is logged, so it appears in Names between the drawing
    // calls.
    Log("IsEnabled", {double(cap)});
    return enabled[cap];
  }
  bool HasActiveTexture() override { return active_texture; }

  void Enable(unsigned cap) override { Log("Enable", {double(cap)}); }
  void Disable(unsigned cap) override { Log("Disable", {double(cap)}); }
  void ColorMaterial(unsigned face, unsigned mode) override { Log("ColorMaterial", {double(face), double(mode)}); }
  void PushAttrib(unsigned mask) override { Log("PushAttrib", {double(mask)}); }
  void PopAttrib() override { Log("PopAttrib", {}); }
  // Floats widen to double in the list, so 0.1f is stored as about 0.100000001; compare such
  // values with a tolerance.
  void LineWidth(float width) override { Log("LineWidth", {width}); }
  void ActiveTexture(unsigned unit) override { Log("ActiveTexture", {double(unit)}); }
  void MatrixMode(unsigned mode) override { Log("MatrixMode", {double(mode)}); }
  void PushMatrix() override { Log("PushMatrix", {}); }
  void PopMatrix() override { Log("PopMatrix", {}); }
  void LoadIdentity() override { Log("LoadIdentity", {}); }
  // Keeps just the translation, elements 12 to 14 of the column-major matrix; a change in its
  // rotation or scale doesn't show in the log.
  void LoadMatrixf(const float* m) override { Log("LoadMatrixf", {m[12], m[13], m[14]}); }
  void Translatef(float x, float y, float z) override { Log("Translatef", {x, y, z}); }
  void Rotatef(float a, float x, float y, float z) override { Log("Rotatef", {a, x, y, z}); }
  void Scalef(float x, float y, float z) override { Log("Scalef", {x, y, z}); }
  void PushClientAttrib(unsigned mask) override { Log("PushClientAttrib", {double(mask)}); }
  void PopClientAttrib() override { Log("PopClientAttrib", {}); }
  void ClientActiveTexture(unsigned unit) override { Log("ClientActiveTexture", {double(unit)}); }
  void DisableClientState(unsigned array) override { Log("DisableClientState", {double(array)}); }
  void InterleavedArrays(unsigned format, int stride, const void* pointer) override {
    Log("InterleavedArrays", {double(format), double(stride)}, pointer);
  }
  void DrawArrays(unsigned mode, int first, int count) override {
    // The vertex count is args[2] here, but args[1] in DrawElements, which has no first index.
    Log("DrawArrays", {double(mode), double(first), double(count)});
  }
  void DrawElements(unsigned mode, int count, unsigned type, const void* indices) override {
    Log("DrawElements", {double(mode), double(count), double(type)}, indices);
  }
  void Begin(unsigned mode) override { Log("Begin", {double(mode)}); }
  void End() override { Log("End", {}); }
  void Vertex3f(float x, float y, float z) override { Log("Vertex3f", {x, y, z}); }
  void Normal3f(float x, float y, float z) override { Log("Normal3f", {x, y, z}); }
  void Color3f(float r, float g, float b) override { Log("Color3f", {r, g, b}); }
  void Color4f(float r, float g, float b, float a) override { Log("Color4f", {r, g, b, a}); }
  void TexCoord2f(float s, float t) override { Log("TexCoord2f", {s, t}); }

 private:
  // The recording methods all end here, so one call adds exactly one entry and the list keeps the
  // order of issue.
  void Log(const char* name, std::vector<double> args, const void* pointer = nullptr) {
    calls.push_back(EffectGlCall{name, std::move(args), pointer});
  }
};
