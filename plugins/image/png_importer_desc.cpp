/*
 * Describes the PNG importer to the class registry: its identity, the extension it handles and a
 * factory for new importers. The answers are constants, so one shared descriptor is enough.
 */
#include "plugins/image/png_importer_desc.h"

#include "plugins/image/png_importer.h"

ReleasableObjectC* PngImporterDescC::create() {
  return new PngImporterC();
}

int PngImporterDescC::get_class_type() {
  return CLASS_TYPE_IMPORTER;
}

ClassIdC PngImporterDescC::get_class_id() {
  return CLASS_PNG_IMPORTER;
}

SuperClassIdC PngImporterDescC::get_super_class_id() {
  return SUPERCLASS_IMAGEIMPORT;
}

const char* PngImporterDescC::get_name() {
  return PNG_IMPORTER_NAME;
}

const char* PngImporterDescC::get_description() {
  return "KVR PNG Image Importer";
}

int PngImporterDescC::get_extension_count() {
  return 1;
}

const char* PngImporterDescC::get_extension(int i) {
  // Indices run from 0 to get_extension_count() - 1; others give null.
  return i == 0 ? "png" : nullptr;
}

PngImporterDescC* get_png_importer_desc() {
  // Built on the first call and kept until the program ends; callers must not delete it.
  static PngImporterDescC desc;
  return &desc;
}
