#include "platform/modules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ModulesTest, FindsPlainAndDecoratedNames) {
  platform::Module libm("libm.so.6");
  ASSERT_TRUE(libm.is_loaded()) << platform::last_module_error();
  using CosFn = double (*)(double);
  auto plain = reinterpret_cast<CosFn>(libm.find("cos"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(libm.find("_cos@8"), reinterpret_cast<void*>(plain));
  EXPECT_EQ(plain(0.0), 1.0);
  // Not a decoration: the "@" must be followed by digits only, and a name must remain.
  EXPECT_EQ(libm.find("_cos@x"), nullptr);
  EXPECT_EQ(libm.find("_@8"), nullptr);
  EXPECT_EQ(libm.find("no_such_symbol"), nullptr);
}

TEST(ModulesTest, FailuresGiveNull) {
  EXPECT_EQ(platform::load_module("./no_such_module.so"), nullptr);
  EXPECT_FALSE(platform::last_module_error().empty());
  EXPECT_EQ(platform::load_module(nullptr), nullptr);
  EXPECT_EQ(platform::find_module_symbol(nullptr, "cos"), nullptr);
  platform::free_module(nullptr);

  platform::Module moved("libm.so.6");
  platform::Module target;
  target = std::move(moved);
  EXPECT_FALSE(moved.is_loaded());
  EXPECT_TRUE(target.is_loaded());
}
