// Movie descriptions (".md").
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>
#include <string>

TEST(MovieDescription, KeysTheFileLeavesOutKeepTheirValuesButSoundtracksEmpty) {
    TScratchDir dir;
    std::string path = dir.WriteFile("Menu.md", "ClassName = TMDFile\r\n"
                                                "moviefilename = menu.bik // the loop\r\n"
                                                "Soundtrack=MenuMusic\n"
                                                "no equals sign here\n"
                                                "Unknown=1\n");
    TMDFile description;
    ASSERT_EQ(description.Load(path.c_str()).GetCode(), kErrOk);
    EXPECT_STREQ(description.MovieFilename.GetData(), "menu.bik");
    EXPECT_FLOAT_EQ(description.LetterBoxHeight, 1.0f);
    EXPECT_STREQ(description.Soundtrack.GetData(), "MenuMusic");

    description.Mixer = "movie";
    description.Soundtrack2 = "Old";
    description.LetterBoxHeight = 0.75f;
    std::string bare = dir.WriteFile("Bare.md", "ClassName=TMDFile\nMovieFilename=other.bik\n");
    ASSERT_EQ(description.Load(bare.c_str()).GetCode(), kErrOk);
    EXPECT_STREQ(description.MovieFilename.GetData(), "other.bik");
    EXPECT_STREQ(description.Mixer.GetData(), "movie");
    EXPECT_FLOAT_EQ(description.LetterBoxHeight, 0.75f);
    EXPECT_TRUE(description.Soundtrack.IsEmpty());
    EXPECT_TRUE(description.Soundtrack2.IsEmpty());
}

TEST(MovieDescription, OnlyTheExactClassNameLoads) {
    TScratchDir dir;
    for (const char* first : {"ClassName=tmdfile", "ClassName=TParameters", "MovieFilename=x.bik"}) {
        std::string path = dir.WriteFile("Bad.md", std::string(first) + "\nMovieFilename=bad.bik\n");
        TMDFile description;
        EXPECT_EQ(description.Load(path.c_str()).GetCode(), kErrFail) << first;
        EXPECT_TRUE(description.MovieFilename.IsEmpty()) << first;
    }
    TMDFile missing;
    EXPECT_EQ(missing.Load((dir / "Absent.md").c_str()).GetCode(), kErrFail);
}
