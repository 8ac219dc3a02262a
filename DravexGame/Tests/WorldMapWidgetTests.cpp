// The world map's small pieces: pie slices, the slider knob, the act blips'
// flash, notoriety titles, the replay clock, the control-panel counts and
// the minion-selection row.
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "DravexGame/WorldMap/WorldMapPanelModels.h"
#include "DravexGame/System/GameTask.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Feeds plain values to the world map's widgets and compares the quads, steps, positions, texts
// and texture names that come out. The pie, blip, text and row tests need no scene. The slider and
// gliding tests share a fixture that makes a TGui3DScene under its own task manager, and they hand
// in listeners or commands that write to a variable of the test. Dragging is done with made-up
// rays and gliding with explicit seconds, so neither depends on a mouse or a clock.
TEST(WorldMapPieTest, AFullCircleIsSixtyFourQuadsAndAnEmptyPieNone) {
    TPieSprite pie(1, 1.0f);
    pie.Segments().mSegments[0].mValue = 1.0f;
    pie.Segments().mTotal = 1.0f;
    // The log is shared, so it is emptied to make the count that of this one draw.
    TGraphicsLog::Get().Clear();
    pie.Draw();
    EXPECT_EQ(TGraphicsLog::Get().Count("TPieSprite::Quad"), 64);

    TPieSegments two(2);
    two.mSegments[0].mValue = 1.0f;
    two.mSegments[1].mValue = 3.0f;
    two.mTotal = 4.0f;
    std::vector<TPieQuad> quads;
    // The circle's 64 steps are shared out by value over total: 1/4 of 64 is 16 and 3/4 is 48.
    // Index 15 is therefore the last quad of the first slice, ending at y = 2, the radius.
    BuildPieQuads(two, TVector3(0.0f, 0.0f, 0.0f), 2.0f, quads);
    ASSERT_EQ(quads.size(), 64u) << "a quarter and three quarters: 16 and 48 steps";
    EXPECT_NEAR(quads[15].mTo.y, 2.0f, 1e-4f) << "the first slice ends a quarter round";

    TPieSegments empty(3);
    quads.clear();
    BuildPieQuads(empty, TVector3(0.0f, 0.0f, 0.0f), 1.0f, quads);
    EXPECT_TRUE(quads.empty());
}

TEST(WorldMapPieTest, ThePieChartControlDrawsItsSlicesOnlyWithATotal) {
    TPieChartControl chart(4);
    // The total is a value of its own and is not summed from the segments: with a segment of 5 and
    // a total of 0 nothing is drawn.
    chart.Segments().mSegments[2].mValue = 5.0f;
    chart.Render(nullptr);
    EXPECT_TRUE(chart.GetDrawnQuads().empty()) << "a total of 0 draws nothing";
    chart.Segments().mTotal = 5.0f;
    chart.Render(nullptr);
    EXPECT_EQ(chart.GetDrawnQuads().size(), 64u) << "the one segment with a value is the whole circle";
}

// Keeps a reference to the caller's counter, which must outlive the command.
class TClickCount : public TCommand {
public:
    explicit TClickCount(int& clicks) : mClicks(clicks) {}
    void Execute() override { ++mClicks; }
    int& mClicks;
};

// Writes to a vector it does not own; the slider fixture passes its mSteps member, which lives
// until after TearDown.
class TStepNotes : public TSliderListener {
public:
    explicit TStepNotes(std::vector<int>& steps) : mSteps(steps) {}
    void StepChanged(int step) override { mSteps.push_back(step); }
    std::vector<int>& mSteps;
};

class WorldMapSliderTest : public testing::Test {
protected:
    void SetUp() override {
        CreateGameTaskManager();
        mScene = new TGui3DScene;
        mScene->Initialise(new TCamera, nullptr, nullptr);
    }
    void TearDown() override {
        // The scene is finished and destroyed through the task manager before that manager itself
        // is destroyed.
        mScene->SetFinished();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
    }
    // A vertical ray through x on the slider's line.
    static TLine Through(float x) {
        // The ray runs from z = 5 to z = -5 and so crosses the slider's line exactly at x, which
        // makes the drag position a known number.
        TLine ray;
        ray.mStart = TVector3(x, 0.0f, 5.0f);
        ray.mEnd = TVector3(x, 0.0f, -5.0f);
        return ray;
    }
    TGuiSliderModel* Slider(int steps) {
        // The line is 4 units long, so a drag to x gives the value x / 4, and with four steps each
        // step is one unit.
        return new TGuiSliderModel(mScene, new TElementClump, TVector3(0.0f, 0.0f, 0.0f), TVector3(4.0f, 0.0f, 0.0f),
                                   steps, new TStepNotes(mSteps), "Slider");
    }
    TGui3DScene* mScene = nullptr;
    std::vector<int> mSteps;
};

TEST_F(WorldMapSliderTest, AFourStepSliderReleasedAtSixtyTwoPercentSnapsToStepTwo) {
    TGuiSliderModel* slider = Slider(4);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->Press();
    // The values are 0.05, 0.3 and 0.62, which fall on steps 0, 1 and 2. The first drag leaves the
    // step at 0, so the listener hears nothing of it.
    for (float x : {0.2f, 1.2f, 2.48f}) slider->Drag(Through(x), true);
    EXPECT_NEAR(slider->GetValue(), 0.62f, 1e-5f);
    EXPECT_EQ(mSteps, (std::vector<int>{1, 2})) << "told at each step change during the drag";
    // A false second argument is the release: the value snaps from 0.62 to 2 / 4 = 0.5 and the
    // knob to x = 2.
    slider->Drag(Through(2.48f), false);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetStep(), 2);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetPosition(), TVector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(mSteps.size(), 2u) << "the snap stays on step 2";
}

TEST_F(WorldMapSliderTest, ASliderWithoutStepsStaysAtItsStart) {
    // With no steps there is no step length to divide by or snap to, so neither a drag nor SetStep
    // moves the knob.
    TGuiSliderModel* slider = Slider(0);
    slider->Press();
    slider->Drag(Through(3.0f), true);
    slider->Drag(Through(3.0f), false);
    EXPECT_EQ(slider->GetStep(), 0);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetStep(3);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(WorldMapSliderTest, ALeftPressOnTheKnobStartsTheDrag) {
    TGuiSliderModel* slider = Slider(4);
    slider->OnMouseButtonDown(1);
    EXPECT_FALSE(slider->IsDragging()) << "only the left button";
    slider->OnMouseButtonDown(0);
    ASSERT_TRUE(slider->IsDragging());
    // x = 3.1 is the value 0.775, step 3. The listener is told the step reached, not the steps 1
    // and 2 passed on the way.
    slider->Drag(Through(3.1f), true);
    slider->Drag(Through(3.1f), false);
    EXPECT_EQ(slider->GetStep(), 3);
    EXPECT_EQ(mSteps, (std::vector<int>{3})) << "whole steps, the listener told";
}

TEST(WorldMapActBlipTest, RunningBlipsFlashBetweenTheirStylesFloorAndFullAlpha) {
    const float peak = 3.14159265f / 16.0f; // sin(8t) = 1
    // 8 * 3 * pi / 16 is 3 * pi / 2, where the sine is -1: the lowest alpha of the flash, 63 or
    // 127 by the first argument.
    const float trough = 3.0f * 3.14159265f / 16.0f;
    EXPECT_EQ(ActBlipAlpha(false, peak), 255);
    EXPECT_EQ(ActBlipAlpha(false, trough), 63);
    EXPECT_EQ(ActBlipAlpha(true, trough), 127);
}

TEST(WorldMapDialogTextTest, TitlesReplayClockAndControlPanels) {
    std::string error;
    TNotorietyTitles titles =
        ReadNotorietyTitles("RodaZediva.xml",
                            "<Titles><Title Key=\"0\" Value=\"A\"/><Title Key=\"50\" Value=\"B\"/>"
                            "<Title Key=\"100\" Value=\"C\"/></Titles>",
                            error);
    ASSERT_EQ(titles.size(), 3u) << error;
    // The texts are replaced by letters chosen by key, so the lookups below depend on the keys
    // alone.
    for (auto& title : titles) title.second = title.first == 0 ? "A" : title.first == 50 ? "B" : "C";
    struct TCase {
        int32_t mTotal;
        const char* mTitle;
    };
    // The title is the one with the highest key not above the total: 49 stays with key 0 and 250
    // takes key 100. A total below the lowest key gets the first title.
    for (TCase c : {TCase{49, "A"}, TCase{50, "B"}, TCase{250, "C"}, TCase{-5, "A"}})
        EXPECT_EQ(NotorietyTitle(titles, c.mTotal), c.mTitle) << c.mTotal;
    EXPECT_EQ(NotorietyTitle({}, 10), "");

    // The text breaks off inside a tag; the error must name the file it came from.
    ReadNotorietyTitles("RodaZediva.xml", "<Titles><Title Key=\"0\"", error);
    EXPECT_NE(error.find("RodaZediva.xml"), std::string::npos) << error;

    // 125.5 seconds ago is 2 minutes and 5 seconds, the half second dropped and the sign left out.
    EXPECT_EQ(FormatReplayTime(-125.5f), "02:05 ago");
    EXPECT_EQ(FormatReplayTime(0.0f), "00:00 ago");

    EXPECT_EQ(ControlPanelsNeeded(7 - 4, 2), 2) << "7 needed, 4 known: 3 missing, rounded up";
    // Dividers stand between parts: 10 / 2 makes 5 parts and 4 dividers, while 20 / 3 makes 7
    // parts, the last one short, and 6 dividers.
    EXPECT_EQ(InfoBarDividers(10, 2), 4);
    EXPECT_EQ(InfoBarDividers(20, 3), 6);
    EXPECT_EQ(ControlPanelsNeeded(3, 0), 0) << "a panel that brings nothing";
    EXPECT_EQ(InfoBarDividers(10, 0), 0);
}

TEST(WorldMapMinionRowTest, ScrollingAndTheNumberTextures) {
    TMinionSelectionRow row;
    row.SetEntryCount(5);
    // Index -1 aims at the middle of the row: five entries 1.7 apart span 6.8, so the centre is at
    // 3.4.
    EXPECT_EQ(row.CameraTarget(-1).x, 4.0f * 1.7f * 0.5f);
    row.Scroll(+1);
    EXPECT_EQ(row.GetIndex(), 3) << "a centred row of 5 starts from 2";
    row.SetIndex(0);
    // Scrolling stops at both ends, 0 and 4, and does not wrap round.
    row.Scroll(-1);
    EXPECT_EQ(row.GetIndex(), 0);
    row.SetIndex(4);
    row.Scroll(+1);
    EXPECT_EQ(row.GetIndex(), 4);

    // A pending number is its sign and two digits with a leading zero; a plain count has no sign.
    EXPECT_EQ(PendingDigitTextures(-2),
              (std::vector<std::string>{"Numbers_D_minus.tga", "Numbers_D_0.tga", "Numbers_D_2.tga"}));
    EXPECT_EQ(PendingDigitTextures(3),
              (std::vector<std::string>{"Numbers_D_plus.tga", "Numbers_D_0.tga", "Numbers_D_3.tga"}));
    EXPECT_EQ(CountDigitTextures(5), (std::vector<std::string>{"Numbers_D_0.tga", "Numbers_D_5.tga"}));
}

} // namespace

using WorldMapGlidingTest = WorldMapSliderTest;

// The suite's name is an alias of the slider fixture, so the same scene and task manager are set
// up for it.
TEST_F(WorldMapGlidingTest, AGlidingModelMovedWhileGlidingToBTurnsBackToAAndAClickTellsTheOwner) {
    int clicks = 0;
    auto* model = new TGuiGlidingModel(mScene, new TElementClump, TVector3(0.0f, 0.0f, 0.0f),
                                       TVector3(10.0f, 0.0f, 0.0f), 4.0f, new TClickCount(clicks), "Glider");
    model->SetHighlightTextures(7, 3);
    model->SetTarget(false);
    // At 4 units a second, one second covers 4 of the 10 units towards B.
    model->Glide(1.0f);
    EXPECT_EQ(model->GetPosition(), TVector3(4.0f, 0.0f, 0.0f));
    model->SetPosition(TVector3(1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(model->IsTargetA()) << "a move snaps the target back to A";
    EXPECT_EQ(model->GetAnchorB(), TVector3(11.0f, 1.0f, 0.0f)) << "B keeps its offset from A";
    model->SetTarget(false);
    model->Glide(100.0f);
    EXPECT_EQ(model->GetPosition(), TVector3(11.0f, 1.0f, 0.0f)) << "a long step lands on the target";

    // The second Highlight finds the model lit already and swaps no texture.
    model->Highlight();
    model->Highlight();
    model->Unhighlight(true);
    EXPECT_TRUE(model->IsHighlighted()) << "kept";
    model->Unhighlight(false);
    model->Click(true);
    EXPECT_EQ(clicks, 0);
    model->Click(false);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(model->IsTargetA());
    // The first Highlight swaps 3 for 7 and the Unhighlight that is not kept swaps it back; the
    // last entry comes from the clicks. The repeated Highlight and the kept Unhighlight leave no
    // entry.
    EXPECT_EQ(model->GetClump()->GetTextureSwaps(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{3, 7}, {7, 3}, {3, 7}}));
}
