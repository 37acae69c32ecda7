#pragma once

#include <cstddef>

#include "engine/foundation/weak_anchor.h"

class Object;

// The anchor of an object for one more weak link (held once for the caller);
// null for null.
WeakAnchor* HoldWeakAnchor(Object* object);

// A link to an engine Object (or subclass) that holds no count: it reads null
// once its object has gone. For links that cannot own their target without a
// reference cycle (a controller's object, bones, joints' nodes, portals'
// regions). Following a live link costs one read of the shared anchor.
template <class T>
class WeakLink {
 public:
  WeakLink() noexcept = default;
  WeakLink(std::nullptr_t) noexcept {}
  WeakLink(T* object) : m_object(object), m_anchor(HoldWeakAnchor(object)) {}
  WeakLink(const WeakLink& other) : m_object(other.m_object), m_anchor(other.m_anchor) {
    if (m_anchor) m_anchor->Hold();
  }
  WeakLink(WeakLink&& other) noexcept : m_object(other.m_object), m_anchor(other.m_anchor) {
    other.m_object = nullptr;
    other.m_anchor = nullptr;
  }
  ~WeakLink() { Unbind(); }

  WeakLink& operator=(T* object) {
    // The anchor is taken anew: another object may have come to the address of a gone one.
    WeakAnchor* anchor = HoldWeakAnchor(object);
    Unbind();
    m_object = object;
    m_anchor = anchor;
    return *this;
  }
  WeakLink& operator=(std::nullptr_t) {
    Unbind();
    return *this;
  }
  WeakLink& operator=(const WeakLink& other) {
    if (this != &other) {
      if (other.m_anchor) other.m_anchor->Hold();
      Unbind();
      m_object = other.m_object;
      m_anchor = other.m_anchor;
    }
    return *this;
  }
  WeakLink& operator=(WeakLink&& other) noexcept {
    if (this != &other) {
      Unbind();
      m_object = other.m_object;
      m_anchor = other.m_anchor;
      other.m_object = nullptr;
      other.m_anchor = nullptr;
    }
    return *this;
  }

  // The object while it lives, else null.
  T* Get() const { return m_anchor != nullptr && m_anchor->IsAlive() ? m_object : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }

  // True when the link was set to that object, whether or not it still lives
  // (for an object clearing the links to itself as it goes).
  bool WasSetTo(const T* object) const { return object != nullptr && m_object == object; }

 private:
  void Unbind() {
    WeakAnchor* anchor = m_anchor;
    m_object = nullptr;
    m_anchor = nullptr;
    if (anchor) anchor->Release();
  }

  T* m_object = nullptr;
  WeakAnchor* m_anchor = nullptr;
};
