/*
 * Gives importers derived from the picture base their shared superclass ID.
 */
#include "core/document/image_importable.h"

SuperClassIdC ImageImportableC::get_super_class_id() const {
  return SUPERCLASS_IMAGEIMPORT;
}
