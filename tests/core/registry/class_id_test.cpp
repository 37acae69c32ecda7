/*
 * Checks that a class id is the ordered pair of its two words, so (0, 10) and (10, 0) name
 * different classes, and that super-class ids compare by the number they hold.
 */
#include "core/registry/class_id.h"

#include <gtest/gtest.h>

TEST(ClassIdTest, BothWordsTogetherIdentifyAClass) {
  EXPECT_NE(ClassIdC(0, 10), ClassIdC(10, 0));
  EXPECT_FALSE(ClassIdC(0, 10) == ClassIdC(10, 0));
  EXPECT_EQ(ClassIdC(0, 10), CLASS_SCENE_EFFECT);
  EXPECT_EQ(ClassIdC(), NULL_CLASSID);
  ClassIdC copy(1, 2);
  copy = CLASS_OPENGL_GRAPHICSBUFFER;
  EXPECT_EQ(copy.m_word1, 0u);
  EXPECT_EQ(copy.m_word2, 10003u);
  EXPECT_NE(copy, CLASS_OPENGL_GUIDRAW);
}

TEST(ClassIdTest, SuperClassIdsCompareByValue) {
  SuperClassIdC effect(SUPERCLASS_EFFECT);
  EXPECT_EQ(effect.get_value(), 0x1000000u);
  EXPECT_TRUE(effect == SUPERCLASS_EFFECT);
  EXPECT_FALSE(effect == SUPERCLASS_IMPORT);
  EXPECT_EQ(SuperClassIdC().get_value(), NULL_SUPERCLASS);
}
