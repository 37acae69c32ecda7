/*
 * Supplies the class descriptor that the test modules hand out: name and id come from the
 * constructor, the other answers are constant, and create gives null unless a derived class
 * overrides it.
 */
#pragma once
// A descriptor with fixed texts for the test modules.

#include "core/registry/class_desc.h"

class TestDescC : public PluginClass::ClassDescC {
 public:
  TestDescC(const char* name, ClassIdC id) : m_name(name), m_id(id) {}
  ReleasableObjectC* create() override { return nullptr; }
  int get_class_type() override { return CLASS_TYPE_EFFECT; }
  ClassIdC get_class_id() override { return m_id; }
  SuperClassIdC get_super_class_id() override { return SUPERCLASS_EFFECT; }
  const char* get_name() override { return m_name; }
  const char* get_description() override { return "test class"; }
  const char* get_author() override { return "tests"; }
  const char* get_copyright() override { return ""; }
  const char* get_url() override { return ""; }
  const char* get_help_file() override { return ""; }
  int get_extension_count() override { return 0; }
  const char* get_extension(int) override { return nullptr; }
  int get_required_device_count() override { return 0; }
  const ClassIdC& get_required_device(int) override { return NULL_CLASSID; }

 private:
  // Only the pointer is kept, so the text must outlive the descriptor; the modules pass string
  // literals.
  const char* m_name;
  ClassIdC m_id;
};
