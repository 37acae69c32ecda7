/*
 * Answers the class identity, names and file extensions of the JPEG importer and creates new
 * importers. One descriptor, built on the first call of get_jpg_importer_desc, is shared by its
 * callers, who must not delete it.
 */
#include "plugins/image/jpg_importer_desc.h"

#include "plugins/image/jpg_importer.h"

namespace {
const char* const kExtensions[] = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"};
constexpr int kExtensionCount = static_cast<int>(sizeof(kExtensions) / sizeof(kExtensions[0]));
}  // namespace

ReleasableObjectC* JpgImporterDescC::create() {
  return new JpgImporterC();
}

int JpgImporterDescC::get_class_type() {
  return CLASS_TYPE_IMPORTER;
}

ClassIdC JpgImporterDescC::get_class_id() {
  return CLASS_JPG_IMPORTER;
}

SuperClassIdC JpgImporterDescC::get_super_class_id() {
  return SUPERCLASS_IMAGEIMPORT;
}

const char* JpgImporterDescC::get_name() {
  return JPG_IMPORTER_NAME;
}

const char* JpgImporterDescC::get_description() {
  return "KVR JPG/JPEG-2000 Importer";
}

int JpgImporterDescC::get_extension_count() {
  return kExtensionCount;
}

const char* JpgImporterDescC::get_extension(int i) {
  // Indices 0 to 5 give an extension without a dot; others, negative ones included, give null.
  return i >= 0 && i < kExtensionCount ? kExtensions[i] : nullptr;
}

JpgImporterDescC* get_jpg_importer_desc() {
  static JpgImporterDescC desc;
  return &desc;
}
