/*
 * Lays out and draws a scroll bar from four child controls, and scrolls a pane by moving its pivot
 * point. The bar takes no input itself: its owner passes a range to SetBoxProportion(), which
 * places the box between the two end buttons. The pane asks for a drag by writing itself into the
 * mouse state on a click; OnMouseDrag() then turns pointer movement into a scroll offset until
 * OnMouseEndDrag().
 */
#include "TarnGUI/tngui/Scroll.h"

#include <algorithm>

#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/MouseState.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

namespace {
TControlCreator<TScrollBar> sBarCreator("ScrollBar");
TControlCreator<TScrollPane> sPaneCreator("ScrollPane");
} // namespace

// Scroll bar ------------------------------------------------------------------

TScrollBar::~TScrollBar() = default;

void TScrollBar::Initialise(const char* name, TControl* parent) {
    TControl::Initialise(name, parent);
    mBackground = static_cast<TIcon*>(CreateControl("Icon", "Background", this));
    mButtons[0] = static_cast<TIcon*>(CreateControl("Icon", "ScrollButton[0]", this));
    mButtons[1] = static_cast<TIcon*>(CreateControl("Icon", "ScrollButton[1]", this));
    mBox = static_cast<TBorder*>(CreateControl("Border", "ScrollBar", this));
    // Measures the second button from the bar's far corner, which is why RepositionButtons() gives
    // it a negative position.
    if (mButtons[1]) mButtons[1]->SetOriginInParent(1.0f, 1.0f);
    RepositionButtons();
    RepositionBox();
}

void TScrollBar::Terminate() {
    for (TControl* child : {static_cast<TControl*>(mBackground), static_cast<TControl*>(mButtons[0]),
                            static_cast<TControl*>(mButtons[1]), static_cast<TControl*>(mBox)})
        DestroyControl(child);
    // Cleared so that a later message or render call skips the destroyed children.
    mBackground = mButtons[0] = mButtons[1] = nullptr;
    mBox = nullptr;
    TControl::Terminate();
}

float TScrollBar::Thickness() const { return mHorizontal ? Size().y : Size().x; }

void TScrollBar::RepositionButtons() {
    float b = Thickness();
    if (mButtons[0]) mButtons[0]->SetSize(b, b, false);
    if (mButtons[1]) {
        mButtons[1]->SetSize(b, b, false);
        // One thickness back from the far corner: on a bar 16 wide and 200 high the button lands
        // at (0, 184).
        mButtons[1]->SetPosition(-b, -b);
    }
}

void TScrollBar::RepositionBox() {
    if (!mBox) return;
    float b = Thickness();
    float length = mHorizontal ? Size().x : Size().y;
    // The track is what the two square buttons leave over. With length 200 and thickness 16 it is
    // 168, so a range of 0.25 to 0.75 gives a box 84 long starting at 16 + 42 = 58.
    float track = length - 2.0f * b;
    float along = (mBoxEnd - mBoxStart) * track, at = b + mBoxStart * track;
    if (mHorizontal) {
        mBox->SetPosition(at, 0.0f);
        mBox->SetSize(along, b, false);
    } else {
        mBox->SetPosition(0.0f, at);
        mBox->SetSize(b, along, false);
    }
}

// The fractions are not clamped; callers should keep 0 <= start <= end <= 1 so the box stays on
// the track.
void TScrollBar::SetBoxProportion(float start, float end) {
    mBoxStart = start;
    mBoxEnd = end;
    RepositionBox();
}

void TScrollBar::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    // Read before the layout calls at the end, since both thickness and box placement depend on
    // it.
    settings.Value("Horizontal", mHorizontal);
    TText set, name, name2;
    if (mBackground && settings.Value("BackgroundImageSet", set)) {
        mBackground->SetImageSet(set);
        if (settings.Value("BackgroundImageName", name)) mBackground->Create(name);
    }
    TRectangle inner;
    // The box is set up only when name, set and inner rectangle are all present.
    if (mBox && settings.Value("BorderImageName", name) && settings.Value("BorderImageSet", set) &&
        settings.Value("BorderInnerRect", inner)) {
        mBox->SetMiddleRect(inner);
        mBox->SetImageSet(set);
        mBox->Create(name);
        // A passing size; RepositionBox() below sets the final one.
        mBox->SetSize(Size(), false);
    }
    if (settings.Value("ScrollButtonImageSet", set)) {
        for (TIcon* button : mButtons)
            if (button) button->SetImageSet(set);
        if (mButtons[0] && settings.Value("ScrollButton1ImageNameStem", name)) mButtons[0]->Create(name);
        if (mButtons[1] && settings.Value("ScrollButton2ImageNameStem", name2)) mButtons[1]->Create(name2);
    }
    RepositionButtons();
    RepositionBox();
}

void TScrollBar::RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) {
    TControl::RenderControl(lighting, world, factory);
    // Children are rendered in list order, background first and box last.
    for (TControl* child : {static_cast<TControl*>(mBackground), static_cast<TControl*>(mButtons[0]),
                            static_cast<TControl*>(mButtons[1]), static_cast<TControl*>(mBox)})
        if (child) child->RenderControl(lighting, world, factory);
}

bool TScrollBar::EventHandler(TGuiMessage* message) {
    // The children exist only between Initialise() and Terminate(), and a flag may change outside
    // that time.
    if (message->GetMessageID() == TGuiMessage::FlagChanged && mBackground) {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        if (flag->ChangingThisFlagP(CF_Visible))
            for (TControl* child : {static_cast<TControl*>(mBackground), static_cast<TControl*>(mButtons[0]),
                                    static_cast<TControl*>(mButtons[1]), static_cast<TControl*>(mBox)})
                if (child) child->SetFlag(CF_Visible, flag->SettingP());
    }
    return TControl::EventHandler(message);
}

// Scroll pane -----------------------------------------------------------------

TScrollPane::~TScrollPane() = default;

void TScrollPane::ApplySettings(const TSettings& settings) {
    TContainer::ApplySettings(settings);
    settings.Value("Extent", mExtent);
    settings.Value("DragResistance", mDragResistance);
}

void TScrollPane::SetScrollPivot() {
    TVector2 size = Size();
    // The pivot is a fraction of the pane's size: a scroll of 50 in a pane 200 wide gives 0.25. An
    // axis of size 0 uses 0 to avoid dividing by zero.
    SetPivotPoint(size.x != 0.0f ? mScroll.x / size.x : 0.0f, size.y != 0.0f ? mScroll.y / size.y : 0.0f);
}

void TScrollPane::ScrollTo(const TVector2& scroll) {
    mScroll = scroll;
    SetScrollPivot();
}

bool TScrollPane::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiMessage::SizeChanged:
        // The extent grows with the pane but does not shrink with it, so after a resize the
        // largest scroll, extent minus size, is not negative.
        if (message->GetFrom() == this) mExtent.Set(std::max(mExtent.x, Size().x), std::max(mExtent.y, Size().y));
        break;
    case TGuiMessage::MouseClick: {
        old::TMouseState* state = static_cast<old::TGuiMouseClickMessage*>(message)->MouseState();
        // An unshifted BitClick belongs to button 0, matching mDragButton below.
        if (state && state->CheckButtonState(old::TMouseState::BitClick)) {
            state->mDragControl = this;
            state->mDragButton = 0;
            return false;
        }
        break;
    }
    default: break;
    }
    return TContainer::EventHandler(message);
}

void TScrollPane::OnMouseDrag(int, const TVector2& point) {
    // Points off the pane are ignored, but the drag stays active and resumes when the pointer
    // returns.
    if (!PointOver(point)) return;
    if (!mDragging) {
        mDragging = true;
        // The first call only records where the drag began; scrolling starts with the next one.
        mDragStartPosition = point;
        mDragStartScroll = mScroll;
        return;
    }
    TVector2 size = Size();
    // The content follows the pointer: moving from 100 to 80 with a starting scroll of 30 gives
    // 50.
    TVector2 scroll(mDragStartScroll.x + (mDragStartPosition.x - point.x),
                    mDragStartScroll.y + (mDragStartPosition.y - point.y));
    for (int i = 0; i < 2; ++i) {
        bool clamped = true;
        if (size[i] + scroll[i] > mExtent[i])
            scroll[i] = mExtent[i] - size[i];
        else if (scroll[i] < 0.0f)
            scroll[i] = 0.0f;
        else
            clamped = false;
        if (clamped) {
            mDragStartPosition[i] = point[i];
            mDragStartScroll[i] = mScroll[i];
        }
    }
    mScroll = scroll;
    SetScrollPivot();
}

// Makes the next drag record a fresh starting point.
void TScrollPane::OnMouseEndDrag(int) { mDragging = false; }

} // namespace tngui
