/*
 * Answers the role constant that DeviceListC::find_by_super_class compares when it looks for a
 * driver.
 */
#include "core/device/device_driver.h"

SuperClassIdC DeviceDriverC::get_super_class_id() const {
  return SUPERCLASS_DEVICEDRIVER;
}
