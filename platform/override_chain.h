#pragma once
// Process-wide overrides (output captures, message box recorders) form a
// chain from the newest to the oldest: the newest receives the calls, and any
// of them may end first.

namespace platform {

// Takes item out of the chain that starts at head and runs through the
// member next of each element.
template <class T>
void unlink_override(T*& head, T* item, T* T::*next) {
  for (T** link = &head; *link != nullptr; link = &((*link)->*next)) {
    if (*link == item) {
      *link = item->*next;
      return;
    }
  }
}

}  // namespace platform
