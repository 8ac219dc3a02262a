#pragma once
// TSimpleButton: an image button. One child icon shows the picture of the
// button's current look (normal, pressed, highlighted, disabled), named by
// a stem and a suffix in an image set. A left click captures the mouse; a
// click is reported (TGuiButtonClickMessage) when the button is released
// over it. Entering, leaving, pressing and releasing play interface sounds.
// A button never latches: toggles are made by the owner calling SetPressed.
//
// TButton adds a caption, a static child with its own font, colour and
// shadow, and grows to fit it.
//
// Copies: the parts held by value (the icon, the caption) are copied into
// the copy's own parts, which take the copy as their parent and replace the
// source's in its children. The image set is shared, with a reference of the
// copy's own. The sound properties (the player's, not the button's), the
// parent and the controller links are copied as they are. A copy is not the
// controller's virtual-mouse control even when its source is.
#include <cstdint>

#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

class TImageSet;
class TSfxProperties;

class TSimpleButton : public TControl {
public:
    enum TState : int32_t { Normal = 0, Pressed = 1, Highlighted = 2, Disabled = 3, NumStates = 4 };
    enum TSoundEvent { SoundMouseEnter, SoundMouseLeave, SoundPressed, SoundReleased, NumSounds };

    // The image-name suffix of each look, and the sound event names.
    static const char texNameSuffices[NumStates];
    static const char* const ms_soundEventNames[NumSounds];

    TSimpleButton() = default;
    TSimpleButton(const TSimpleButton& other);
    TSimpleButton& operator=(const TSimpleButton& other);
    ~TSimpleButton() override;

    TElementType GetElementType() override { return eSimpleButton; }
    TCSType GetSettingsType() override { return eCSSimpleButton; }
    void VirtualMouseDown(int button) override;
    void VirtualMouseUp(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    // The icon's hit test: the picture's shape.
    TControl* GetPointOver(TVector2& point) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetEnabled(bool enabled) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    // A forced size for the picture; (0, 0): the picture's own.
    void SetSize(const TVector2& size) override;
    void SetSoundName(const TText& name) override;

    // Finds the pictures stem + suffix of each look in the image set.
    virtual void SetImages(const TText& stem);
    void SetImages(TImageSet* set, const TText& stem);

    void SetState(TState state);
    void SetVisibleState(TState state);
    void SetPressed(bool pressed);
    bool IsPressed() const { return mState == Pressed; }
    bool IsEnabled() const { return mState != Disabled; }
    TState GetState() const { return mState; }
    TState GetVisibleState() const { return mVisibleState; }
    TSimpleIcon& Icon() { return mIcon; }
    TImageSet* GetImageSet() const { return mImageSet; }
    int GetImageIndex(TState state) const { return mImageIndex[state]; }
    TSfxProperties* GetSound(TSoundEvent event) const { return mSounds[event]; }

protected:
    virtual void UpdateIcon();
    void HoldImageSet(TImageSet* set);
    // Whether the pointer is over the button now.
    bool PointerOver();

    TSfxProperties* mSounds[NumSounds] = {nullptr, nullptr, nullptr, nullptr};
    TState mState = Normal;
    TState mVisibleState = Normal;
    TVector2 mForcedSize{0.0f, 0.0f};
    bool mToggleLook = true;
    TSimpleIcon mIcon;
    TImageSet* mImageSet = nullptr;
    int32_t mImageIndex[NumStates] = {-1, -1, -1, -1};
};

class TButton : public TSimpleButton {
public:
    TButton() = default;
    TButton(const TButton& other);
    TButton& operator=(const TButton& other);
    ~TButton() override = default;

    TElementType GetElementType() override { return eButton; }
    TCSType GetSettingsType() override { return eCSButton; }
    // The button's rectangle and children, not the picture's shape.
    TControl* GetPointOver(TVector2& point) override { return TControl::GetPointOver(point); }
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;
    using TSimpleButton::SetImages;
    void SetImages(const TText& stem) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;

    void SetTitle(const TText& caption) { mCaption.SetCaption(caption); }
    void SetTitleFont(const TText& font) { mCaption.SetFont(font); }
    TStatic* GetTitleControl() { return &mCaption; }
    // Stored; shown when the button is enabled.
    void SetTitleColour(TColour& colour);
    const TColour& GetTitleColour() const { return mCaptionColour; }

protected:
    // Grows the button, centred, to the caption's width and font height.
    void ExpandToFitCaptionText();

    TStatic mCaption;
    TColour mCaptionColour{1.0f, 1.0f, 1.0f};
};
