#pragma once
// Root of every document and device object. Objects are created through
// their class (create, or a class descriptor) and given up through release,
// never deleted directly. Owners hold them in a ReleasablePtr or call
// release_object, which accepts null.

#include <cstdint>
#include <memory>

class ReleasableObjectC {
 public:
  ReleasableObjectC() = default;
  ReleasableObjectC(const ReleasableObjectC&) = delete;
  ReleasableObjectC& operator=(const ReleasableObjectC&) = delete;

  // A new blank object of the same class; null when out of memory.
  virtual ReleasableObjectC* create() = 0;
  // Destroys the object.
  virtual void release();
  virtual void set_alive(std::uint8_t alive);
  virtual std::uint8_t get_alive() const;

 protected:
  virtual ~ReleasableObjectC() = default;

 private:
  std::uint8_t m_alive = 1;
};

// release for a pointer that may be null.
inline void release_object(ReleasableObjectC* object) {
  if (object != nullptr) object->release();
}

struct ReleaseDeleter {
  void operator()(ReleasableObjectC* object) const { release_object(object); }
};

// Sole owner of a releasable object.
template <class T>
using ReleasablePtr = std::unique_ptr<T, ReleaseDeleter>;
