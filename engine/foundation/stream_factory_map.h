#pragma once

#include <map>
#include <string>
#include <string_view>

class Object;
class Stream;
class TypeRecord;

using CreateFromStreamFunction = Object* (*)(Stream& stream);
using CreateDefaultFunction = Object* (*)();

// The pair a class registers. A null function stands for one that creates nothing
// (abstract classes, "QsgObject", and every default creator but the effects').
struct StreamFactory {
  CreateFromStreamFunction create_from_stream = nullptr;
  CreateDefaultFunction create_default = nullptr;
};

// Process-wide map from type name to stream factory; null until the first registration.
class StreamFactoryMap {
 public:
  using Entries = std::map<std::string, StreamFactory, std::less<>>;

  static StreamFactoryMap* Get();
  // Inserts or overwrites the name's pair, creating the map when absent.
  static void Register(const std::string& type_name, const StreamFactory& factory);
  // Exact match; null when absent or when there is no map.
  static const StreamFactory* Find(std::string_view type_name);

  const Entries& GetEntries() const { return m_entries; }
  std::size_t GetCount() const { return m_entries.size(); }

 private:
  friend void DestroyStreamFactoryMap();

  Entries m_entries;
};

// Registers the pair under the record's type name; returns 0.
int RegisterStreamFactory(const TypeRecord& type, CreateFromStreamFunction create_from_stream,
                          CreateDefaultFunction create_default);
// Erases every entry, frees the map and sets the global pointer to null.
void DestroyStreamFactoryMap();
