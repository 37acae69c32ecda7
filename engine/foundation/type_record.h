#pragma once

// Run-time type record of an engine class: its type name ("Qsg" followed by
// the class name) and the record of its direct base. Records are plain
// constant statics compared by address, usable at any time.
class TypeRecord {
 public:
  constexpr TypeRecord(const char* type_name, const TypeRecord* base) : m_name(type_name), m_base(base) {}
  TypeRecord(const TypeRecord&) = delete;
  TypeRecord& operator=(const TypeRecord&) = delete;

  const char* GetName() const { return m_name; }
  const TypeRecord* GetBaseType() const { return m_base; }

  // True when this record is the other one or one of its bases walks to it.
  bool IsDerived(const TypeRecord& other) const {
    for (const TypeRecord* r = this; r != nullptr; r = r->m_base) {
      if (r == &other) return true;
    }
    return false;
  }

 private:
  const char* m_name;
  const TypeRecord* m_base;
};
