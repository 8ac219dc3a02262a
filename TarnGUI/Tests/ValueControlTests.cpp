// Value controls: track bars and their dragging, the number field's keys and
// drag steps, the line graph's texture, the colour picker's dialog.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Mouse.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Controls/ColourPicker.h"
#include "TarnGUI/Controls/LineGraph.h"
#include "TarnGUI/Controls/NumberField.h"
#include "TarnGUI/Controls/TrackBar.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace controltest;

// Stands in as the parent of the controls under test and keeps the ID of each message that reaches
// it, so a test can count what a control reported.
class TTypeRecorder : public TControl {
public:
    bool EventHandler(TGuiMessage* message) override {
        mTypes.push_back(message->GetMessageID());
        return true;
    }
    int Count(uint32_t type) const { return static_cast<int>(std::count(mTypes.begin(), mTypes.end(), type)); }
    std::vector<uint32_t> mTypes;
};

// The base SetUp runs first, so that parent is initialised on a fixture that is ready. Controls
// made in a test body are destroyed before parent, which is a member of the fixture, so parent
// outlives them.
class ValueTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        parent.Initialize(&gc, &gc, "Parent", true);
    }
    TTypeRecorder parent;
};

TEST_F(ValueTest, TrackBarNeedleFollowsTheValue) {
    TTrackBar bar;
    bar.Initialize(&parent, &gc, "Bar", true);
    bar.SetNeedleOffset(TVector2(8, 8));
    bar.SetMinPos(10);
    bar.SetMaxPos(110);
    bar.SetMinMax(0, 10);
    bar.SetValue(5);
    // The track from 10 to 110 is 100 long, so 5 out of 0 to 10 puts the needle at 10 + 50 = 60,
    // and the needle offset of 8 comes on top. The value 3 gives 40 in the same way.
    EXPECT_EQ(bar.GetNeedle().GetControlTrans2D(), TVector2(8 + 60, 8));
    bar.SetValue(3);
    EXPECT_EQ(bar.GetNeedle().GetControlTrans2D().x, 8 + 40.0f);
    // A value beyond the range is cut to the maximum, not refused.
    bar.SetValue(99);
    EXPECT_EQ(bar.GetValue(), 10);
}

// Exposes the protected value display of the two variants.
template <class T>
class TShown : public T {
public:
    using T::UpdateValue;
};

TEST_F(ValueTest, UVBarSlidesItsTextureWindowAndTheRevealBarGrows) {
    AddImageSet("needles.is", "needles.tga", {"bar_O"}, 32, 8);
    TShown<TUVTrackBar> uv;
    uv.Initialize(&parent, &gc, "UV", true);
    uv.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(100, 8));
    // mOwned.back() is taken to be the set that AddImageSet has just added, so nothing else may be
    // added to mOwned between the two calls.
    uv.GetNeedle().SetImages(static_cast<TImageSet*>(mOwned.back()), "bar_");
    uv.SetMinPos(0);
    uv.SetMaxPos(100);
    uv.SetMinMax(0, 10);
    uv.SetValue(10);
    EXPECT_EQ(uv.GetNeedle().Icon().GetSize(), TVector2(100, 8));
    // At the top of the range the window is 0.4 wide and ends at the right edge of the texture.
    // The check has a tolerance because 0.6 has no exact float value.
    EXPECT_NEAR(uv.GetNeedle().Icon().GetUVRect().mLeft, 0.6f, 1e-6f);
    EXPECT_NEAR(uv.GetNeedle().Icon().GetUVRect().mRight, 1.0f, 1e-6f);
    TShown<TRevealTrackBar> reveal;
    reveal.Initialize(&parent, &gc, "Reveal", true);
    reveal.SetMinPos(10);
    reveal.SetMaxPos(110);
    reveal.SetMinMax(5, 5); // an empty range shows the needle up to the end
    EXPECT_EQ(reveal.GetNeedle().GetClipRegion()->mRect.XMax, 110.0f);
}

TEST_F(ValueTest, DraggingSetsTheValueAndReportsEveryFrame) {
    TTrackBar bar;
    bar.Initialize(&parent, &gc, "Bar", true);
    bar.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(120, 16));
    bar.SetControlTrans(TVector2(100, 50), true);
    bar.SetMinPos(10);
    bar.SetMaxPos(110);
    bar.SetMinMax(0, 4);
    TMouseState& mouse = gc.GetMouseState();
    mouse.SetFlags(TMouseState::BitClick);
    TGuiMouseClickMessage click(&bar, TVector2(150, 55));
    EXPECT_FALSE(bar.EventHandler(&click));
    EXPECT_EQ(mouse.mVirtualMouseControl, &bar);
    // Mouse positions include the bar's own place at x = 100, and the track begins 10 further on,
    // which leaves 37.5 of its 100 units. Adding a half before the cut to a whole number rounds to
    // the nearest value, here 2.
    mouse.SetPosition(TVector2(100 + 10 + 37.5f, 55)); // 37.5 % along: 1.5 + 0.5
    bar.VirtualMouseDown(0);
    EXPECT_EQ(bar.GetValue(), 2);
    mouse.SetPosition(TVector2(900, 55));
    bar.VirtualMouseDown(0);
    EXPECT_EQ(bar.GetValue(), 4);
    // The pointer has not moved and the value is still 4, yet the count reaches 3: one report for
    // each held frame and none for the click itself.
    bar.VirtualMouseDown(0);
    EXPECT_EQ(parent.Count(TGuiTrackBarMessage::Type), 3);
    bar.SetEditable(false);
    // On an editable bar this position, left of the track, would give the minimum; the value
    // staying at 4 shows that the drag is ignored.
    mouse.SetPosition(TVector2(0, 55));
    bar.VirtualMouseDown(0);
    EXPECT_EQ(bar.GetValue(), 4);
}

TEST_F(ValueTest, NumberFieldStepsByKeysAndByTheSpeedOfTheDrag) {
    TMouse device;
    gc.Initialize(nullptr, &device, nullptr);
    TNumberField field;
    field.Initialize(&parent, &gc, "Field", true);
    field.GetNumber().SetMaxCharacters(100);
    field.SetRange(0, 1000);
    field.SetValue(500);
    // Each pair is a vertical mouse move and the change of value it must cause: moving up raises
    // the value, and 20 units change it by far more than twice what 10 do. The running value goes
    // 500, 502, 497, 487, 587, well inside 0 to 1000, so the range limits never hide a wrong step.
    const std::pair<int, float> moves[] = {{-1, 2}, {3, -5}, {10, -10}, {-20, 100}, {30, 0}, {0, 0}};
    for (auto [dy, change] : moves) {
        const float before = field.GetValue();
        device.ScriptMove(0, dy, 0);
        device.Poll();
        field.VirtualMouseDown(0);
        EXPECT_EQ(field.GetValue() - before, change) << dy;
        EXPECT_TRUE(gc.GetMouseState().mHoldCursor);
    }
    field.SetRange(0, 255);
    field.SetValue(255);
    // Forgets the reports of the drags above, so that the count below covers the key press alone.
    // The key sends a report even though the value is already at its maximum and stays there.
    parent.mTypes.clear();
    TGuiKeyMessage up(&field, nullptr, TNumberField::KeyUp);
    EXPECT_FALSE(field.EventHandler(&up));
    EXPECT_EQ(field.GetValue(), 255.0f);
    EXPECT_EQ(parent.Count(TGuiNumberFieldMessage::Type), 1);
}

TEST_F(ValueTest, NumberFieldShowsWholeNumbersOrSignificantDigits) {
    TNumberField field;
    field.Initialize(&parent, &gc, "Field", true);
    field.GetNumber().SetMaxCharacters(100);
    field.SetRange(0, 100);
    field.SetUseInts(true);
    // Setting the text alone is not enough; the Return key makes the field read it. Whole-number
    // mode cuts what is shown to 12, where rounding would give 13, while the float value keeps its
    // fraction.
    field.GetNumber().SetString("12.75", false);
    TGuiKeyMessage enter(&field, nullptr, TNumberField::KeyReturn);
    field.EventHandler(&enter);
    TText shown;
    field.GetNumber().GetString(shown);
    EXPECT_STREQ(shown.GetData(), "12");
    EXPECT_EQ(field.GetValue(), 12.75f);
    EXPECT_EQ(field.GetIntValue(), 12);
    field.SetUseInts(false);
    field.SetValue(2.5f);
    field.GetNumber().GetString(shown);
    EXPECT_STREQ(shown.GetData(), "2.5");
}

TEST_F(ValueTest, LineGraphTextureAndBars) {
    EXPECT_EQ(TLineGraph::RoundUpToPowerOfTwo(100), 128);
    EXPECT_EQ(TLineGraph::RoundUpToPowerOfTwo(128), 128);
    EXPECT_EQ(TLineGraph::RoundUpToPowerOfTwo(1), 1);
    TLineGraph graph;
    graph.Initialize(&parent, &gc, "Graph", true);
    graph.SetSize(TVector2(100, 50));
    TGraphData series[1];
    series[0].mColour = TPackColour(0xFFFF0000u);
    graph.Setup(1, series, 100, 64, 0, 100, TPackColour(0xFF000000u));
    EXPECT_EQ(graph.GetTextureWidth(), 128);
    EXPECT_EQ(graph.GetTexture()->GetWidth(), 128);
    graph.SetGraphValue(0, 50);
    graph.Draw();
    // Rows count from the top. The value 50 out of 0 to 100 is half of the 64 rows, so it reaches
    // row 63 - 32 = 31, and row 30 above it still has the background colour.
    EXPECT_EQ(graph.GetTexture()->GetPixel(0, 31), 0xFFFF0000u); // h = 32
    EXPECT_EQ(graph.GetTexture()->GetPixel(0, 30), 0xFF000000u);
    // Drawing moved on by one column, which is why the next value is looked for at x = 1.
    EXPECT_EQ(graph.GetCurrentColumn(), 1);
    graph.SetGraphValue(0, -5); // at or below the bottom: one row up from it
    graph.ShowGraph(0, true);
    graph.Draw();
    EXPECT_EQ(graph.GetTexture()->GetPixel(1, 62), 0xFFFF0000u);
    EXPECT_EQ(graph.GetTexture()->GetPixel(0, 63 - 32), 0xFFFF0000u); // repainted as a dot
}

TEST_F(ValueTest, ColourPickerOpensWithItsColourAndTakesTheChoice) {
    // The dialog script is shared between tests. It is cleared here as well as at the end, because
    // a failing ASSERT returns early and skips the last line.
    Win32ClearColourDialogScript();
    TColourPicker picker;
    picker.Initialize(&parent, &gc, "Picker", true);
    picker.SetColour(TColour(1, 0.5f, 0));
    TGuiMouseClickMessage click(&picker.GetFrame().GetMiddle(), TVector2(0, 0));
    // The answer has to be queued before the click, since the dialog opens and closes inside
    // EventHandler.
    Win32PushColourDialogCancel();
    EXPECT_FALSE(picker.EventHandler(&click));
    ASSERT_EQ(Win32ColourDialogLog().size(), 1u);
    // Half of 255 is 127.5, which is cut to 127 and not rounded up.
    EXPECT_EQ(Win32ColourDialogLog()[0].initial, RGB(255, 127, 0));
    EXPECT_EQ(Win32ColourDialogLog()[0].flags, 0x83u);
    EXPECT_EQ(parent.Count(TGuiColourPickerMessage::Type), 0);
    Win32PushColourDialogAnswer(RGB(0, 255, 0));
    Win32SetColourDialogCustomColour(3, RGB(1, 2, 3));
    picker.EventHandler(&click);
    EXPECT_EQ(picker.GetColour(), TColour(0, 1, 0));
    EXPECT_EQ(picker.GetSwatch()->GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(parent.Count(TGuiColourPickerMessage::Type), 1);
    // Custom colours are shared by every picker.
    TColourPicker other;
    other.Initialize(&parent, &gc, "Other", true);
    TGuiMouseClickMessage otherClick(&other.GetFrame().GetMiddle(), TVector2(0, 0));
    // No colour is scripted for this third opening, whose log entry has index 2; only the custom
    // colours passed in matter.
    other.EventHandler(&otherClick);
    EXPECT_EQ(Win32ColourDialogLog()[2].customColours[3], RGB(1, 2, 3));
    Win32ClearColourDialogScript();
}

} // namespace
