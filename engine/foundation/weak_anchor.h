#pragma once

class Object;

// The record through which weak links learn whether their object still lives.
// An object makes its anchor when the first weak link asks for it and clears
// it when the object goes; the anchor itself lives while the object or any
// link still holds it. Holds are plain counts: engine objects belong to one
// thread.
class WeakAnchor {
 public:
  explicit WeakAnchor(Object* object) : m_object(object) {}
  WeakAnchor(const WeakAnchor&) = delete;
  WeakAnchor& operator=(const WeakAnchor&) = delete;

  // The object, or null once it has gone.
  Object* GetObject() const { return m_object; }
  bool IsAlive() const { return m_object != nullptr; }

  void Hold() { ++m_holds; }
  void Release() {
    if (--m_holds == 0) delete this;
  }
  // The object's own release, as it goes: links read null from then on.
  void Clear() {
    m_object = nullptr;
    Release();
  }

 private:
  ~WeakAnchor() = default;

  Object* m_object;
  // The object's hold and one per link.
  int m_holds = 1;
};
