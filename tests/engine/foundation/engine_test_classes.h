/*
 * Supplies test classes for the object stream: a controller and a holder that load like engine
 * classes, and a byte builder that writes such records by hand. A test registers a class through
 * RegisterTestFactory, the registered function goes through LoadNew, and public counters then show
 * which calls were made. The builder's whole-record methods each begin with Frame, so the order of
 * their calls spells out the record layout.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/object.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

// A concrete controller that counts its updates and may answer one parameter ID.
class TestController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgTestController", &Controller::TYPE};

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<TestController>(); }
  static void RegisterTestFactory() { ::RegisterStreamFactory(TYPE, &CreateFromStream, nullptr); }

  bool Update(float time) override {
    ++updates;
    last_time = time;
    return true;
  }
  // The counter rises before the comparison, so look-ups that fail are counted too. With param_id
  // at its default of -1 nothing matches, not even an id of -1, because param_id must be
  // non-negative.
  bool MatchesParamId(int id) const override {
    ++match_tests;
    return param_id >= 0 && id == param_id;
  }

  int updates = 0;
  float last_time = 0.0f;
  int param_id = -1;
  // Look-ups that asked this controller.
  mutable int match_tests = 0;
};

// An object with a value, a reference to any object and one to an int container.
class TestHolder : public Object {
 public:
  static inline const TypeRecord TYPE{"QsgTestHolder", &Object::TYPE};

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<TestHolder>(); }
  static void RegisterTestFactory() { ::RegisterStreamFactory(TYPE, &CreateFromStream, nullptr); }

  void Load(Stream& stream, StreamLink& link) override {
    Object::Load(stream, link);
    stream.Read(value);
    // The links are read in the order any, ints. Link must resolve them in that same order,
    // because ResolveLink is told the wanted type but not the field.
    stream.ReadLink(link);
    stream.ReadLink(link);
  }
  void Link(Stream& stream, StreamLink& link) override {
    Object::Link(stream, link);
    any = stream.ResolveLink<Object>(link);
    ints = stream.ResolveLink<SmartIntDataContainer>(link);
  }
  bool Register(Stream& stream) override {
    // A false result from the base returns before the references are visited; without it, holders
    // that refer to each other would recurse without end.
    if (!Object::Register(stream)) return false;
    if (any) any->Register(stream);
    if (ints) ints->Register(stream);
    return true;
  }
  void Save(Stream& stream) const override {
    Object::Save(stream);
    stream.Write(value);
    stream.WriteLink(any);
    stream.WriteLink(ints);
  }
  // Four bytes for value and four for each of the two links make 12, so this number must change
  // together with Save.
  int GetStreamSize() const override { return Object::GetStreamSize() + 12; }
  int ResolveHostFiles(PlayerContext*) override {
    ++hook_calls;
    return resolve_bits;
  }
  int ExportHostParameters(PlayerContext*) override {
    ++hook_calls;
    return export_bits;
  }
  void PostLoad() override { ++post_loads; }

  int32_t value = 0;
  RefPtr<Object> any;
  RefPtr<SmartIntDataContainer> ints;
  int resolve_bits = 0;
  int export_bits = 0;
  int hook_calls = 0;
  int post_loads = 0;
};

// Little-endian record bytes written by hand.
class StreamBytes {
 public:
  StreamBytes& Int(int32_t v) { return UInt(static_cast<uint32_t>(v)); }
  StreamBytes& UInt(uint32_t v) {
    // The lowest byte goes first whatever the host's byte order: 5 is written as 5, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  StreamBytes& Float(float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f, "float size");
    // Copies the bit pattern instead of converting the number, so 1.0f is written as 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    return UInt(bits);
  }
  StreamBytes& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  StreamBytes& Text(const std::string& s) {
    // The length goes first and no terminator follows: "Top Level" takes 4 + 9 = 13 bytes, an
    // empty name just four.
    Int(static_cast<int32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The record frame up to and including the first-controller link.
  StreamBytes& Frame(const std::string& type, uint32_t link_id, const std::string& name = "", int32_t id = 5,
                     uint32_t controller = 0, bool top_level = false, uint8_t host_link = 0) {
    if (top_level) Text("Top Level");
    Text(type);
    UInt(link_id);
    Text(name);
    Byte(host_link);
    Int(id);
    return UInt(controller);
  }
  // A whole TestController record.
  StreamBytes& ControllerRecord(uint32_t link_id, uint32_t object, uint32_t next, uint32_t own_controller = 0,
                                bool top_level = false) {
    Frame("QsgTestController", link_id, "", 1, own_controller, top_level);
    Int(0).Float(0).Float(1).Float(0).Float(1).Int(1);
    return UInt(object).UInt(next);
  }
  // A whole TestHolder record.
  StreamBytes& HolderRecord(uint32_t link_id, uint32_t any, uint32_t ints, bool top_level = true,
                            uint32_t controller = 0) {
    Frame("QsgTestHolder", link_id, "", 1, controller, top_level);
    return Int(0).UInt(any).UInt(ints);
  }
  // A whole SmartIntDataContainer record.
  StreamBytes& IntsRecord(uint32_t link_id, const std::vector<int32_t>& values, bool top_level = false) {
    Frame("QsgSmartIntDataContainer", link_id, "", 1, 0, top_level);
    // The count precedes the values, so {7, 8} is written as 2, 7, 8.
    Int(static_cast<int32_t>(values.size()));
    for (int32_t v : values) Int(v);
    return *this;
  }

  int Size() const { return static_cast<int>(bytes.size()); }
  const uint8_t* Data() const { return bytes.data(); }

  std::vector<uint8_t> bytes;
};
