/*
 * Lets an object delete itself on release, so it must come from new.
 */
#include "core/document/releasable_object.h"

void ReleasableObjectC::release() {
  delete this;
}

void ReleasableObjectC::set_alive(std::uint8_t alive) {
  m_alive = alive;
}

std::uint8_t ReleasableObjectC::get_alive() const {
  return m_alive;
}
