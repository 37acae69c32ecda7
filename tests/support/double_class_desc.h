// The descriptor part shared by the test doubles: a fixed name, type and role, an
// adjustable class ID and no credits, extensions or required devices. Each double's
// descriptor adds only how it creates its object.
#pragma once

#include <utility>

#include "core/registry/class_desc.h"
#include "tests/support/call_log.h"

class DoubleClassDescC : public PluginClass::ClassDescC {
 public:
  DoubleClassDescC(const char* name, int class_type, CallLogPtr log, ClassIdC class_id, SuperClassIdC super_class)
      : m_log(std::move(log)),
        m_class_id(class_id),
        m_super_class(super_class),
        m_name(name),
        m_class_type(class_type) {}

  int get_class_type() override { return m_class_type; }
  ClassIdC get_class_id() override { return m_class_id; }
  SuperClassIdC get_super_class_id() override { return m_super_class; }
  const char* get_name() override { return m_name; }
  const char* get_description() override { return "Records what it is asked to do"; }
  const char* get_author() override { return ""; }
  const char* get_copyright() override { return ""; }
  const char* get_url() override { return ""; }
  const char* get_help_file() override { return ""; }
  int get_extension_count() override { return 0; }
  const char* get_extension(int) override { return nullptr; }
  int get_required_device_count() override { return 0; }
  const ClassIdC& get_required_device(int) override { return NULL_CLASSID; }

 protected:
  CallLogPtr m_log;
  ClassIdC m_class_id;
  SuperClassIdC m_super_class;

 private:
  const char* m_name;
  int m_class_type;
};
