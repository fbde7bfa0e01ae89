/*
 * Checks that one log call reaches stderr as priority letter, tag, formatted message and a closing
 * newline.
 */
#include <android/log.h>

#include <gtest/gtest.h>

#include <string>

TEST(Log, WritesOneLineWithPriorityAndTag) {
  testing::internal::CaptureStderr();
  __android_log_print(ANDROID_LOG_ERROR, "ZanFlashEyes", "%s: Error in start, %d", "init", -3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E/ZanFlashEyes: init: Error in start, -3\n");
}
