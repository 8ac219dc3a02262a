/*
 * Draws a push button through one child icon and a stretchable frame through nine. The button
 * keeps a lasting state and a shown state; hovering changes only the shown one, and UpdateIcon
 * turns it into an image. A press makes the button the mouse's drag control, after which the drag
 * calls switch it between pressed and normal, and the release sends its messages. The frame needs
 * its image set and inner rectangle before Create, which cuts the image into texture parts; LayOut
 * then places the pieces whenever the frame's size changes.
 */
#include "TarnGUI/tngui/Button.h"

#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/MouseState.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

const char TButton::texNameSuffices[NumStates + 1] = "OIRX";
const char* const TBorder::PieceNames[NumPieces] = {"TopLeft", "Top",        "TopRight", "Left",       "Middle",
                                                    "Right",   "BottomLeft", "Bottom",   "BottomRight"};

namespace {
TControlCreator<TButton> sButtonCreator("Button");
TControlCreator<TBorder> sBorderCreator("Border");

// An image set got by name, with one reference, or null.
TImageSet* ImageSetNamed(const TText& name) {
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
    // The factory tells the resource's real type, which makes the cast below valid. A resource of
    // another type still came with a reference, so that is given back before null is returned.
    if (resource && resource->GetFactory() != TImageSet::mFactory) {
        resource->ReleaseRef(nullptr);
        return nullptr;
    }
    return static_cast<TImageSet*>(resource);
}

// The cast is unchecked and relies on the name "Icon" creating a TIcon.
TIcon* MakeIcon(const char* name, TControl* parent) { return static_cast<TIcon*>(CreateControl("Icon", name, parent)); }
} // namespace

// Button ---------------------------------------------------------------------

TButton::~TButton() = default;

void TButton::Initialise(const char* name, TControl* parent) {
    TControl::Initialise(name, parent);
    mIcon = MakeIcon("ButtonImage", this);
}

void TButton::Terminate() {
    DestroyControl(mIcon);
    // Cleared because the other methods test mIcon before using it, and the base's Terminate still
    // runs after this.
    mIcon = nullptr;
    TControl::Terminate();
}

void TButton::SetImageSet(TImageSet* set) {
    if (mIcon) mIcon->SetImageSet(set);
}

void TButton::SetImageSet(const TText& name) {
    if (mIcon) mIcon->SetImageSet(name);
}

// Looks up one image per state, so the stem "ok_" asks for "ok_O", "ok_I", "ok_R" and "ok_X". The
// image set must be in place first; without one the call changes nothing.
void TButton::SetImages(const TText& stem) {
    if (!mIcon || !mIcon->ImageSet()) return;
    for (int s = 0; s < NumStates; ++s) {
        TText name = stem;
        name.Append(texNameSuffices[s]);
        mImageIndex[s] = mIcon->ImageSet()->GetLabelID(name.GetData());
    }
    UpdateIcon();
}

void TButton::UpdateIcon() {
    // When the shown state has no image, the icon keeps the picture it had.
    if (!mIcon || !mIcon->ImageSet() || mImageIndex[mVisibleState] == TImageSet::NotFound) return;
    mIcon->Create(mIcon->ImageSet()->GetImageRecord(mImageIndex[mVisibleState]));
    // Either the button takes the size of the image or the image is stretched to the size of the
    // button.
    if (mSizedToIcon)
        SetSize(mIcon->Size(), true);
    else
        mIcon->SetSize(Size(), false);
    PerformClip();
}

void TButton::SetBothStates(TState state) {
    mState = mVisibleState = state;
    UpdateIcon();
}

void TButton::SetEnabled(bool enabled) {
    // Enabling a button that is already enabled must not reset it: a pressed one stays pressed and
    // is only redrawn.
    if (enabled != IsEnabled())
        SetBothStates(enabled ? Normal : Disabled);
    else
        UpdateIcon();
}

void TButton::SetPressed(bool pressed) { SetBothStates(pressed ? Pressed : Normal); }

// Leaves mState alone, so IsPressed and IsEnabled answer as before.
void TButton::SetVisibleState(TState state) {
    if (state == mVisibleState) return;
    mVisibleState = state;
    UpdateIcon();
}

void TButton::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    // Read after the base has applied its settings: a size still at 0 by 0 means that the button
    // follows its image. The image set comes before the stem below, because SetImages looks its
    // labels up in that set.
    mSizedToIcon = Size().x == 0.0f && Size().y == 0.0f;
    settings.Value("ToggleButton", mToggleButton);
    TText text;
    if (settings.Value("ImageSetName", text)) SetImageSet(text);
    if (settings.Value("ImageNameStem", text) && mIcon && mIcon->ImageSet()) SetImages(text);
    bool disabled;
    if (settings.Value("Disabled", disabled)) SetEnabled(!disabled);
    settings.Value("Action", mAction);
}

void TButton::RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) {
    if (mIcon) mIcon->RenderControl(lighting, world, factory);
}

TControl* TButton::PointOver(const TVector2& point) { return mIcon ? mIcon->PointOver(point) : nullptr; }

void TButton::UpdateControlTrans() {
    TControl::UpdateControlTrans();
    if (mIcon) mIcon->UpdateControlTrans();
}

bool TButton::EventHandler(TGuiMessage* message) {
    TControl* source = message->GetFrom();
    switch (message->GetMessageID()) {
    case TGuiMessage::Initialised:
        // A child that has just been initialised takes over the button's current visibility.
        if (source && source != this && source->Parent() == this) source->Show(CheckFlag(CF_Visible));
        break;
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        if (mIcon && flag->ChangingThisFlagP(CF_Visible)) mIcon->SetFlag(CF_Visible, flag->SettingP());
        break;
    }
    case TGuiMessage::BlendColourChanged:
        if (mIcon && source == this) mIcon->SetBlendColour(BlendColour());
        break;
    case TGuiMessage::SizeChanged:
        if (source == this) UpdateIcon();
        break;
    case TGuiMessage::MouseClick: {
        if (mState == Disabled) break;
        old::TMouseState* state = static_cast<old::TGuiMouseClickMessage*>(message)->MouseState();
        if (state && state->CheckButtonState(old::TMouseState::BitClick)) {
            // Claims the mouse, so that OnMouseDrag and OnMouseEndDrag follow. This is the only
            // case that ends here with false; the others go on to the base handler.
            state->mDragControl = this;
            state->mDragButton = 0;
            SetBothStates(Pressed);
            return false;
        }
        break;
    }
    case TGuiMessage::MouseEnter:
        // A toggle button that shows its pressed image keeps it while the mouse is over it.
        if (mState != Disabled && !(mToggleButton && mVisibleState == Pressed)) {
            mVisibleState = Highlighted;
            UpdateIcon();
        }
        break;
    case TGuiMessage::MouseLeave:
        if (mState != Disabled && mVisibleState == Highlighted) {
            // Falls back to the lasting state, which hovering never changed.
            mVisibleState = mState;
            UpdateIcon();
        }
        break;
    default: break;
    }
    return TControl::EventHandler(message);
}

// Keeps mState in step with whether the pointer is over the image. Dragging off sets Normal, so a
// release there finds the button not pressed and sends nothing; dragging back on presses it again.
void TButton::OnMouseDrag(int, const TVector2& point) {
    if (PointOver(point)) {
        if (mState != Pressed) SetBothStates(Pressed);
    } else if (mState == Pressed) {
        SetBothStates(Normal);
    }
}

void TButton::OnMouseEndDrag(int) {
    if (mState != Pressed) return;
    // The state is reset before the messages go out, so their handlers see a released button. The
    // click comes first, and mAction is read after it, so an action changed during the click is
    // the one sent.
    SetBothStates(Normal);
    old::TGuiButtonClickMessage click(this);
    EventHandler(&click);
    if (!mAction.IsEmpty()) {
        old::TActionMessage action(mAction.GetData(), this);
        EventHandler(&action);
    }
}

// Border ---------------------------------------------------------------------

TBorder::~TBorder() {
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
}

void TBorder::Initialise(const char* name, TControl* parent) {
    TControl::Initialise(name, parent);
    for (int i = 0; i < NumPieces; ++i) mPieces[i] = MakeIcon(PieceNames[i], this);
}

void TBorder::Terminate() {
    for (TIcon*& piece : mPieces) {
        DestroyControl(piece);
        piece = nullptr;
    }
    TControl::Terminate();
}

void TBorder::SetImageSet(TImageSet* set) {
    // The new reference is taken before the old one is released; otherwise passing the set already
    // held could free it in between.
    if (set) set->AcquireRef();
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
    mImageSet = set;
}

void TBorder::SetImageSet(const TText& name) {
    // ImageSetNamed already returns a reference, so none is added here. A name that gives no image
    // set leaves the border without one.
    TImageSet* set = ImageSetNamed(name);
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
    mImageSet = set;
}

void TBorder::Create(const TText& imageName) {
    for (TIcon* piece : mPieces) {
        if (!piece) continue;
        piece->SetImageSet(mImageSet);
        piece->Create(imageName);
    }
    if (!mPieces[4]) return;
    // At this point each piece still holds the whole image, so the middle one gives the full image
    // size. The texture parts are set only afterwards.
    mImageSize = mPieces[4]->Size();
    float iw = mImageSize.x, ih = mImageSize.y;
    if (iw > 0.0f && ih > 0.0f) {
        // Cuts the image at the inner rectangle, as fractions of its size: an image 32 wide with
        // an inner part from 8 to 24 gives 0, 0.25, 0.75 and 1. The test above keeps a zero size
        // out of the division.
        const float u[4] = {0.0f, mInner.XMin / iw, mInner.XMax / iw, 1.0f};
        const float v[4] = {0.0f, mInner.YMin / ih, mInner.YMax / ih, 1.0f};
        for (int i = 0; i < NumPieces; ++i) {
            // LayOut uses the same split of the index into column and row; the two must agree, or
            // pieces would show the wrong part of the image.
            int column = i / 3, row = i % 3;
            if (mPieces[i]) mPieces[i]->SetUVRect(u[column], v[row], u[column + 1], v[row + 1]);
        }
    }
    UpdateControlTrans();
}

void TBorder::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    TText image, set;
    if (settings.Value("ImageName", image) && settings.Value("ImageSetName", set)) {
        // Has to be read before Create, which uses mInner to cut the image.
        settings.Value("InnerRect", mInner);
        SetImageSet(set);
        Create(image);
        SetSize(Size(), false);
    }
}

void TBorder::RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) {
    for (TIcon* piece : mPieces)
        if (piece) piece->RenderControl(lighting, world, factory);
}

void TBorder::UpdateControlTrans() {
    TControl::UpdateControlTrans();
    for (TIcon* piece : mPieces)
        if (piece) piece->UpdateControlTrans();
}

void TBorder::LayOut() {
    TVector2 size = Size();
    float iw = mImageSize.x, ih = mImageSize.y;
    // The outer strips keep their pixel size and the middle takes the rest. With an image 32 wide,
    // an inner part from 8 to 24 and a border 100 wide, the edges are 0, 8, 92 and 100. The border
    // must be at least 16 wide here, or the middle width turns negative.
    const float x[4] = {0.0f, mInner.XMin, size.x - (iw - mInner.XMax), size.x};
    const float y[4] = {0.0f, mInner.YMin, size.y - (ih - mInner.YMax), size.y};
    for (int i = 0; i < NumPieces; ++i) {
        if (!mPieces[i]) continue;
        int c = i / 3, r = i % 3;
        mPieces[i]->SetPosition(x[c], y[r]);
        mPieces[i]->SetSize(x[c + 1] - x[c], y[r + 1] - y[r], false);
    }
}

bool TBorder::EventHandler(TGuiMessage* message) {
    TControl* source = message->GetFrom();
    switch (message->GetMessageID()) {
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        if (flag->ChangingThisFlagP(CF_Visible))
            for (TIcon* piece : mPieces)
                if (piece) piece->SetFlag(CF_Visible, flag->SettingP());
        break;
    }
    case TGuiMessage::BlendColourChanged:
        // Only the border's own change is passed on, not one reported by a piece.
        if (source == this && mPieces[4])
            for (TIcon* piece : mPieces)
                if (piece) piece->SetBlendColour(BlendColour());
        break;
    case TGuiMessage::SizeChanged:
        if (source == this) LayOut();
        break;
    default: break;
    }
    return TControl::EventHandler(message);
}

} // namespace tngui
