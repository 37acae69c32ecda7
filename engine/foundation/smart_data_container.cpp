/*
 * Mirrors an element array in a GL buffer when usage, size and driver allow, and otherwise leaves
 * drawing to client memory. CreateBuffer uploads, BindBuffer comes before drawing, and
 * GetDrawPointer picks the matching address from the handle. GL calls here need the context
 * current.
 */
#include "engine/foundation/smart_data_container.h"

#include <GL/glew.h>

#include <atomic>
#include <string>

#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord SmartDataContainer::TYPE("QsgSmartDataContainer", &Object::TYPE);

namespace {

// Serials and versions share this counter, so no two of them are equal. It is incremented before
// use: the first number is 1, and 0 stays free to mean unchanged.
std::atomic<uint64_t> g_numbers{0};

}  // namespace

SmartDataContainer::SmartDataContainer() : m_serial(++g_numbers) {}

void SmartDataContainer::MarkChanged() {
  m_version = ++g_numbers;
}

int SmartDataContainer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

SmartDataContainer::~SmartDataContainer() {
  if (m_usage != USAGE_NONE && m_buffer_handle != 0 && BuffersSupported()) DeleteBufferObject();
}

bool SmartDataContainer::BuffersSupported() {
  // GLEW's flag stays 0 until GLEW is initialised, so no buffer call is made before then.
  return GLEW_ARB_vertex_buffer_object != 0;
}

void SmartDataContainer::DeleteBufferObject() {
  GLuint handle = m_buffer_handle;
  glDeleteBuffersARB(1, &handle);
  m_buffer_handle = 0;
}

bool SmartDataContainer::CreateBuffer() {
  if (m_usage == USAGE_NONE || !BuffersSupported()) return true;
  const int size = GetByteSize();
  // True means no failure, not that a buffer exists. With 12-byte elements, 341 of them (4092
  // bytes) stay in client memory and 342 (4104) get a buffer.
  if (size < MIN_BUFFER_BYTES) return true;
  GLuint handle = 0;
  glGenBuffersARB(1, &handle);
  m_buffer_handle = handle;
  const GLenum target = GetBufferTarget();
  glBindBufferARB(target, handle);
  glBufferDataARB(target, size, GetData(), m_usage == USAGE_STATIC ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB);
  if (glGetError() != GL_NO_ERROR) {
    // Deleting the bound buffer also unbinds it, and the zeroed handle sends GetDrawPointer back
    // to the client array.
    ReleaseBuffer();
    return false;
  }
  glBindBufferARB(target, 0);
  return true;
}

void SmartDataContainer::ReleaseBuffer() {
  if (m_usage != USAGE_NONE && m_buffer_handle != 0 && BuffersSupported()) DeleteBufferObject();
}

bool SmartDataContainer::BindBuffer() {
  if (m_usage != USAGE_NONE && BuffersSupported()) {
    const GLenum target = GetBufferTarget();
    // A zero handle binds no buffer, which client array pointers need in order to be read as
    // addresses.
    glBindBufferARB(target, m_buffer_handle);
    if (m_usage == USAGE_DYNAMIC && m_buffer_handle != 0) {
      // Dynamic contents are uploaded again at each bind, so changes since the last one reach GL;
      // static contents keep the upload from CreateBuffer.
      glBufferDataARB(target, GetByteSize(), GetData(), GL_STREAM_DRAW_ARB);
    }
  }
  return true;
}

bool SmartDataContainer::UnbindBuffer() {
  if (m_usage != USAGE_NONE && BuffersSupported()) glBindBufferARB(GetBufferTarget(), 0);
  return true;
}

const void* SmartDataContainer::GetDrawPointer() const {
  return m_buffer_handle != 0 ? nullptr : GetData();
}

StringTree* SmartDataContainer::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  const char* usage = m_usage == USAGE_STATIC ? "STATIC" : m_usage == USAGE_DYNAMIC ? "DYNAMIC" : "NONE";
  tree->AddString(std::string("VBO type = ") + usage);
  tree->AddString(FormatUInt("VBO handle =", m_buffer_handle));
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}
