#pragma once

#include <cstdint>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"

// Abstract base of the engine's reference-counted element arrays, optionally
// mirrored in a GL buffer object. Buffers exist only where GLEW reports
// GL_ARB_vertex_buffer_object (which needs a current context); usage and the
// buffer handle are not streamed.
class SmartDataContainer : public Object {
 public:
  static const TypeRecord TYPE;

  enum USAGE { USAGE_NONE = 0, USAGE_STATIC = 1, USAGE_DYNAMIC = 2 };
  static constexpr int MIN_BUFFER_BYTES = 4096;
  static constexpr uint32_t ARRAY_BUFFER = 0x8892;
  static constexpr uint32_t ELEMENT_ARRAY_BUFFER = 0x8893;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;

  virtual const void* GetData() const = 0;
  virtual void* GetData() = 0;
  virtual int GetByteSize() const = 0;
  virtual int GetElementSize() const = 0;
  // Copies GetByteSize bytes; returns that count.
  virtual int CopyData(void* destination) const = 0;
  virtual void GetElement(int index, void* element) const = 0;
  virtual bool CreateBuffer();
  virtual void ReleaseBuffer();
  virtual bool BindBuffer();
  virtual bool UnbindBuffer();
  virtual uint32_t GetBufferHandle() const { return m_buffer_handle; }
  // Null (offset 0 into the bound buffer) when a buffer exists, else the client array.
  virtual const void* GetDrawPointer() const;

  int GetUsage() const { return m_usage; }
  void SetUsage(int usage) { m_usage = usage; }
  int GetElementCount() const { return GetElementSize() > 0 ? GetByteSize() / GetElementSize() : 0; }
  bool HasEntries() const { return GetByteSize() > 0; }

  // A number no other container of the process has had.
  uint64_t GetSerial() const { return m_serial; }
  // 0 until the contents are marked changed (vertices moved); then a number
  // no other change of the process has had.
  uint64_t GetVersion() const { return m_version; }
  void MarkChanged();
  // For contents derived from another container (normals from vertices): the
  // version of that container they were last computed from.
  uint64_t GetSourceVersion() const { return m_source_version; }
  void SetSourceVersion(uint64_t version) { m_source_version = version; }

  // True when GLEW has been initialised and reports buffer objects.
  static bool BuffersSupported();

 protected:
  ~SmartDataContainer() override;
  SmartDataContainer();
  virtual uint32_t GetBufferTarget() const { return ARRAY_BUFFER; }
  void DeleteBufferObject();

 private:
  int m_usage = USAGE_NONE;
  uint32_t m_buffer_handle = 0;
  uint64_t m_serial;
  uint64_t m_version = 0;
  uint64_t m_source_version = 0;
};
