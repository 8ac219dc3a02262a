// The empire statistics screen: the graph's vertical range and labels, the
// line it draws, the series toggles and lengths, and the minion pie.
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a new local player and a visible dialog that is never handed the statistics: a
// test changes mStats, and the dialog shows the change after its next Update. mStats comes from
// that player and is not deleted here.
class EmpireStatsDialogTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStats = MakeLocalPlayer()->GetEmpireStats();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a null mStats.
        ASSERT_NE(mStats, nullptr);
        mDialog.Initialize(nullptr, nullptr, "m_pEmpireStatsDialog", false);
        mDialog.SetHidden(false);
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        // A std::string must not be built from a null pointer, so a label without text is read as
        // an empty string.
        for (int k = 0; k < 3; ++k)
            labels.push_back(mDialog.GetYLabel(k).GetData() ? mDialog.GetYLabel(k).GetData() : "");
        return labels;
    }
    // Passes the dialog a button-click message directly, without a mouse or a controller. Each use
    // also checks that EventHandler returns false.
    void Click(TControl& control) {
        TGuiButtonClickMessage click(&control);
        EXPECT_FALSE(mDialog.EventHandler(&click));
    }

    TEmpireStats* mStats = nullptr;
    EmpireStatsDialog mDialog;
};

TEST_F(EmpireStatsDialogTest, TheVerticalRangeDoublesFromTheMinimumUntilItHoldsTheLargestSample) {
    mDialog.Update();
    EXPECT_FLOAT_EQ(mDialog.GetGraph().GetTop(), 10.0f) << "all series at 0";
    EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "5", "10"}));

    // The first index picks the series and the second its length. 23 needs two doublings, 10 to 20
    // to 40, and the labels are zero, half the top and the top.
    mStats->GetSeries(3, 0).Push(23.0f);
    mDialog.Update();
    EXPECT_FLOAT_EQ(mDialog.GetGraph().GetTop(), 40.0f);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "20", "40"}));

    // Length 1 is not selected yet, so this 100 leaves the top at 40. After the click the range
    // comes from length 1: 10, 20, 40, 80, 160, as 80 is still below 100.
    mStats->GetSeries(3, 1).Push(100.0f);
    mDialog.Update();
    EXPECT_FLOAT_EQ(mDialog.GetGraph().GetTop(), 40.0f) << "the medium series is not shown";
    Click(mDialog.GetTerm(1));
    EXPECT_TRUE(mDialog.GetTerm(1).IsPressed());
    EXPECT_FALSE(mDialog.GetTerm(0).IsPressed());
    mDialog.Update();
    EXPECT_FLOAT_EQ(mDialog.GetGraph().GetTop(), 160.0f);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "80", "160"}));
}

TEST_F(EmpireStatsDialogTest, WithNoMinionsThePieIsOneFullSegment) {
    mDialog.Update();
    // With a count of zero no share can be found by division, so the expected result is one whole
    // segment rather than an empty pie.
    EXPECT_FLOAT_EQ(mDialog.GetPieSegment(0), 1.0f);
    EXPECT_FLOAT_EQ(mDialog.GetPieTotal(), 1.0f);
    for (int g = 0; g < EmpireStatsDialog::kClassGroups; ++g)
        for (int s = 0; s < 2; ++s) EXPECT_EQ(mDialog.GetMinionCount(g, s), 0) << g << s;
}

TEST_F(EmpireStatsDialogTest, TheLineRunsFromTheNewestSampleAtTheRightAndTogglesWithItsBlip) {
    TStatsGraph& graph = mDialog.GetGraph();
    mStats->GetSeries(0, 0).Push(5.0f);
    mDialog.Update();
    graph.SetSize(TVector2(400.0f, 100.0f));
    graph.SetLineThickness(2.0f);
    std::vector<TStatsQuad> line = graph.LayOutLine(0);
    // Forty steps across 400 pixels make each quad 10 wide: the first spans x 390 to 400 and the
    // last begins at 0. y grows downward, so the older 0 lies at 100, and a thickness of 2 puts
    // the edges one pixel to either side of the value.
    ASSERT_EQ(line.size(), 40u) << "41 samples, 40 steps";
    // Newest sample 5 of a range of 10: half way up a 100-pixel box.
    EXPECT_FLOAT_EQ(line[0].mCorners[1].x, 400.0f);
    EXPECT_FLOAT_EQ(line[0].mCorners[1].y, 49.0f);
    EXPECT_FLOAT_EQ(line[0].mCorners[2].y, 51.0f);
    EXPECT_FLOAT_EQ(line[0].mCorners[0].x, 390.0f);
    EXPECT_FLOAT_EQ(line[0].mCorners[0].y, 99.0f) << "the older sample is 0";
    EXPECT_FLOAT_EQ(line.back().mCorners[0].x, 0.0f);

    EXPECT_TRUE(graph.IsEnabled(0));
    EXPECT_FALSE(graph.GetBlip(0).IsHidden());
    Click(mDialog.GetGraphTask(0));
    EXPECT_FALSE(graph.IsEnabled(0));
    EXPECT_TRUE(graph.GetBlip(0).IsHidden());
    graph.Render(nullptr);
    // Counted while series 0 is off, so the later check does not depend on how many other series
    // are drawn.
    size_t others = graph.GetDrawnQuads().size();
    Click(mDialog.GetGraphTask(0));
    graph.Render(nullptr);
    EXPECT_EQ(graph.GetDrawnQuads().size(), others + 40) << "the series' line is drawn again";

    // The series is switched off first: if it were on, a click that toggled it would also leave it
    // off and the check would prove nothing.
    graph.SetSeries(6, nullptr);
    graph.SetEnabled(6, false);
    Click(mDialog.GetGraphTask(6));
    EXPECT_FALSE(graph.IsEnabled(6)) << "a series without data cannot be toggled on";
}

TEST_F(EmpireStatsDialogTest, CountersAndAccountsAreShownWithTheSpendingAccountNegated) {
    mStats->AddToStat(2, 7);
    mStats->AddToAccount(0, 250);
    mStats->AddToAccount(1, 900);
    mDialog.Update();
    EXPECT_EQ(mDialog.GetShownCounter(2), 7);
    // The rows are swapped against the accounts: row 0 shows account 1 unchanged, and row 1 shows
    // account 0 with its sign turned. Different amounts make a mix-up visible.
    EXPECT_EQ(mDialog.GetShownCash(0), 900);
    EXPECT_EQ(mDialog.GetShownCash(1), -250);
}

// The screen drawn by its controller: the enabled series' lines reach the
// renderer's record, 40 quads for 41 samples each.
TEST_F(EmpireStatsDialogTest, TwoEnabledSeriesLeaveEightyLineQuadsInTheRecord) {
    TGuiController controller;
    // Unlike mDialog, this dialog is registered with a controller, and the test deletes it itself
    // at the end.
    auto* dialog = new EmpireStatsDialog;
    dialog->Initialize(&controller, &controller, "m_pEmpireStatsDialog", true);
    controller.Open();
    dialog->SetHidden(false);
    // 41 values fill each array, one rising from 0 to 40 and the other falling, so no initial
    // sample is left in either.
    for (int k = 0; k <= 40; ++k) {
        mStats->GetSeries(1, 0).Push(float(k));
        mStats->GetSeries(4, 0).Push(float(40 - k));
    }
    // A click toggles, so this leaves just 1 and 4 on only because the other series start enabled.
    for (int i = 0; i < TStatsGraph::kSeries; ++i)
        if (i != 1 && i != 4) {
            TGuiButtonClickMessage click(&dialog->GetGraphTask(i));
            dialog->EventHandler(&click);
        }
    dialog->GetGraph().SetSize(TVector2(400.0f, 100.0f));
    dialog->Update();
    controller.UpdateControlTrans(true);

    // Emptied right before Render so that the sum below counts this frame alone.
    TGraphicsLog::Get().Clear();
    controller.Render();
    int vertices = 0;
    // Argument 2 is read as the vertex count, and the size test keeps that read in bounds. Summing
    // makes the result independent of how the quads are split among calls: 2 series * 40 quads * 4
    // corners = 320.
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "TSimpleVertexBuffer::Render" && call.mArgs.size() >= 5) vertices += int(call.mArgs[2]);
    EXPECT_EQ(vertices, 4 * 80) << "40 quads a series";
    EXPECT_EQ(dialog->GetGraph().GetDrawnQuads().size(), 80u);

    dialog->SetHidden(true);
    TGraphicsLog::Get().Clear();
    controller.Render();
    EXPECT_EQ(TGraphicsLog::Get().Count("TSimpleVertexBuffer::Render"), 0) << "a hidden screen draws nothing";

    // The control is taken out before it is deleted, so that the controller is not left holding a
    // deleted control when it closes. The checks above are EXPECTs, which do not return early, so
    // this clean-up is also reached after a failed check.
    controller.RemoveControl(dialog);
    delete dialog;
    controller.Close();
    TGraphicsLog::Get().Clear();
}

} // namespace
