/*
 * Keeps a typed element array behind the untyped SmartDataContainer interface, and streams, prints
 * and measures it. One vector backs the raw pointers, the typed accessors and the stream methods,
 * so they all see the same elements. Load and Save mirror each other: the base part, an int32
 * count, then the elements one by one. Resizing or reloading may move the storage, so a pointer or
 * reference taken earlier has to be fetched again.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/scene_charge.h"
#include "engine/foundation/smart_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"

// This overload has to be declared ahead of the template: int32_t gets no argument-dependent
// lookup, so a later declaration would not be found when BuildStringTree is instantiated.
inline std::string FormatElement(const char* label, int32_t value) {
  return FormatInt(label, value);
}
inline std::string FormatElement(const char* label, const Vector3& value) {
  return FormatVector3(label, value);
}
inline std::string FormatElement(const char* label, const Vector2& value) {
  return FormatVector2(label, value);
}
inline std::string FormatElement(const char* label, const ColorRGB& value) {
  return FormatColorRGB(label, value);
}

// The shared body of the four concrete containers: a vector of Element, read
// and written as count and elements.
template <class Element, int ELEMENT_SIZE>
class SmartTypedDataContainer : public SmartDataContainer {
 public:
  // GetByteSize, CopyData and GetElement treat the elements as packed blocks of ELEMENT_SIZE
  // bytes; a padded Element would make that size disagree with the vector's own stride.
  static_assert(sizeof(Element) == ELEMENT_SIZE, "element layout");

  const void* GetData() const override { return m_elements.empty() ? nullptr : m_elements.data(); }
  void* GetData() override { return m_elements.empty() ? nullptr : m_elements.data(); }
  int GetByteSize() const override { return static_cast<int>(m_elements.size()) * ELEMENT_SIZE; }
  int GetElementSize() const override { return ELEMENT_SIZE; }
  // The destination needs room for GetByteSize() bytes. An empty container returns 0 and leaves
  // the pointer untouched.
  int CopyData(void* destination) const override {
    const int size = GetByteSize();
    if (size > 0) std::memcpy(destination, m_elements.data(), static_cast<std::size_t>(size));
    return size;
  }
  // The index is not checked: it must lie between 0 and GetQuantity() - 1.
  void GetElement(int index, void* element) const override {
    std::memcpy(element, &m_elements[static_cast<std::size_t>(index)], ELEMENT_SIZE);
  }

  void Load(Stream& stream, StreamLink& link) override {
    SmartDataContainer::Load(stream, link);
    int32_t count = 0;
    // When ReadCount returns false the vector keeps whatever it held before.
    if (!stream.ReadCount(count, ELEMENT_SIZE)) return;
    m_elements.assign(static_cast<std::size_t>(count), Element{});
    for (Element& e : m_elements) stream.Read(e);
  }
  void Save(Stream& stream) const override {
    SmartDataContainer::Save(stream);
    stream.Write(static_cast<int32_t>(m_elements.size()));
    for (const Element& e : m_elements) stream.Write(e);
  }
  StringTree* BuildStringTree(bool full) const override {
    if (!full) return StringTree::CreateDeferred(this);
    StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
      tree->AddString(FormatElement(std::to_string(i).c_str(), m_elements[i]));
    }
    tree->AddChild(SmartDataContainer::BuildStringTree(true));
    return tree;
  }
  // The 4 is the int32 count. Ten Vector3 elements add 4 + 10 * 12 = 124 bytes to the base's size.
  int GetStreamSize() const override { return SmartDataContainer::GetStreamSize() + 4 + GetByteSize(); }
  int GetMemorySize() const override { return SmartDataContainer::GetMemorySize() + 12 + GetByteSize(); }

  int GetQuantity() const { return static_cast<int>(m_elements.size()); }
  Element* GetElements() { return m_elements.empty() ? nullptr : m_elements.data(); }
  const Element* GetElements() const { return m_elements.empty() ? nullptr : m_elements.data(); }
  Element& operator[](int index) { return m_elements[static_cast<std::size_t>(index)]; }
  const Element& operator[](int index) const { return m_elements[static_cast<std::size_t>(index)]; }
  std::vector<Element>& GetVector() { return m_elements; }
  const std::vector<Element>& GetVector() const { return m_elements; }
  // Exactly count elements; new ones are value-initialised.
  void Resize(int count) { m_elements.resize(count > 0 ? static_cast<std::size_t>(count) : 0u); }
  // Exactly count value-initialised elements built beyond a stream's bytes
  // (a mended copy, rebuilt normals), held from the current scene's budget
  // while the container lives; false, with the container empty, when the
  // budget or the allocator refuses them.
  bool ResizeCharged(int count) {
    // Emptied first, so no old element is carried over and a refusal leaves the container empty.
    m_elements.clear();
    return ::ResizeCharged(m_elements, count > 0 ? static_cast<std::size_t>(count) : 0u, m_charge);
  }

 protected:
  ~SmartTypedDataContainer() override = default;
  SmartTypedDataContainer() = default;
  explicit SmartTypedDataContainer(int count) { Resize(count); }

  std::vector<Element> m_elements;

 private:
  SceneCharge m_charge;
};
