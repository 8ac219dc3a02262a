// Copies of controls that hold parts by value or own controls: a copy draws
// as its source does, has parts of its own, and either of the two can go
// first without the other losing anything (the sanitiser sees any double
// free or use after free).
#include "TarnGUI/Tests/ControlTestSupport.h"

#include <algorithm>
#include <memory>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Console.h"
#include "TarnGUI/Controls/DialogManager.h"
#include "TarnGUI/Controls/FileSelector.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Menu.h"
#include "TarnGUI/Controls/TrackBar.h"
#include "TarnGUI/Framework/SpriteFactory.h"

namespace {

using namespace controltest;

// Checks copied controls by drawing them: a control is rendered into the fixture's graphics
// context, and the sprites it adds are read back as plain values that can be compared after the
// control is gone. The fixture opens the context and builds the font, each test sets up a source
// and copies it, and pointer, parent and reference count checks then show which parts belong to
// whom. A quad keeps the positions of a sprite's first and last vertices and its first vertex's
// colour, so textures are not part of the comparison.
struct TQuad {
    float x0, y0, x1, y1;
    uint32_t colour;
    // Floats are compared exactly, with no tolerance: a faithful copy has to land on the very same
    // coordinates.
    bool operator==(const TQuad&) const = default;
};

class CopyTest : public ControlTest {
protected:
    // The base fixture goes first because the context opened here belongs to it.
    void SetUp() override {
        ControlTest::SetUp();
        font = new TFont;
        font->SetMetrics(20, 20, 0);
        // Only the lower-case letters a to z are set, all with the same size and rectangle. Test
        // text that must be drawn from this font should keep to them.
        for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 8, TRectangle(0, 1, 0, 1));
        gc.Open();
    }
    // Runs after the test body's locals are destroyed, so no control declared there still needs
    // the font when this reference is dropped.
    void TearDown() override {
        gc.Close();
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    // The sprite quads the control (and its children) issues when drawn.
    std::vector<TQuad> Drawn(TControl& control) {
        TSpriteFactory* factory = gc.GetSpriteFactory();
        // The factory's count runs on from earlier draws, so the difference around Render gives
        // this control's sprites alone. A count of 5 before and 8 after means three quads.
        const int before = factory->GetCount();
        control.Render(nullptr);
        const int count = factory->GetCount() - before;
        std::vector<TQuad> quads;
        // The write position is just past the last vertex and each sprite takes four, so three new
        // sprites start 12 vertices back. This holds only while the sprites of this Render still
        // lie in one run before the write position.
        const TSpriteVertex* v = factory->GetVertexWritePosition() - 4 * count;
        for (int i = 0; i < count; ++i, v += 4) quads.push_back({v[0].x, v[0].y, v[3].x, v[3].y, v[0].diffuse});
        return quads;
    }
    // Copies the control, checks that the copy draws as the source does, and
    // destroys the two in the order asked; the survivor draws as before.
    template <class T>
    void CopyAndDestroy(std::unique_ptr<T> source, bool sourceFirst, bool expectQuads = true) {
        // Taken before the copy exists, so it also shows whether copying disturbed the source. The
        // source is passed by value to give this function ownership; without it, reset could not
        // destroy the control.
        const std::vector<TQuad> original = Drawn(*source);
        // Two empty lists compare equal, so without this check a control that draws nothing would
        // pass every comparison below.
        if (expectQuads) {
            EXPECT_FALSE(original.empty());
        }
        auto copy = std::make_unique<T>(*source);
        EXPECT_EQ(Drawn(*copy), original);
        if (sourceFirst) {
            source.reset();
            EXPECT_EQ(Drawn(*copy), original);
        } else {
            copy.reset();
            EXPECT_EQ(Drawn(*source), original);
        }
    }
    // Every child of the copy that was a part of the source's is the copy's own.
    static void ExpectOwnParts(TControl& source, TControl& copy) {
        // Looks at direct children only, and passes when there are none. Parts nested deeper, such
        // as the icon of a track bar's needle, need a check of their own in the test.
        for (TControl* child : *copy.GetChildren()) {
            if (std::find(source.GetChildren()->begin(), source.GetChildren()->end(), child) !=
                source.GetChildren()->end())
                ADD_FAILURE() << "a child is shared: " << child->GetControlName().GetData();
            // A child can be a separate object and still point back at the source as its parent,
            // which would dangle once the source is destroyed.
            EXPECT_EQ(child->GetParent(), &copy);
        }
    }
    // The image set "buttons.is" with the looks of the stem "ok", held by
    // the button given.
    void GiveImages(TSimpleButton& button) {
        // Tests that loop over both destruction orders come here twice within one fixture, and the
        // flag keeps the set from being added a second time.
        if (!mButtonsAdded) AddImageSet("buttons.is", "buttons.tga", {"okO", "okI"}, 40, 20);
        mButtonsAdded = true;
        auto* set = static_cast<TImageSet*>(GetResourceManager().GetResource("buttons.is", 0));
        // A fatal assertion returns from this helper only; the calling test carries on with a
        // button that has no images.
        ASSERT_NE(set, nullptr);
        button.SetImages(set, "ok");
        set->ReleaseRef(); // the fetch's reference; the button holds its own
    }
    std::unique_ptr<TSimpleButton> MakeButton() {
        auto button = std::make_unique<TSimpleButton>();
        button->Initialize(&gc, &gc, "Ok", false);
        GiveImages(*button);
        button->SetControlTrans(TVector2(100, 100), true);
        button->ShowControl(true);
        return button;
    }

    TFont* font = nullptr;
    bool mButtonsAdded = false;
};

TEST_F(CopyTest, AnIconCopyHoldsItsOwnStage) {
    TTexture* texture = AddTexture("pane.tga", 8, 8);
    auto icon = std::make_unique<TIcon>();
    icon->Initialize(&gc, &gc, "Icon", false);
    icon->Create(texture, TVector2(10, 20), TVector2(18, 28), TVector2(0, 0), TVector2(1, 1));
    icon->ShowControl(true);
    // Read after Create, so the source icon's own hold is already counted. If refs is 2, the copy
    // makes it 3, the assigned icon 4, and it is back at 3 once that icon and the spare are gone.
    const uint32_t refs = texture->GetRefCount();
    auto copy = std::make_unique<TIcon>(*icon);
    EXPECT_EQ(texture->GetRefCount(), refs + 1);
    EXPECT_EQ(copy->GetTexture(), texture);
    EXPECT_NE(&copy->GetTextureStage(), &icon->GetTextureStage());
    {
        TIcon assigned;
        assigned = *copy;
        EXPECT_EQ(texture->GetRefCount(), refs + 2);
    }
    auto spare = std::make_unique<TIcon>(*icon);
    spare.reset();
    EXPECT_EQ(texture->GetRefCount(), refs + 1);
    // Drawing holds references of its own from here on.
    const std::vector<TQuad> original = Drawn(*icon);
    // Pins the comparison to one real quad, so the equality after the source is destroyed cannot
    // hold between empty lists.
    EXPECT_EQ(original.size(), 1u);
    icon.reset();
    EXPECT_EQ(Drawn(*copy), original);
}

TEST_F(CopyTest, AButtonCopyHasItsOwnIconAndImageSetReference) {
    for (bool sourceFirst : {true, false}) {
        auto button = MakeButton();
        TImageSet* set = button->GetImageSet();
        const uint32_t refs = set->GetRefCount();
        {
            // Scoped so that the copy dies before the count is read again: it must give back
            // exactly the one reference it took.
            TSimpleButton copy(*button);
            EXPECT_EQ(set->GetRefCount(), refs + 1);
            ExpectOwnParts(*button, copy);
            EXPECT_EQ(copy.Icon().GetParent(), &copy);
        }
        EXPECT_EQ(set->GetRefCount(), refs);
        CopyAndDestroy(std::move(button), sourceFirst);
    }
    // A captioned button copies its caption too.
    TButton titled;
    titled.Initialize(&gc, &gc, "Titled", false);
    titled.GetTitleControl()->SetFont(font);
    titled.SetTitle("go");
    TButton copy(titled);
    EXPECT_STREQ(copy.GetTitleControl()->GetString().GetData(), "go");
    // Equal strings alone would not show a shared text object, so the objects behind the two
    // captions are compared as well.
    EXPECT_NE(copy.GetTitleControl()->GetTextObject(), titled.GetTitleControl()->GetTextObject());
    ExpectOwnParts(titled, copy);
}

TEST_F(CopyTest, ATrackBarCopyHasItsOwnNeedleAndBackground) {
    for (bool sourceFirst : {true, false}) {
        auto bar = std::make_unique<TTrackBar>();
        bar->Initialize(&gc, &gc, "Bar", false);
        bar->GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(300, 40));
        GiveImages(bar->GetNeedle());
        bar->SetValue(50);
        bar->ShowControl(true);
        bar->UpdateControlTrans(true);
        // This copy outlives its source in both passes, since the bar is moved into CopyAndDestroy
        // and is gone when that call ends. Its own destruction at the end of the loop body then
        // runs without the source.
        TTrackBar copy(*bar);
        ExpectOwnParts(*bar, copy);
        EXPECT_EQ(copy.GetValue(), 50);
        EXPECT_EQ(copy.GetNeedle().Icon().GetParent(), &copy.GetNeedle());
        CopyAndDestroy(std::move(bar), sourceFirst);
    }
}

TEST_F(CopyTest, AFileSelectorCopyHasItsOwnFieldAndButton) {
    for (bool sourceFirst : {true, false}) {
        auto selector = std::make_unique<TFileSelector>();
        selector->Initialize(&gc, &gc, "Files", false);
        selector->GetField().SetFont(font);
        selector->GetField().SetMaxCharacters(100);
        selector->SetFullPath(true);
        selector->SetFullFileName("maps/one.lay");
        selector->ShowControl(true);
        TFileSelector copy(*selector);
        ExpectOwnParts(*selector, copy);
        // The name is read twice, from the copied field and from the selector itself, because a
        // copy could carry one over and lose the other.
        TText shown;
        copy.GetField().GetString(shown);
        EXPECT_STREQ(shown.GetData(), "maps/one.lay");
        EXPECT_STREQ(copy.GetFullFileName().GetData(), "maps/one.lay");
        // Passing false drops the demand for visible quads; the draws must still match, and both
        // destruction orders are still run.
        CopyAndDestroy(std::move(selector), sourceFirst, false);
    }
}

TEST_F(CopyTest, AMenuCopyHasItsOwnHeaderListAndRows) {
    for (bool sourceFirst : {true, false}) {
        auto menu = std::make_unique<TMenu>();
        menu->Initialize(&gc, &gc, "Menu", false);
        menu->GetList().SetFont(font);
        menu->GetList().SetNumColumns(1);
        menu->GetHeader().SetFont(font);
        // The flag is false only for "save", the one text starting with 's', so the rows are not
        // all alike.
        for (const char* text : {"open", "save", "quit"}) menu->AddItem(text, TMenuItem(0, text[0] != 's'));
        menu->UpdateDisplay();
        auto copy = std::make_unique<TMenu>(*menu);
        ExpectOwnParts(*menu, *copy);
        // Fatal, because the loop below dereferences rows 0 to 2.
        ASSERT_EQ(copy->GetList().GetNumRows(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(copy->GetList().GetRow(i), menu->GetList().GetRow(i));
            EXPECT_EQ(copy->GetList().GetRow(i)->GetParent(), &copy->GetList().GetRowsContainer());
            EXPECT_STREQ(static_cast<TListEntry*>(copy->GetList().GetRow(i))->GetString(0).GetData(),
                         static_cast<TListEntry*>(menu->GetList().GetRow(i))->GetString(0).GetData());
        }
        EXPECT_EQ(copy->GetNumItems(), 3);
        if (sourceFirst) menu.reset();
        // Clearing after the source may already be gone shows that the copy's rows do not depend
        // on it.
        copy->Clear();
        EXPECT_EQ(copy->GetList().GetNumRows(), 0);
    }
}

TEST_F(CopyTest, AConsoleCopyHasItsOwnListFieldAndRows) {
    for (bool sourceFirst : {true, false}) {
        auto console = std::make_unique<TConsole>();
        console->Initialize(&gc, &gc, "Console", false);
        console->GetMessageList().SetFont(font);
        console->GetInputField().SetFont(font);
        console->GetInputField().SetMaxCharacters(100);
        console->Msg("one\ntwo");
        auto copy = std::make_unique<TConsole>(*console);
        EXPECT_EQ(copy->GetMessageList().GetNumRows(), 2);
        EXPECT_NE(copy->GetMessageList().GetRow(0), console->GetMessageList().GetRow(0));
        // The list and the field hang under the sub-controls container rather than the console
        // itself, so parents are checked there instead of with ExpectOwnParts.
        EXPECT_EQ(copy->GetMessageList().GetParent(), copy->GetSubControls());
        EXPECT_EQ(copy->GetInputField().GetParent(), copy->GetSubControls());
        TControl::TChildren& sub = *copy->GetSubControls()->GetChildren();
        EXPECT_NE(std::find(sub.begin(), sub.end(), &copy->GetMessageList()), sub.end());
        EXPECT_EQ(std::find(sub.begin(), sub.end(), &console->GetMessageList()), sub.end());
        if (sourceFirst) console.reset();
        // One more line on top of the two copied rows gives three, in one pass with the source
        // already destroyed.
        copy->Msg("three");
        EXPECT_EQ(copy->GetMessageList().GetNumRows(), 3);
    }
}

TEST_F(CopyTest, ADialogManagerCopyHasButtonsOfItsOwn) {
    // Declared outside the loop so that they outlive both managers in each pass; the managers are
    // only handed their addresses.
    TControl a, b;
    for (bool sourceFirst : {true, false}) {
        auto manager = std::make_unique<TDialogManager>();
        manager->Initialize(&gc, &gc, "Manager", false);
        TText name("x");
        manager->AddNewControl(&a, name, -1, false);
        manager->AddNewControl(&b, name, -1, false);
        auto copy = std::make_unique<TDialogManager>(*manager);
        ASSERT_EQ(copy->GetNumEntries(), 2);
        TDialogManager::TEntry* mine = nullptr;
        TDialogManager::TEntry* theirs = nullptr;
        copy->FindControlNth(1, &mine);
        manager->FindControlNth(1, &theirs);
        // The first half of an entry must be the copy's own control, while the second is the
        // caller's control, which both managers point to.
        EXPECT_NE(mine->first, theirs->first);
        EXPECT_EQ(mine->second, &b);
        EXPECT_EQ(mine->first->GetParent(), copy->GetSubControls());
        EXPECT_EQ(mine->first->GetControlTrans2D(), theirs->first->GetControlTrans2D());
        if (sourceFirst) manager.reset();
        copy->RemoveControl(&a, true);
        EXPECT_EQ(copy->GetNumEntries(), 1);
    }
}

} // namespace
