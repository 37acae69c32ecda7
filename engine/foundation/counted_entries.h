/*
 * Loops over a fixed array of references whose size N is deduced from the argument. Reading takes
 * two steps: Load reads one link per slot, and Link later resolves them in the same order into the
 * slots. Save writes the same N links, so the three must agree on count and order. The loops that
 * call into an object skip empty slots.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"

// A fixed array of counted references that a render state lists (its lights
// or its textures): each entry is streamed as the saved address of its object,
// 0 for an empty entry, and searched, registered and updated in entry order.
namespace counted_entries {

// The array parameter is unnamed because it only supplies N; the entries themselves stay untouched
// until Link.
template <class T, std::size_t N>
void Load(Stream& stream, StreamLink& link, const RefPtr<T> (&)[N]) {
  for (std::size_t i = 0; i < N; ++i) stream.ReadLink(link);
}

template <class T, std::size_t N>
void Link(Stream& stream, StreamLink& link, RefPtr<T> (&entries)[N]) {
  for (RefPtr<T>& entry : entries) entry = stream.ResolveLink<T>(link);
}

template <class T, std::size_t N>
void Register(Stream& stream, const RefPtr<T> (&entries)[N]) {
  for (const RefPtr<T>& entry : entries) {
    if (entry) entry->Register(stream);
  }
}

template <class T, std::size_t N>
void Save(Stream& stream, const RefPtr<T> (&entries)[N]) {
  // Empty entries are written as well, since leaving one out would shift every later link on
  // reading.
  for (const RefPtr<T>& entry : entries) stream.WriteLink(entry);
}

template <class T, std::size_t N>
Object* FindByName(const char* name, const RefPtr<T> (&entries)[N]) {
  for (const RefPtr<T>& entry : entries) {
    if (!entry) continue;
    // The search stops at the first match, so an earlier entry hides a later one of the same name.
    if (Object* found = entry->FindByName(name)) return found;
  }
  return nullptr;
}

template <class T, std::size_t N>
void CollectByName(const char* name, std::vector<Object*>& found, const RefPtr<T> (&entries)[N]) {
  for (const RefPtr<T>& entry : entries) {
    if (entry) entry->CollectByName(name, found);
  }
}

template <class T, std::size_t N>
void Update(float time, const RefPtr<T> (&entries)[N]) {
  for (const RefPtr<T>& entry : entries) {
    if (entry) entry->Update(time);
  }
}

template <class T, std::size_t N>
void AddTrees(StringTree* tree, const RefPtr<T> (&entries)[N]) {
  for (const RefPtr<T>& entry : entries) {
    // Asks for the short form of each entry's tree, not the full one.
    if (entry) tree->AddChild(entry->BuildStringTree(false));
  }
}

template <class T, std::size_t N>
RefPtr<T> Detach(int index, RefPtr<T> (&entries)[N]) {
  // An index outside 0 to N - 1 gives null and changes no entry.
  if (index < 0 || index >= static_cast<int>(N)) return nullptr;
  // This local reference holds the object while its slot is cleared, so the caller receives it
  // alive even if the array held the last reference.
  RefPtr<T> entry = entries[index];
  entries[index] = nullptr;
  return entry;
}

template <class T, std::size_t N>
void Clear(RefPtr<T> (&entries)[N]) {
  for (RefPtr<T>& entry : entries) entry = nullptr;
}

template <class T, std::size_t N>
int Count(const RefPtr<T> (&entries)[N]) {
  int quantity = 0;
  // Filled slots count wherever they stand: an object, a gap and another object give 2.
  for (const RefPtr<T>& entry : entries) quantity += entry ? 1 : 0;
  return quantity;
}

}  // namespace counted_entries
