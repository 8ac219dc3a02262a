// Compression rules: parsing the lines and choosing the quality of a name.
#include <gtest/gtest.h>

#include "TarnSound/SubBand/CompressionRules.h"

namespace {

TEST(CompressionRules, LinesBecomeRulesOfFragments) {
    TCompressionRules rules;
    rules.AddText("// speech is coded low\n3 *speech*\n3 speech\n5 *music*loop*\r\n\n**4*x*\n12.5 *loud*\n-1 *quiet*\n"
                  "7 *a**b*\n");
    const auto& list = rules.GetRules();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].mFragments.size(), 1u);
    EXPECT_STREQ(list[0].mFragments[0], "speech");
    EXPECT_FLOAT_EQ(list[0].mQuality, 3.0f);
    ASSERT_EQ(list[1].mFragments.size(), 2u);
    EXPECT_STREQ(list[1].mFragments[1], "loop");
    EXPECT_FLOAT_EQ(list[2].mQuality, 10.0f);
    EXPECT_FLOAT_EQ(list[3].mQuality, 0.0f);
    ASSERT_EQ(list[4].mFragments.size(), 2u); // empty fields between stars add nothing
}

TEST(CompressionRules, TheFirstRuleOfTheBestScoreDecides) {
    const char* name = "Sounds/Speech/Intro.wav";
    TCompressionRules rules;
    EXPECT_EQ(rules.Quality(name), -1.0f);
    rules.AddLine("2 *speech*");
    rules.AddLine("6 *sounds*speech*");
    EXPECT_EQ(rules.Score(rules.GetRules()[0], name), 6);
    EXPECT_EQ(rules.Score(rules.GetRules()[1], name), 12);
    EXPECT_FLOAT_EQ(rules.Quality(name), 6.0f);

    TCompressionRules music;
    music.AddLine("2 *music*");
    EXPECT_FLOAT_EQ(music.Quality(name), 2.0f); // no match, but the only rule
    music.AddLine("5 *speech*sounds*");         // out of order: no match either
    EXPECT_EQ(music.Score(music.GetRules()[1], name), 0);
    EXPECT_FLOAT_EQ(music.Quality(name), 2.0f);
    music.AddLine("8 *SPEECH*");
    EXPECT_FLOAT_EQ(music.Quality(name), 8.0f);
}

} // namespace
