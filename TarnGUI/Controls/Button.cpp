/*
 * Turns mouse messages into a button's look, sounds and click. Two states drive it: mState is the
 * lasting one and mVisibleState the one shown, and UpdateIcon turns the shown one into a picture
 * through mImageIndex. A left click makes the button the virtual mouse control, after which
 * VirtualMouseDown and VirtualMouseUp follow the pointer, and a release over the button sends a
 * click message through its own EventHandler. Pictures can only be looked up once an image set is
 * held. TButton lays a caption over this and resizes it whenever the pictures or the size change.
 */
#include "TarnGUI/Controls/Button.h"

#include <algorithm>
#include <iterator>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/Settings/ButtonSettings.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

// Indexed by TState, so the order must follow that enum: the stem "Ok" gives "OkO" for Normal and
// "OkX" for Disabled.
const char TSimpleButton::texNameSuffices[TSimpleButton::NumStates] = {'O', 'I', 'R', 'X'};
// Indexed by TSoundEvent in the same way; SetSoundName pairs each entry with the slot of the same
// number.
const char* const TSimpleButton::ms_soundEventNames[TSimpleButton::NumSounds] = {"MouseEnter", "MouseLeave", "Pressed",
                                                                                 "Released"};

TSimpleButton::TSimpleButton(const TSimpleButton& other)
    : TControl(other), mState(other.mState), mVisibleState(other.mVisibleState), mForcedSize(other.mForcedSize),
      mToggleLook(other.mToggleLook), mIcon(other.mIcon) {
    std::copy(std::begin(other.mSounds), std::end(other.mSounds), std::begin(mSounds));
    std::copy(std::begin(other.mImageIndex), std::end(other.mImageIndex), std::begin(mImageIndex));
    // mImageSet is left out of the initializer list and so starts null. It is set only here, so
    // that the copy holds a reference of its own for its destructor to give up.
    HoldImageSet(other.mImageSet);
    AdoptCopiedPart(other, other.mIcon, mIcon);
}

TSimpleButton& TSimpleButton::operator=(const TSimpleButton& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    std::copy(std::begin(other.mSounds), std::end(other.mSounds), std::begin(mSounds));
    mState = other.mState;
    mVisibleState = other.mVisibleState;
    mForcedSize = other.mForcedSize;
    mToggleLook = other.mToggleLook;
    mIcon = other.mIcon;
    HoldImageSet(other.mImageSet);
    std::copy(std::begin(other.mImageIndex), std::end(other.mImageIndex), std::begin(mImageIndex));
    // Comes after the base and the icon have been assigned, because it corrects the links which
    // those assignments bring over from the source.
    AdoptCopiedPart(other, other.mIcon, mIcon);
    return *this;
}

TSimpleButton::~TSimpleButton() {
    HoldImageSet(nullptr);
    // The mouse state keeps a plain pointer to the control that captured it. It is cleared only
    // when it names this button, so another control's capture survives.
    TMouseState* mouse = GetMouseState();
    if (mouse && mouse->mVirtualMouseControl == this) mouse->mVirtualMouseControl = nullptr;
}

void TSimpleButton::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mIcon.Initialize(this, controller, name.Plus(".Image"), true);
}

void TSimpleButton::HoldImageSet(TImageSet* set) { HoldResource(mImageSet, set); }

// --- Pictures ---

void TSimpleButton::SetImages(TImageSet* set, const TText& stem) {
    // The set has to be in place first, because the lookup by stem reads mImageSet. That second
    // call is virtual, so a TButton also resizes its caption here.
    HoldImageSet(set);
    SetImages(stem);
}

void TSimpleButton::SetImages(const TText& stem) {
    if (!mImageSet) return;
    // The suffix table holds bare characters without a terminator, hence the explicit length of 1
    // when each label is built.
    for (int state = 0; state < NumStates; ++state)
        mImageIndex[state] = mImageSet->GetLabelID(stem.Plus(TText(&texNameSuffices[state], 1)).GetData());
    UpdateIcon();
}

// Shows the picture for mVisibleState. A look without a picture leaves the previous one showing;
// only a missing Normal picture hides the icon. A set with just the "O" and "I" pictures therefore
// keeps the normal picture when the pointer enters.
void TSimpleButton::UpdateIcon() {
    if (!mImageSet) return;
    const int index = mImageIndex[mVisibleState];
    if (index != TImageSet::NotFound && index < mImageSet->GetNumImages()) {
        mIcon.Create(mImageSet->GetImageRecord(index));
        mIcon.SetHidden(false);
    } else if (mVisibleState == Normal) {
        mIcon.SetHidden(true);
    }
    // One nonzero component is enough to force the size. This precedes the clip region, which is
    // taken from the icon's final size.
    if (mForcedSize.x != 0.0f || mForcedSize.y != 0.0f) mIcon.SetSize(mForcedSize);
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), mIcon.GetSize());
    PerformClip();
}

void TSimpleButton::SetSize(const TVector2& size) {
    mForcedSize = size;
    UpdateIcon();
}

// --- States ---

void TSimpleButton::SetState(TState state) {
    // Both states change together, so a later mouse leave, which restores mState, keeps this look.
    mState = mVisibleState = state;
    UpdateIcon();
}

// Changes the look alone; mState stays as the value to return to.
void TSimpleButton::SetVisibleState(TState state) {
    if (state == mVisibleState) return;
    mVisibleState = state;
    UpdateIcon();
}

void TSimpleButton::SetPressed(bool pressed) { SetState(pressed ? Pressed : Normal); }

void TSimpleButton::SetEnabled(bool enabled) {
    // The state is reset only on a real change, so enabling a button that is already enabled and
    // held down by SetPressed leaves it pressed.
    if (enabled != IsEnabled()) mState = mVisibleState = enabled ? Normal : Disabled;
    SetFlag(FlagEnabled, enabled);
    UpdateIcon();
}

void TSimpleButton::SetSoundName(const TText& name) {
    TControl::SetSoundName(name);
    for (int event = 0; event < NumSounds; ++event)
        mSounds[event] = MakeSoundID(name.GetData(), ms_soundEventNames[event]);
}

void TSimpleButton::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* button = dynamic_cast<TCSSimpleButton*>(settings);
    if (!button) return;
    mForcedSize = button->mSize;
    mToggleLook = button->mToggleButton;
    mState = mVisibleState = GetEnabled() ? Normal : Disabled;
    TImageSet* fetched = FetchResource<TImageSet>(button->mImageSetName);
    // An unnamed image set means the one of the dialog around the button. Only a named set that
    // can't be found is reported, and the button then keeps the pictures it had.
    TImageSet* set = button->mImageSetName.IsEmpty() ? TDialog::FindImageSetOf(this) : fetched;
    if (!set) {
        if (!button->mImageSetName.IsEmpty())
            settings->ReportProblem("no image set '%s' for the button '%s'", button->mImageSetName.GetData(),
                                    settings->GetControlName().GetData());
        return;
    }
    HoldImageSet(set);
    // Gives back the reference from the fetch, after HoldImageSet has taken the button's own. A
    // set that came from the dialog was not fetched here and is not released.
    if (fetched) fetched->ReleaseRef();
    SetImages(button->mImageNameStem);
}

// --- Mouse ---

TControl* TSimpleButton::GetPointOver(TVector2& point) {
    if (!IsVisible() || !GetTangible() || mMarkedForDeletion) return nullptr;
    return mIcon.GetPointOver(point);
}

bool TSimpleButton::PointerOver() {
    TMouseState* mouse = GetMouseState();
    if (!mouse || !mParentGC) return false;
    TVector2 position = mouse->GetPosition();
    TControl* under = mParentGC->GetPointOver(position);
    // The control found may be the icon rather than the button, since GetPointOver returns the
    // icon's hit, so a comparison with this would not do.
    return under && Contains(under);
}

bool TSimpleButton::EventHandler(TGuiMessage* message) {
    if (mState == Disabled) return false;
    switch (message->GetMessageID()) {
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
        if (GetEnabled() && mouse && mouse->LeftButtonClick()) {
            mouse->mVirtualMouseControl = this;
            mouse->mVirtualMouseButton = 0;
            // Only the look becomes Pressed; mState keeps its value, and VirtualMouseUp goes back
            // to it.
            mVisibleState = Pressed;
            PlayUISound(mSounds[SoundPressed]);
            UpdateIcon();
        }
        // The parent sees the click after the capture is set up, and can end the handling by
        // returning false.
        if (mParent && !mParent->EventHandler(message)) return false;
        break;
    }
    case TGuiMouseEnterMessage::Type:
        // With mToggleLook the highlight replaces even a pressed look; without it a pressed button
        // stays pressed under the pointer.
        if (mToggleLook || mVisibleState != Pressed) {
            mVisibleState = Highlighted;
            PlayUISound(mSounds[SoundMouseEnter]);
            UpdateIcon();
        }
        break;
    case TGuiMouseLeaveMessage::Type:
        if (mVisibleState == Highlighted) PlayUISound(mSounds[SoundMouseLeave]);
        mVisibleState = mState;
        UpdateIcon();
        break;
    default: break;
    }
    return TControl::EventHandler(message);
}

void TSimpleButton::VirtualMouseDown(int) {
    if (PointerOver()) {
        if (mVisibleState != Pressed) SetVisibleState(Pressed);
    } else if (mVisibleState == Pressed && mState != Pressed) {
        SetVisibleState(Normal);
    }
}

void TSimpleButton::VirtualMouseUp(int) {
    if (PointerOver()) {
        PlayUISound(mSounds[SoundReleased]);
        // The message lives on the stack, so a handler must not keep its address. It is sent
        // before the look is restored, so an owner that calls SetPressed in answer sees its new
        // state shown.
        TGuiButtonClickMessage click(this);
        EventHandler(&click);
    }
    mVisibleState = mState;
    UpdateIcon();
}

// --- TButton ---

TButton::TButton(const TButton& other)
    : TSimpleButton(other), mCaption(other.mCaption), mCaptionColour(other.mCaptionColour) {
    AdoptCopiedPart(other, other.mCaption, mCaption);
}

TButton& TButton::operator=(const TButton& other) {
    if (this == &other) return *this;
    TSimpleButton::operator=(other);
    mCaption = other.mCaption;
    mCaptionColour = other.mCaptionColour;
    AdoptCopiedPart(other, other.mCaption, mCaption);
    return *this;
}

void TButton::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TSimpleButton::Initialize(parent, controller, name, addToParent);
    mCaption.Initialize(this, controller, name.Plus(".Title"), true);
    mCaption.SetJustification(HJ_Centre);
    mCaption.SetVerticalJustification(VJ_Centre);
}

void TButton::ApplySettings(TControlSettings* settings) {
    TSimpleButton::ApplySettings(settings);
    auto* button = dynamic_cast<TCSButton*>(settings);
    if (!button) return;
    mCaption.SetFont(button->mFontName);
    mCaptionColour = button->mTextColour;
    if (GetEnabled()) mCaption.SetColour(TStatic::OpaqueColour(mCaptionColour));
    mCaption.SetCaption(button->mCaption);
    if (button->mTextStyle == TCSButton::eShadowed) mCaption.SetShadowed(button->mShadowOffset, button->mShadowColour);
    TVector2 size = mForcedSize;
    // Without a forced size the button takes the largest width and height among its pictures: 64
    // by 20 and 60 by 24 give 64 by 24. SetSize then stores that as the forced size, so all looks
    // are drawn equally large.
    if (size.x == 0.0f && size.y == 0.0f && mImageSet) {
        for (int32_t index : mImageIndex) {
            if (index == TImageSet::NotFound || index >= mImageSet->GetNumImages()) continue;
            const TImageRecord& record = mImageSet->GetImageRecord(index);
            size.x = std::max(size.x, static_cast<float>(record.mWidth));
            size.y = std::max(size.y, static_cast<float>(record.mHeight));
        }
    }
    SetSize(size);
    // Has to follow the font, the caption and the size, as it measures all three.
    ExpandToFitCaptionText();
}

void TButton::SetImages(const TText& stem) {
    TSimpleButton::SetImages(stem);
    mCaption.SetSize(GetSize());
}

void TButton::SetSize(const TVector2& size) {
    TSimpleButton::SetSize(size);
    mCaption.SetSize(GetSize());
}

void TButton::SetTitleColour(TColour& colour) {
    mCaptionColour = colour;
    if (GetEnabled()) mCaption.SetColour(TStatic::OpaqueColour(colour));
}

void TButton::ExpandToFitCaptionText() {
    TFont* font = mCaption.GetFont();
    if (!font) return;
    const TVector2 size = GetSize();
    const TUnicodeString caption(mCaption.GetString());
    const float textWidth = static_cast<float>(font->TextWidth(caption.GetData()));
    const float fontHeight = static_cast<float>(font->GetFontHeight());
    // Neither side shrinks. A button of 80 by 20 with a text 100 wide and a font 16 high becomes
    // 100 by 20, and the offset of (-10, 0) keeps its centre in place.
    const TVector2 grown(std::max(size.x, textWidth), std::max(size.y, fontHeight));
    if (grown == size) return;
    TVector2 offset((grown.x - size.x) * -0.5f, (grown.y - size.y) * -0.5f);
    SetRelativePosition(this, offset, 0);
    SetSize(grown);
}
