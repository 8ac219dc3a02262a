#include <gtest/gtest.h>

extern const char* const g_DravexGameVersion;

TEST(DravexGame, HasVersion) { EXPECT_STREQ(g_DravexGameVersion, "0.1"); }
