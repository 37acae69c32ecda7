#pragma once
// The descriptor shape of the built-in Scene classes: a fixed identity, name and help file, the
// shared credit texts, no file extensions and no required devices.

#include <cstdint>

#include "core/registry/class_desc.h"

class SceneClassDescC : public PluginClass::ClassDescC {
 public:
  // Makes a new default object of the class.
  using CreateFunction = ReleasableObjectC* (*)();

  // The name also serves as the description.
  SceneClassDescC(int class_type, const ClassIdC& class_id, std::uint32_t super_class_id, const char* name,
                  const char* help_file, CreateFunction create);

  ReleasableObjectC* create() override;
  int get_class_type() override;
  ClassIdC get_class_id() override;
  SuperClassIdC get_super_class_id() override;
  const char* get_name() override;
  const char* get_description() override;
  const char* get_author() override;
  const char* get_copyright() override;
  const char* get_url() override;
  const char* get_help_file() override;
  int get_extension_count() override;
  const char* get_extension(int i) override;
  int get_required_device_count() override;
  const ClassIdC& get_required_device(int i) override;

 private:
  int m_class_type;
  ClassIdC m_class_id;
  std::uint32_t m_super_class_id;
  const char* m_name;
  const char* m_help_file;
  CreateFunction m_create;
};
