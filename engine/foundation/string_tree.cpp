/*
 * Builds the text tree that describes engine objects, together with the formatters for its lines.
 * A deferred node stores a title and an object pointer; the accessors for its contents call Expand
 * first, which has the object build a full node and takes over that node's strings and children.
 * The object is borrowed, so it must outlive the use of its node.
 */
#include "engine/foundation/string_tree.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>

#include "engine/foundation/bounding_sphere.h"
#include "engine/foundation/color_rgb.h"
#include "engine/foundation/object.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/type_record.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Cuts the result at 511 characters, the buffer size less the terminator.
std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// FLT_MAX itself already counts as infinite here. A NaN fails both comparisons and is left to
// printf.
std::string FloatText(float value) {
  if (value <= -FLT_MAX) return "-INFINITY";
  if (value >= FLT_MAX) return "INFINITY";
  return Printf("%f", static_cast<double>(value));
}

// The separating space is added even for an empty label, which FormatBound relies on.
std::string Labelled(const char* label, const std::string& value) {
  return std::string(label ? label : "") + " " + value;
}

}  // namespace

// The counts create blank strings and null children up front, with negative counts taken as zero;
// the two growth arguments are ignored because the vectors grow by themselves.
StringTree::StringTree(int string_count, int, int child_count, int)
    : m_strings(static_cast<std::size_t>(string_count > 0 ? string_count : 0)),
      m_children(static_cast<std::size_t>(child_count > 0 ? child_count : 0)) {}

StringTree::~StringTree() = default;

// The caller owns the returned node. For a null object it has one blank line and is not deferred.
StringTree* StringTree::CreateDeferred(const Object* object) {
  StringTree* tree = new StringTree(1, 1, 0, 1);
  if (object != nullptr) {
    tree->m_strings[0] = FormatTitle(object->GetTypeRecord()->GetName(), object->GetName());
    tree->m_object = object;
    tree->m_deferred = true;
  }
  return tree;
}

void StringTree::Expand() const {
  if (!m_deferred) return;
  // Cleared before building, so an access to this node during the build returns at once instead of
  // recursing. It also means that a null result is not retried and the title stays as the sole
  // line.
  m_deferred = false;
  std::unique_ptr<StringTree> full(m_object->BuildStringTree(true));
  if (!full) return;
  m_strings = std::move(full->m_strings);
  m_children = std::move(full->m_children);
  // The children still point at the temporary node, which is destroyed on return, so they are
  // given this one as parent.
  for (auto& child : m_children) {
    if (child) child->m_parent = const_cast<StringTree*>(this);
  }
}

void StringTree::SetString(int index, std::string text) {
  if (index < 0) return;
  // Expanding first keeps a later expansion from replacing the new text.
  Expand();
  if (static_cast<std::size_t>(index) >= m_strings.size()) m_strings.resize(static_cast<std::size_t>(index) + 1);
  m_strings[static_cast<std::size_t>(index)] = std::move(text);
}

void StringTree::SetChild(int index, StringTree* child) {
  // Owned from the start, so a negative index deletes the child instead of leaking it. A child
  // already in the slot is destroyed when replaced.
  std::unique_ptr<StringTree> owned(child);
  if (index < 0) return;
  Expand();
  if (static_cast<std::size_t>(index) >= m_children.size()) m_children.resize(static_cast<std::size_t>(index) + 1);
  if (owned) owned->m_parent = this;
  m_children[static_cast<std::size_t>(index)] = std::move(owned);
}

int StringTree::GetStringCount() const {
  Expand();
  return static_cast<int>(m_strings.size());
}

int StringTree::GetChildCount() const {
  Expand();
  return static_cast<int>(m_children.size());
}

std::string StringTree::GetString(int index) const {
  Expand();
  if (index < 0 || static_cast<std::size_t>(index) >= m_strings.size()) return std::string();
  // The size is worked out on each call and the stored title stays bare: 1536 bytes reads
  // "[1.50kb]".
  if (index == 0 && m_object != nullptr) {
    return Printf("%s [%0.2fkb]", m_strings[0].c_str(), static_cast<double>(m_object->GetStreamSize()) / 1024.0);
  }
  return m_strings[static_cast<std::size_t>(index)];
}

StringTree* StringTree::GetChild(int index) const {
  Expand();
  if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()) return nullptr;
  return m_children[static_cast<std::size_t>(index)].get();
}

std::string FormatTitle(const char* type_name, const char* object_name) {
  const char* type = type_name ? type_name : "";
  return object_name ? Printf("%s <%s>", type, object_name) : std::string(type);
}

std::string FormatInt(const char* label, int value) {
  return Labelled(label, Printf("%d", value));
}
std::string FormatUInt(const char* label, unsigned value) {
  return Labelled(label, Printf("%u", value));
}
std::string FormatUChar(const char* label, unsigned char value) {
  return Labelled(label, Printf("%u", value));
}
std::string FormatFloat(const char* label, float value) {
  return Labelled(label, FloatText(value));
}
std::string FormatBool(const char* label, bool value) {
  return Labelled(label, value ? "true" : "false");
}

std::string FormatVector3(const char* label, const Vector3& v) {
  return Labelled(label, "(x: " + FloatText(v.x) + ", y: " + FloatText(v.y) + ", z: " + FloatText(v.z) + ")");
}

std::string FormatVector2(const char* label, const Vector2& v) {
  return Labelled(label, "(x: " + FloatText(v.x) + ", y: " + FloatText(v.y) + ")");
}

// Prints the components directly, without the INFINITY wording that FloatText gives to vectors.
std::string FormatColorRGB(const char* label, const ColorRGB& c) {
  return Labelled(label, Printf("(r: %f, g: %f, b: %f)", static_cast<double>(c.r), static_cast<double>(c.g),
                                static_cast<double>(c.b)));
}

std::string FormatQuaternion(const char* label, const Quaternion& q) {
  return Labelled(label, Printf("(w: %.3f, x: %.3f, y: %.3f, z: %.3f)", static_cast<double>(q.w),
                                static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z)));
}

std::string FormatText(const char* label, const char* value) {
  return Labelled(label, value ? value : "NONE");
}

// FormatVector3 with an empty label starts with the separating space; substr(1) drops it, so the
// text reads "(centre: (x: ...".
std::string FormatBound(const char* label, const BoundingSphere& b) {
  return Labelled(label,
                  "(centre: " + FormatVector3("", b.centre).substr(1) + ", radius: " + FloatText(b.radius) + ")");
}

// The node starts without children, so the caller's first AddChild lands at index 0. The caller
// owns the result.
StringTree* MakeObjectTree(const Object* object, const char* type_name) {
  StringTree* tree = new StringTree(1, 4, 0, 1);
  tree->SetString(0, FormatTitle(type_name, object ? object->GetName() : nullptr));
  tree->SetObject(object);
  return tree;
}
