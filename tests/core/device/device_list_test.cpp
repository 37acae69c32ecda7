/*
 * Checks how a device list stores, finds, removes and releases devices, and which interfaces a
 * driver hands out. Fake drivers write to a shared call log, and the tests count its "released"
 * entries to see when the list lets go of a device. The last test uses no list and questions one
 * driver about its roles.
 */
#include "core/device/device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_log.h"
#include "tests/support/fake_device_driver.h"

namespace {

TEST(DeviceListTest, LooksUpTheFirstMatch) {
  auto log = std::make_shared<CallLogC>();
  DeviceListC list;
  auto* first = new FakeDeviceDriverC(log);
  auto* second = new FakeDeviceDriverC(log);
  auto* other = new FakeDeviceDriverC(log, ClassIdC(5, 6));
  list.add_device(first);
  list.add_device(second);
  list.add_device(other);
  // A null device is not stored, so the count below stays at 3 and index 3 answers null.
  list.add_device(nullptr);
  ASSERT_EQ(list.get_device_count(), 3);
  EXPECT_EQ(list.find_by_class(FAKE_DEVICE_DRIVER_CLASS), first);
  EXPECT_EQ(list.find_by_class(ClassIdC(5, 6)), other);
  EXPECT_EQ(list.find_by_class(ClassIdC(6, 5)), nullptr);
  EXPECT_EQ(list.find_by_super_class(SUPERCLASS_DEVICEDRIVER), first);
  EXPECT_EQ(list.find_by_super_class(SUPERCLASS_VIEWPORT), nullptr);
  EXPECT_EQ(list.get_device(2), other);
  EXPECT_EQ(list.get_device(3), nullptr);

  list.remove_device(ClassIdC(9, 9));
  EXPECT_EQ(list.get_device_count(), 3);
  // Two devices carry this class, but one call takes out only the first: second moves down to
  // index 0 and the log gains a single "released".
  list.remove_device(FAKE_DEVICE_DRIVER_CLASS);
  EXPECT_EQ(list.get_device_count(), 2);
  EXPECT_EQ(list.get_device(0), second);
  EXPECT_EQ(log->count_prefix("released"), 1);
}

TEST(DeviceListTest, DestroyingTheListReleasesEveryDevice) {
  // Created outside the inner block, so the log can still be read after the list is destroyed.
  auto log = std::make_shared<CallLogC>();
  {
    DeviceListC list;
    list.add_device(new FakeDeviceDriverC(log));
    list.add_device(new FakeDeviceDriverC(log));
  }
  EXPECT_EQ(log->count_prefix("released"), 2);
}

TEST(DeviceContractsTest, InterfacesAnswerTheirRoles) {
  ReleasablePtr<FakeDeviceDriverC> driver(new FakeDeviceDriverC());
  EXPECT_TRUE(driver->is_driver());
  EXPECT_EQ(driver->get_super_class_id(), SuperClassIdC(SUPERCLASS_DEVICEDRIVER));
  DeviceInterfaceC* viewport = driver->query_interface(SUPERCLASS_VIEWPORT);
  DeviceInterfaceC* gui = driver->query_interface(SUPERCLASS_GUIDRAW);
  ASSERT_NE(viewport, nullptr);
  ASSERT_NE(gui, nullptr);
  EXPECT_NE(dynamic_cast<ViewportInterfaceC*>(viewport), nullptr);
  EXPECT_EQ(viewport->get_super_class_id(), SuperClassIdC(SUPERCLASS_VIEWPORT));
  EXPECT_EQ(gui->get_super_class_id(), SuperClassIdC(SUPERCLASS_GUIDRAW));
  EXPECT_FALSE(viewport->is_driver());
  // The viewport does not answer for its own role; that question goes to the driver.
  EXPECT_EQ(viewport->query_interface(SUPERCLASS_VIEWPORT), nullptr);
  EXPECT_EQ(viewport->save(nullptr), 0);
  EXPECT_EQ(viewport->load(nullptr), 0);
  EXPECT_EQ(driver->query_interface(SUPERCLASS_GRAPHICSBUFFER), nullptr);
  EXPECT_EQ(driver->get_state(), 0u);
  driver->set_state(2);
  EXPECT_EQ(driver->get_state(), 2u);
}

}  // namespace
