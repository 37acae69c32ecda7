#pragma once

#include <memory>
#include <string>
#include <vector>

class Object;
class Vector2;
class Vector3;
class ColorRGB;
class Quaternion;
class BoundingSphere;

// Debugging description of an engine object: labelled text lines and child
// nodes. A deferred node holds only the object's title and builds the full
// node (Object::BuildStringTree with full set) the first time its contents are
// asked for. A tree owns its strings and its children.
class StringTree {
 public:
  StringTree(int string_count, int string_grow, int child_count, int child_grow);
  ~StringTree();
  StringTree(const StringTree&) = delete;
  StringTree& operator=(const StringTree&) = delete;

  // A one-line node (the object's title) expanded on demand.
  static StringTree* CreateDeferred(const Object* object);

  void SetString(int index, std::string text);
  // Takes ownership of the child and becomes its parent.
  void SetChild(int index, StringTree* child);
  // Appends after the last string or child.
  void AddString(std::string text) { SetString(GetStringCount(), std::move(text)); }
  void AddChild(StringTree* child) {
    if (child != nullptr) SetChild(GetChildCount(), child);
  }

  int GetStringCount() const;
  int GetChildCount() const;
  // The text at the index ("" past the end). Line 0 of a node that describes
  // an object reads "<title> [<stream size in kb>kb]".
  std::string GetString(int index) const;
  // Null past the end.
  StringTree* GetChild(int index) const;
  StringTree* GetParent() const { return m_parent; }
  const Object* GetObject() const { return m_object; }
  void SetObject(const Object* object) { m_object = object; }

 private:
  void Expand() const;

  mutable std::vector<std::string> m_strings;
  mutable std::vector<std::unique_ptr<StringTree>> m_children;
  StringTree* m_parent = nullptr;
  const Object* m_object = nullptr;
  mutable bool m_deferred = false;
};

// Formatters of the labelled lines.
std::string FormatTitle(const char* type_name, const char* object_name);
std::string FormatInt(const char* label, int value);
std::string FormatUInt(const char* label, unsigned value);
std::string FormatUChar(const char* label, unsigned char value);
std::string FormatFloat(const char* label, float value);
std::string FormatBool(const char* label, bool value);
std::string FormatVector3(const char* label, const Vector3& value);
std::string FormatVector2(const char* label, const Vector2& value);
std::string FormatColorRGB(const char* label, const ColorRGB& value);
std::string FormatQuaternion(const char* label, const Quaternion& value);
std::string FormatText(const char* label, const char* value);
std::string FormatBound(const char* label, const BoundingSphere& value);

// A full node: the title of the object under the class's type name, then the
// caller's lines; child 0 is the deferred tree of the base part.
StringTree* MakeObjectTree(const Object* object, const char* type_name);
