#pragma once

#include <cstddef>
#include <utility>

class Object;

// Frees an object whose last counted reference went away.
void DestroyObject(Object* object);

// Counted reference to an engine Object (or subclass). Holding a non-null
// pointer is one unit of its count; the release that brings the count to 0
// deletes the object. Counts are not atomic.
template <class T>
class RefPtr {
 public:
  RefPtr() noexcept : m_object(nullptr) {}
  RefPtr(std::nullptr_t) noexcept : m_object(nullptr) {}
  RefPtr(T* object) : m_object(object) {
    if (m_object) m_object->IncrementReferences();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
  template <class U>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.Get()) {}
  RefPtr(RefPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  ~RefPtr() { Release(); }

  // The new target is counted before the old one is released.
  RefPtr& operator=(T* object) {
    if (object != m_object) {
      if (object) object->IncrementReferences();
      T* old = m_object;
      m_object = object;
      if (old && old->DecrementReferences() == 0) Destroy(old);
    }
    return *this;
  }
  RefPtr& operator=(const RefPtr& other) { return *this = other.m_object; }
  template <class U>
  RefPtr& operator=(const RefPtr<U>& other) {
    return *this = other.Get();
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (this != &other) {
      T* old = m_object;
      m_object = other.m_object;
      other.m_object = nullptr;
      if (old && old->DecrementReferences() == 0) Destroy(old);
    }
    return *this;
  }
  RefPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  operator T*() const { return m_object; }

 private:
  // Engine destructors are protected: the object goes through its root's virtual destructor.
  static void Destroy(T* object) { DestroyObject(object); }

  void Release() {
    T* old = m_object;
    m_object = nullptr;
    if (old && old->DecrementReferences() == 0) Destroy(old);
  }

  T* m_object;
};
