#pragma once
// TControl: the base of every control of a GUI screen. It adds to the
// element a name, the controller of its screen, visibility that follows the
// parents (the hidden flag is the control's own wish, the visible flag what
// is shown now), the enabled, focus and tangible flags, deletion deferred to
// the parent's next Update, an owned animation, a blend colour that tints
// the control and its children, a tooltip ID, interface sounds, placement
// and sizing against another control, and the use of stored settings.
//
// A plain control draws nothing itself: it renders its children. The tree
// does not own its controls; a control marked with Delete is deleted by its
// parent's next Update.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnGUI/Framework/Settings/CSType.h"
#include "TarnGUI/Framework/GuiElement.h"

#include <cstdint>

class TControlAnim;
class TControlSettings;
class TGuiController;
class TGuiLoseKeyFocusMessage;
class TGuiLoseScrollFocusMessage;
class TLightingBase;
class TMouseState;
class TSfxProperties;

class TControl : public TGuiElement {
public:
    typedef TString TText;
    typedef TLibVector<TControlSettings*> TSettingsList;

    // Flags of ResizeRelative and SetRelativePosition.
    enum : int {
        PlaceBelow = 0x01, // add other's height
        PlaceRight = 0x02, // add other's width
        PlaceAbove = 0x04, // take off this control's height
        PlaceLeft = 0x08,  // take off this control's width
        KeepWidth = 0x10,
        KeepHeight = 0x20,
    };

    TControl();
    // Memberwise, except that the copy has no animation: an animation
    // belongs to one control.
    TControl(const TControl& other);
    TControl& operator=(const TControl& other);
    ~TControl() override;

    // Element operations.
    TElementType GetElementType() override { return eControl; }
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // Null when marked for deletion or not tangible; else the element's hit
    // test (which never answers the control itself).
    TControl* GetPointOver(TVector2& point) override;
    // True for this control and its ancestors below the root.
    bool HasModalFocus(TControl* control) override;

    // Operations of the control, in the order derived controls extend them.
    virtual TCSType GetSettingsType() { return eCSUnknown; }
    using TGuiElement::Initialize;
    virtual void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent);
    virtual void Render(const TLightingBase* lighting);
    // The controller calls it on the control under the mouse; true always.
    virtual bool MouseButton(TVector2& point);
    // Visible = show and not hidden, then passed down to every child.
    virtual void ShowControl(bool show);
    // Stores the control's own wish; visibility follows it and the parents.
    virtual void SetHidden(bool hidden);
    virtual void ShowIfNecessary();
    virtual TText GetControlText() { return TText(); }
    virtual void SetEnabled(bool enabled) { SetFlag(FlagEnabled, enabled); }
    virtual void ApplySettings(TControlSettings* settings);
    virtual void ApplyChildSettings(TControlSettings* settings);
    // Appends a settings record for this control and then its descendants.
    virtual void GenerateSettingsHierarchy(TSettingsList& records);
    // Depth first, this control first; null when none.
    virtual TControl* GetControlByNameAndParent(const TText& name, const TText& parentName);
    virtual void Delete() { mMarkedForDeletion = true; }
    virtual void SetSize(const TVector2&, float) {}
    virtual void SetSize(const TVector2&, const TVector2&) {}
    virtual void SetSize(const TVector2&) {}
    virtual TVector2 GetResizeAdjust(int) { return TVector2(0.0f, 0.0f); }
    virtual void GetToolTip(TText& out);
    // Controls with sounds make their sound handles here.
    virtual void SetSoundName(const TText&) {}

    void ToggleShow() { ShowControl(!IsVisible()); }
    bool IsHidden() const { return IsFlag(FlagHidden); }
    void ToggleHidden() { SetHidden(!IsHidden()); }
    void SetWantFocus(bool on) { SetFlag(FlagWantsFocus, on); }
    bool WantsFocus() const { return IsFlag(FlagWantsFocus); }
    void SetHaveFocus(bool on) { SetFlag(FlagHasFocus, on); }
    bool GetHaveFocus() const { return IsFlag(FlagHasFocus); }
    void SetAcceptKeys(bool on) { SetFlag(FlagAcceptsKeys, on); }
    bool GetAcceptKeys() const { return IsFlag(FlagAcceptsKeys); }
    void SetTangible(bool on) { SetFlag(FlagTangible, on); }
    bool GetTangible() const { return IsFlag(FlagTangible); }
    bool GetEnabled() const { return IsFlag(FlagEnabled); }

    void SetControlName(const TText& name) { mControlName = name; }
    const TText& GetControlName() const { return mControlName; }
    bool IsMarkedForDeletion() const { return mMarkedForDeletion; }
    TGuiController* GetParentGC() const { return mParentGC; }
    void SetBlendColour(TPackColour colour) { mBlendColour = colour; }
    TPackColour GetBlendColour() const { return mBlendColour; }
    void SetToolTip(const TText& id) { mToolTipID = id; }
    const TText& GetToolTipID() const { return mToolTipID; }

    TControlAnim* GetAnimation() const { return mAnimation; }
    // Deletes the animation held before and keeps the new one.
    void SetAnimation(TControlAnim* animation);
    void StopAnimation() { SetAnimation(nullptr); }

    // The controller's mouse state; null without a controller.
    TMouseState* GetMouseState() const;
    // Moves the control to another controller's tree as a top-level child.
    // It must have been removed from its old parent before.
    void SwitchGC(TGuiController* controller);

    // The default handling of losing the key or scroll focus: the new focus
    // is sent its gain message, or the controller's focus is cleared. The
    // new focus's answer; false when there is none.
    bool HandleLoseFocus(TGuiLoseKeyFocusMessage* message);
    bool HandleLoseScrollFocus(TGuiLoseScrollFocusMessage* message);

    // Settings from a named block of a bank; from the shared defaults bank;
    // new children for the blocks of a bank whose parent is parentName.
    void UseSettings(const TText& bankName, const TText& name, const TText& parentName);
    void UseDefaultSettings();
    void CreateChildrenFromSettings(const TText& bankName, const TText& parentName);

    // Places this control against other (usually a sibling), by the Place
    // flags, then moves it by offset.
    void SetRelativePosition(TControl* other, TVector2& offset, int flags);
    // Sizes this control to reach other, by the Place and Keep flags, plus
    // extra.
    void ResizeRelative(TControl* other, TVector2& extra, int flags);

    // Dialogs and simple buttons keep a sound name.
    bool HasEditableSfx() const;

    // The tint in force while controls render.
    static TPackColour CurrentBlendColour;
    // The name of the library's default dialog bank; the library itself
    // does not read it.
    static TText DefaultFileName;

protected:
    virtual TVector2 GetPositionAdjust(int, bool) { return TVector2(0.0f, 0.0f); }

    void GenerateSettings(TSettingsList& records);
    // The effect "<soundName>-<event>"; null for a null or empty sound name
    // and when no effect has that name.
    TSfxProperties* MakeSoundID(const char* soundName, const char* event) const;
    // Plays outside any 3D world; the tag, 0 when nothing played.
    static uint32_t PlayUISound(TSfxProperties* properties);
    bool CheckControlAndParentName(const TText& name, const TText& parentName);

    bool mMarkedForDeletion = false;
    TGuiController* mParentGC = nullptr;
    TText mControlName;
    TText mToolTipID;
    TPackColour mBlendColour{0xFFFFFFFFu};
    TControlAnim* mAnimation = nullptr;

private:
    void SetControllerOfDescendants(TGuiController* controller);
    void EraseChild(TControl* child);
};
