/*
 * Answers the descriptor queries from values stored at construction, so a derived descriptor only
 * has to pass its identity, texts and creating function to the constructor.
 */
#include "core/scene_plugins/scene_class_desc.h"

#include "core/scene_plugins/scene_credits.h"

// The name and help file are kept as pointers and not copied, so they must outlive the descriptor,
// as string literals do.
SceneClassDescC::SceneClassDescC(int class_type, const ClassIdC& class_id, std::uint32_t super_class_id,
                                 const char* name, const char* help_file, CreateFunction create)
    : m_class_type(class_type),
      m_class_id(class_id),
      m_super_class_id(super_class_id),
      m_name(name),
      m_help_file(help_file),
      m_create(create) {}

ReleasableObjectC* SceneClassDescC::create() {
  return m_create();
}
int SceneClassDescC::get_class_type() {
  return m_class_type;
}
ClassIdC SceneClassDescC::get_class_id() {
  return m_class_id;
}
SuperClassIdC SceneClassDescC::get_super_class_id() {
  return SuperClassIdC(m_super_class_id);
}
const char* SceneClassDescC::get_name() {
  return m_name;
}
const char* SceneClassDescC::get_description() {
  return m_name;
}
const char* SceneClassDescC::get_author() {
  return SCENE_CLASSES_AUTHOR;
}
const char* SceneClassDescC::get_copyright() {
  return SCENE_CLASSES_COPYRIGHT;
}
const char* SceneClassDescC::get_url() {
  return SCENE_CLASSES_URL;
}
const char* SceneClassDescC::get_help_file() {
  return m_help_file;
}
// With a count of 0 no index is valid, so get_extension ignores its argument and returns null.
int SceneClassDescC::get_extension_count() {
  return 0;
}
const char* SceneClassDescC::get_extension(int) {
  return nullptr;
}
int SceneClassDescC::get_required_device_count() {
  return 0;
}
// The result is a reference, so it has to name an object that outlives the call; NULL_CLASSID
// answers for any index.
const ClassIdC& SceneClassDescC::get_required_device(int) {
  return NULL_CLASSID;
}
