// tngui icons, reveal icons, buttons, borders, scroll bars and scroll panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/tngui/Button.h"
#include "TarnGUI/tngui/MouseState.h"
#include "TarnGUI/tngui/Scroll.h"
#include "TarnGUI/tngui/Settings.h"

namespace {

using namespace tngui;
using old::TGuiMessage;

// Builds tngui picture controls over a small texture bank and image set, then checks the sizes,
// clip regions, texture coordinates, vertices and messages they produce. The fixture fills the
// global texture bank first, makes the image set over it, and hangs each control under a visible
// root. Drawing checks read vertices back from a sprite factory. Mouse checks press through Click,
// then call the drag methods on the control directly, and read the outcome from the shared mouse
// state and from the messages the root has recorded.
constexpr uint32_t kOpaqueID = 901, kHalfID = 902;

// A container that records the codes of the messages reaching it.
class TRecorder : public TContainer {
public:
    bool EventHandler(TGuiMessage* message) override {
        // The code is stored before the base class handles the message, so a message counts
        // whatever the base then does with it.
        codes.push_back(message->GetMessageID());
        // The cast below is valid only for this message code, so the check has to come first. The
        // action text is kept as a std::string, which outlives the message.
        if (message->GetMessageID() == TGuiMessage::Action)
            actions.push_back(static_cast<old::TActionMessage*>(message)->GetAction().GetData());
        return TContainer::EventHandler(message);
    }
    int Count(uint32_t code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<uint32_t> codes;
    std::vector<std::string> actions;
};

// Textures in the bank (an opaque one, and one whose left half is clear) and
// an image set over them; a visible root of 400 x 400.
class TnguiPictures : public testing::Test {
protected:
    void SetUp() override {
        AddTexture(kOpaqueID, false);
        AddTexture(kHalfID, true);
        // Registered under the hash of the icon's fallback name, so that an icon whose image can't
        // be found still has a texture to show.
        AddTexture(TResource::StrToID(TIcon::MissingTextureName), false);
        set = new TImageSet;
        set->AddImage("Frame", TRectangle(0, 1, 0, 1), kOpaqueID, 32, 32);
        set->AddImage("Half", TRectangle(0, 1, 0, 1), kHalfID, 4, 4);
        set->AddImage("BtnO", TRectangle(0, 1, 0, 1), kOpaqueID, 40, 20);
        set->AddImage("BtnI", TRectangle(0, 1, 0, 1), kOpaqueID, 40, 20);
        set->AddImage("BtnR", TRectangle(0, 1, 0, 1), kOpaqueID, 40, 20);
        // The odd width matters to the reveal test: half of 101 is 50.5, which forces a rounding.
        set->AddImage("Tall", TRectangle(0, 1, 0, 1), kOpaqueID, 101, 40);
        root.Show(true);
        root.SetSize(400, 400, false);
    }
    void TearDown() override {
        // googletest runs TearDown before the fixture's destructor, so the controls in owned still
        // exist while the set's reference and the bank's textures are given up here.
        set->ReleaseRef(nullptr);
        TTexBank::RemoveAll();
    }
    static void AddTexture(uint32_t id, bool leftHalfClear) {
        TTexture* texture = TTextureUtils::CreateBlank(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, leftHalfClear && x < 2 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        TTexBank::AddTex(id, texture);
        // Drops the reference held since CreateBlank; from here on the texture is reached through
        // the bank by its ID.
        texture->ReleaseRef(nullptr);
    }
    TIcon* MakeIcon(const char* image) {
        auto* icon = new TIcon;
        // The order counts: the icon gets its parent, then the image set, and only then the name
        // that Create looks up in that set.
        icon->Initialise(image, &root);
        icon->SetImageSet(set);
        icon->Create(TText(image));
        owned.push_back(icon);
        return icon;
    }
    // A click message of a frame in which button 0 went down.
    void Click(TControl* target) {
        TMouse mouse;
        // The press is scripted, polled, and then handed to StartFrame, so the click message is
        // built over a state that already sees button 0 go down.
        mouse.ScriptButton(0, true);
        mouse.Poll();
        state.StartFrame(&mouse);
        old::TGuiMouseClickMessage click(target, &state);
        target->EventHandler(&click);
    }

    TImageSet* set = nullptr;
    TRecorder root;
    old::TMouseState state;
    std::vector<TControl*> owned;

    // Members are destroyed after this body has run, so the root is still alive while its children
    // terminate and detach.
    ~TnguiPictures() override {
        for (TControl* c : owned) {
            c->Terminate();
            delete c;
        }
    }
};

TEST_F(TnguiPictures, AnIconHalfOutsideItsParentDrawsTheVisibleHalf) {
    TIcon* icon = MakeIcon("BtnO");
    // The icon is 40 wide, so at -20 its world span is -20 to 20. Clipping to the root leaves 0 to
    // 20, and the cut 20 of 40 pixels move the left texture coordinate to 0.5.
    icon->SetPosition(-20, 0);
    EXPECT_EQ(icon->WorldClipRegion().Rect().XMin, 0.0f);
    EXPECT_EQ(icon->WorldClipRegion().Rect().XMax, 20.0f);
    EXPECT_EQ(icon->ClippedUVRect().XMin, 0.5f);
    EXPECT_EQ(icon->ClippedUVRect().XMax, 1.0f);
}

TEST_F(TnguiPictures, AnIconQueuesOneQuadInItsBlendedColour) {
    TIcon* icon = MakeIcon("BtnO");
    icon->SetPosition(-20, 10);
    // Set once the icon is attached, because its own colour is expected to follow the root's. Grey
    // 0x80 applied twice gives 128 * 128 / 255, about 64, which is the 0x40 checked below.
    root.SetBlendColour(TPackColour(0xFF808080u));
    TSpriteFactory factory(16);
    T2DWorld world;
    world.SetSpriteW(0.5f);
    root.RenderControl(nullptr, &world, &factory);
    ASSERT_EQ(factory.GetCount(), 1);
    // The write position stands just past the last vertex, so four back is the first vertex of the
    // only quad.
    const TSpriteVertex* quad = factory.GetVertexWritePosition() - 4;
    // The whole quad, unclipped; the texture coordinates start half way.
    EXPECT_EQ(quad[0].x, -20.5f);
    // The quad's edges lie half a pixel before the control's: 10 to 30 down becomes 9.5 to 29.5.
    EXPECT_EQ(quad[0].y, 9.5f);
    EXPECT_EQ(quad[3].x, 19.5f);
    EXPECT_EQ(quad[3].y, 29.5f);
    EXPECT_EQ(quad[0].rhw, 0.5f);
    EXPECT_EQ(quad[0].u, 0.5f);
    EXPECT_EQ(quad[3].u, 1.0f);
    // The root's colour on the icon's own (the same colour) over white.
    EXPECT_EQ(quad[0].diffuse, 0xFF404040u);
    // The blend colour in use during drawing is static, so rendering must put it back to white or
    // the next tree drawn would be tinted.
    EXPECT_EQ(TControl::ms_CurrentBlendColour.GetWord(), 0xFFFFFFFFu);
    // The factory keeps its earlier quad, so a count still at 1 shows that the hidden icon added
    // nothing.
    icon->Show(false);
    root.RenderControl(nullptr, &world, &factory);
    EXPECT_EQ(factory.GetCount(), 1);
}

TEST_F(TnguiPictures, HitsFollowTheImagesAlpha) {
    TIcon* half = MakeIcon("Half");
    // Stretches 4 texels over 40 pixels, 10 pixels each. x = 5 falls in column 0, which is clear,
    // and x = 35 in column 3, which is opaque; x = 40 would be column 4 and has to be held to 3.
    half->SetSize(40, 40, false);
    EXPECT_EQ(half->PointOver(TVector2(5, 20)), nullptr); // clear pixel
    EXPECT_EQ(half->PointOver(TVector2(35, 20)), half);
    EXPECT_EQ(half->PointOver(TVector2(40, 40)), half); // the far corner reads the last pixel
    TIcon* opaque = MakeIcon("Frame");
    opaque->SetPosition(100, 100);
    EXPECT_EQ(opaque->PointOver(TVector2(101, 101)), opaque);
}

TEST_F(TnguiPictures, AnIconWithoutImageShowsTheMissingTexture) {
    auto* icon = new TIcon;
    owned.push_back(icon);
    icon->Initialise("x", &root);
    // The icon has no image set, so the name can't be resolved and the fallback texture is used at
    // a size of 10 by 10.
    icon->ApplySettings(TSettings("ImageName", "Nothing"));
    EXPECT_TRUE(icon->HasTexture());
    EXPECT_EQ(icon->Size(), TVector2(10, 10));
}

TEST_F(TnguiPictures, RevealIconsRoundAndShowTheirPart) {
    auto* reveal = new TRevealIcon;
    owned.push_back(reveal);
    reveal->Initialise("r", &root);
    reveal->SetImageSet(set);
    reveal->Create(TText("Tall"));
    // 0.5 of 101 is 50.5, which becomes 50 whole pixels. The stored proportion is then recomputed
    // from those pixels, so it reads back as 50 / 101 and not as 0.5.
    reveal->SetProportion(0.5f);
    EXPECT_EQ(reveal->Proportion(), 50.0f / 101.0f);
    EXPECT_EQ(reveal->Size().x, 50.0f);
    reveal->SetProportion(0.50001f * 50.0f / 50.5f); // within 0.0001 after rounding
    EXPECT_EQ(reveal->Proportion(), 50.0f / 101.0f);

    auto* gauge = new TRevealIcon;
    owned.push_back(gauge);
    gauge->Initialise("g", &root);
    gauge->SetImageSet(set);
    TSettings s;
    // Axis 1 reveals by height: a quarter of 40 is 10. With the pivot at the bottom, the part kept
    // is the lowest quarter, from 0.75 to 1.
    s.AddSettingsFromString("ImageName=Tall\nRevealAxis=1\nProportion=0.25\nPivotPoint=0,1\n");
    gauge->ApplySettings(s);
    EXPECT_EQ(gauge->Size(), TVector2(101, 10));
    EXPECT_EQ(gauge->UVRect().mTop, 0.75f);
    EXPECT_EQ(gauge->UVRect().mBottom, 1.0f);
}

TEST_F(TnguiPictures, ABorderKeepsItsCornersAndStretchesItsMiddle) {
    auto* border = new TBorder;
    owned.push_back(border);
    border->Initialise("b", &root);
    border->SetImageSet(set);
    // The rectangle is in pixels of the 32 by 32 image, so each border strip is 8 wide. At 100 by
    // 40 the middle gets 100 - 16 = 84 by 40 - 16 = 24, while its texture coordinates stay at 8 /
    // 32 and 24 / 32.
    border->SetMiddleRect(TRectangle(8, 24, 8, 24));
    border->Create(TText("Frame"));
    border->SetSize(100, 40, false);
    EXPECT_EQ(border->Piece(0)->Size(), TVector2(8, 8));
    EXPECT_EQ(border->Piece(8)->Size(), TVector2(8, 8));
    EXPECT_EQ(border->Piece(8)->Position2D(), TVector2(92, 32));
    EXPECT_EQ(border->Piece(3)->Size(), TVector2(84, 8)); // the top edge
    EXPECT_EQ(border->Piece(3)->Position2D(), TVector2(8, 0));
    EXPECT_EQ(border->MiddleIcon()->Size(), TVector2(84, 24));
    EXPECT_EQ(border->MiddleIcon()->Position2D(), TVector2(8, 8));
    EXPECT_EQ(border->Piece(0)->UVRect().mRight, 0.25f);
    EXPECT_EQ(border->MiddleIcon()->UVRect().mLeft, 0.25f);
    EXPECT_EQ(border->MiddleIcon()->UVRect().mBottom, 0.75f);
}

TEST_F(TnguiPictures, AScrollBarPlacesItsButtonsAndBox) {
    auto* bar = new TScrollBar;
    owned.push_back(bar);
    bar->Initialise("bar", &root);
    bar->ApplySettings(TSettings("Size", "16,200"));
    EXPECT_EQ(bar->Button(0)->Size(), TVector2(16, 16));
    EXPECT_EQ(bar->Button(1)->WorldClipRegion().Rect().YMin, 184.0f);
    // The arguments are the start and end of the box along the track. The two square buttons leave
    // 200 - 32 = 168, so the box starts at 16 + 0.25 * 168 = 58 and is 0.25 * 168 = 42 long.
    bar->SetBoxProportion(0.25f, 0.5f);
    EXPECT_EQ(bar->Box()->Size(), TVector2(16, 42));
    EXPECT_EQ(bar->Box()->Position2D(), TVector2(0, 58));
}

TEST_F(TnguiPictures, AButtonClicksOnlyWhenReleasedOverIt) {
    auto* button = new TButton;
    owned.push_back(button);
    button->Initialise("b", &root);
    TSettings s;
    s.AddSettingsFromString("Action=go\n");
    button->ApplySettings(s);
    button->SetImageSet(set);
    // The name is the common stem of BtnO, BtnI and BtnR in the fixture's set.
    button->SetImages(TText("Btn"));
    EXPECT_EQ(button->Size(), TVector2(40, 20)); // sized to its normal image

    Click(button);
    EXPECT_EQ(state.mDragControl, button);
    EXPECT_TRUE(button->IsPressed());
    // Leaving the 40 by 20 area only lifts the button; the drag goes on, so coming back can press
    // it again.
    button->OnMouseDrag(0, TVector2(100, 100)); // off
    EXPECT_FALSE(button->IsPressed());
    button->OnMouseEndDrag(0);
    EXPECT_EQ(root.Count(TGuiMessage::ButtonClick), 0);

    Click(button);
    button->OnMouseDrag(0, TVector2(100, 100));
    button->OnMouseDrag(0, TVector2(10, 10)); // back on
    EXPECT_TRUE(button->IsPressed());
    button->OnMouseEndDrag(0);
    EXPECT_EQ(root.Count(TGuiMessage::ButtonClick), 1);
    EXPECT_EQ(root.actions, std::vector<std::string>{"go"});

    button->SetEnabled(false);
    // Cleared by hand, because the drags above were ended on the button itself and a pointer left
    // from them would look like a new capture.
    state.mDragControl = nullptr;
    Click(button);
    EXPECT_EQ(state.mDragControl, nullptr);
    old::TGuiMouseEnterMessage enter(button);
    button->EventHandler(&enter);
    EXPECT_EQ(button->VisibleState(), TButton::Disabled);
}

TEST_F(TnguiPictures, AScrollPaneDragStopsAtItsExtent) {
    auto* pane = new TScrollPane;
    owned.push_back(pane);
    pane->Initialise("p", &root);
    pane->SetSize(100, 100, false);
    pane->SetPosition(0, 250);
    // Content 300 high in a pane 100 high can scroll by at most 200.
    pane->SetExtent(TVector2(100, 300));
    Click(pane);
    EXPECT_EQ(state.mDragControl, pane);
    // The pane moves with the content it shows, so the pointer stays over it.
    float y = 349;
    pane->OnMouseDrag(0, TVector2(50, y));
    // The first drag call only sets the starting point. The 250 single steps then run 50 past the
    // limit, and those are dropped, not saved up: moving back by 10 gives 190 at once.
    for (int i = 0; i < 250; ++i) pane->OnMouseDrag(0, TVector2(50, --y));
    EXPECT_EQ(pane->Scroll().y, 200.0f);
    pane->OnMouseDrag(0, TVector2(50, y + 10));
    EXPECT_EQ(pane->Scroll().y, 190.0f);
    pane->OnMouseEndDrag(0);

    // The extent never falls below the pane's size, taken per axis: 100 grows to 150 while 300
    // stays. Shrinking the pane afterwards doesn't take the growth back.
    pane->SetSize(150, 150, false);
    EXPECT_EQ(pane->Extent(), TVector2(150, 300));
    pane->SetSize(50, 50, false);
    EXPECT_EQ(pane->Extent(), TVector2(150, 300));
}

} // namespace
