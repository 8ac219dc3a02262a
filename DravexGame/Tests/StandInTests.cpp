// The renderer, animation-runtime and action-tree stand-ins as the game's
// start-up and frame use them.
#include "DravexGame/Game/SplashDialog.h"
#include "DravexGame/Tests/GameTreeFixture.h"

#include "Middleware/Granny/GrannyRuntime.h"
#include "Middleware/TarnAI/ResponseCurveManager.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TextResource.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametree::TGameTreeFixture;

TEST(ResponseCurve, PointsAreJoinedByStraightLinesAndHeldAtTheEnds) {
    TResponseCurve curve;
    int badLine = 0;
    // The comment and the blank line are skipped, which leaves the points (0, 1), (10, 0.5) and
    // (50, 0.25).
    ASSERT_TRUE(TResponseCurveManager::ParseCurve("# alerts\n0 1.0\n\n10 0.5\n50 0.25\n", curve, badLine));
    EXPECT_FLOAT_EQ(curve.Evaluate(-5.0f), 1.0f);
    // Halfway between the first two points: (1 + 0.5) / 2 = 0.75. Likewise 30 lies halfway from 10
    // to 50 and gives 0.375.
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), 0.75f);
    EXPECT_FLOAT_EQ(curve.Evaluate(30.0f), 0.375f);
    EXPECT_FLOAT_EQ(curve.Evaluate(99.0f), 0.25f);
    // A curve without points has no end value to hold and gives 0.
    EXPECT_FLOAT_EQ(TResponseCurve().Evaluate(1.0f), 0.0f);

    // Lines count from 1. The cases are a word in place of a number, a missing value, a position
    // that goes backwards and a value too many.
    const struct {
        const char* text;
        int line;
    } bad[] = {{"0 1\nten 2\n", 2}, {"0 1\n5\n", 2}, {"5 1\n0 1\n", 2}, {"0 1 2\n", 1}};
    for (const auto& c : bad) {
        TResponseCurve broken;
        EXPECT_FALSE(TResponseCurveManager::ParseCurve(c.text, broken, badLine)) << c.text;
        EXPECT_EQ(badLine, c.line) << c.text;
    }
}

class StandInResourceTest : public TGameTreeFixture {};

TEST_F(StandInResourceTest, CurvesImageSetsAndModelFilesLoadFromText) {
    // The rule that matches a file's extension decides which class is created for it. The tag
    // keeps the extension, so resources are asked for by their full file name.
    Write("dynamicresources/config/resource.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                                  "PATHRULE \"./<*.is>\" Tag=\"$1\" Type=\"TImageSet\"\n"
                                                  "PATHRULE \"./<*.mi>\" Tag=\"$1\" Type=\"TModelInfo\"\n"
                                                  "PATHRULE \"./<*.tex>\" Tag=\"$1\" Type=\"TTexture\"\n"
                                                  "PATHRULE \"./<*.fnt>\" Tag=\"$1\" Type=\"TFont\"\n");
    Write("Resource/Curve.txt", "0 2\n4 0\n");
    Write("Resource/Splash.is", "# name texture u0 v0 u1 v1 width height\nLegal legal.tga 0 0.5 1 0.75 1024 768\n"
                                "short line\n");
    // The fill covers the whole picture first, then the single pixel replaces it at (1, 0).
    Write("Resource/Dot.tex", "size 2 2\nfill 0xFF000000\npixel 1 0 0xFFFFFFFF\n");
    Write("Resource/Small.fnt", "metrics 10 2 1\nletter 65 6 0 6 0 10\n");
    Write("Resource/Minion.mi", "Scale 1.5\n# comment\nSkeleton minion.gr2 lod0\n");
    Prepare("[State]\nStartupState=1\n");

    TResponseCurveManager& curves = TResponseCurveManager::Get();
    // The manager is shared, so curves left in it are cleared before the test and its own
    // afterwards.
    curves.Clear();
    EXPECT_TRUE(curves.LoadCurve("Curve.txt"));
    EXPECT_FALSE(curves.LoadCurve("NoSuchCurve.txt"));
    // Names are found whatever their case; the image label and the model key below are looked up
    // the same way.
    ASSERT_NE(curves.FindCurve("curve.TXT"), nullptr);
    // A quarter of the way from (0, 2) to (4, 0): 2 - 2 * 1/4 = 1.5.
    EXPECT_FLOAT_EQ(curves.FindCurve("Curve.txt")->Evaluate(1.0f), 1.5f);
    curves.Clear();
    EXPECT_EQ(curves.GetNumCurves(), 0);

    auto* images = dynamic_cast<TImageSet*>(GetResourceManager().GetResource("Splash.is", 0));
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->GetNumImages(), 1); // the short line is no picture
    const TImageRecord& legal = images->GetImageRecord(images->GetLabelID("legal"));
    EXPECT_EQ(legal.mTextureID, TResource::StrToID("legal.tga"));
    EXPECT_FLOAT_EQ(legal.mUVRect.YMin, 0.5f);
    EXPECT_FLOAT_EQ(legal.mUVRect.YMax, 0.75f);
    EXPECT_EQ(legal.mWidth, 1024);
    images->ReleaseRef();

    auto* model = dynamic_cast<TModelInfo*>(GetResourceManager().GetResource("Minion.mi", 0));
    ASSERT_NE(model, nullptr);
    // Scale and Skeleton; the comment line makes no record.
    EXPECT_EQ(model->GetRecords().size(), 2u);
    // The value is the rest of the line after the key, spaces included.
    EXPECT_EQ(model->GetValue("skeleton"), "minion.gr2 lod0");
    EXPECT_EQ(model->GetValue("missing"), "");
    model->ReleaseRef();

    auto* texture = dynamic_cast<TTexture*>(GetResourceManager().GetResource("Dot.tex", 0));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 2);
    EXPECT_EQ(texture->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(texture->GetPixel(1, 0), 0xFFFFFFFFu);
    texture->ReleaseRef();
    auto* font = dynamic_cast<TFont*>(GetResourceManager().GetResource("Small.fnt", 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontHeight(), 10);
    // Letter 65 of the font file is the character code of 'A'.
    EXPECT_EQ(font->GetLetterWidth(u'A'), 6);
    font->ReleaseRef();
}

TEST(BinkDecoder, MoviesFinishAfterTheSetNumberOfFrames) {
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    TBinkDecoder* decoder = new TBinkDecoder(*manager);
    // Keeps the decoder alive once the manager lets go of it, so that it can be restarted below.
    decoder->AddRef();
    decoder->Initialise();
    EXPECT_NE(decoder->GetRenderedMovieFrame(), nullptr);
    EXPECT_FALSE(decoder->PlayMovie(""));
    TBinkDecoder::SetMovieLength(2);
    EXPECT_TRUE(decoder->PlayMovie("intro.bik"));
    manager->Process();
    EXPECT_FALSE(decoder->IsMovieFinished());
    manager->Process();
    EXPECT_TRUE(decoder->IsMovieFinished());
    EXPECT_TRUE(decoder->IsFinished());
    manager->Process(); // lets go of the finished task; the test's reference keeps it
    // The manager has dropped the finished decoder, so it has to be taken back before another
    // movie can play.
    manager->RestartTask(decoder);
    decoder->PlayMovie("next.bik");
    EXPECT_TRUE(decoder->IsPlaying());
    decoder->KillMovie();
    EXPECT_TRUE(decoder->IsMovieFinished());
    // The length belongs to the class, not to this decoder, and would otherwise stay at 2 for
    // later tests.
    TBinkDecoder::SetMovieLength(3);
    decoder->Release();
    manager->Release();
}

// The callback is a plain function with no access to the test's locals, so the message is passed
// on through a global.
std::string g_Logged;
void LogTo(int, int, const char*, int, const char* message, void*) { g_Logged = message; }

TEST(GrannyRuntime, LogMessagesGoToTheCallback) {
    granny_log_callback callback;
    callback.Function = LogTo;
    GrannySetLogCallback(&callback);
    GrannyLogMessage(1, 2, "file not found");
    EXPECT_EQ(g_Logged, "file not found");
    GrannySetLogCallback(nullptr);
    GrannyLogMessage(1, 2, "dropped");
    // Still the earlier text: without a callback the second message reached nobody.
    EXPECT_EQ(g_Logged, "file not found");
}

TEST(SplashDialog, CentresOnTheLeftScreenOfADoubleDesktop) {
    int x = 0, y = 0;
    DravexStartup::PlaceSplashDialog(2048, 768, 400, 300, x, y);
    // The dialog is centred on the left 1024 pixels only: (1024 - 400) / 2 = 312, and (768 - 300)
    // / 2 = 234 down.
    EXPECT_EQ(x, 312);
    EXPECT_EQ(y, 234);
    DravexStartup::PlaceSplashDialog(1280, 1024, 401, 301, x, y);
    // A desktop of ordinary proportions is used whole, and halves round down: (1280 - 401) / 2 =
    // 439.5 becomes 439.
    EXPECT_EQ(x, 439);
    EXPECT_EQ(y, 361);
    EXPECT_STREQ(DravexStartup::GetSplashTitle(), "Dravex (Nov  5 2004) (81929)");
}

} // namespace
