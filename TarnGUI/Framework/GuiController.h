#pragma once
// TGuiController: the root of one GUI screen, its own parent, and the 2D
// world through which the screen is drawn. It keeps the screen's mouse
// state, its queue of messages, the key, scroll, gamepad and mouse-button
// foci, the stack of modal controls, the control last found under the
// mouse, the keyboard-shortcut tables, the lighting the controls are drawn
// under and, while open, the sprite factory their pictures go through.
//
// Children live in a virtual 1024 x 768 space: Update scales the controller
// so that this space fills the screen, and world units are screen pixels.
// The controller does not own its controls.
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnGUI/Framework/GuiElement.h"
#include "TarnGUI/Framework/MouseState.h"

class TCamera;
class TControlWatcher;
class TKeyboardBuffer;
class TKeyboardEvents;
class TKeyboardShortcuts;
class TLightData;
class TMouse;
class TSpriteFactory;

class TGuiController : public TGuiElement, public T2DWorld {
public:
    typedef TString TText;
    static constexpr int NumMouseButtonFoci = 4;
    // The virtual space the children are laid out in.
    static constexpr float GuiWidth = 1024.0f;
    static constexpr float GuiHeight = 768.0f;
    // Colour of the debug outline of a control.
    static constexpr uint32_t DebugBoundsColour = 0x80FF0000u;

    TGuiController();
    // A copy has lighting, keyboard events and a bank array of its own and
    // shares the sprite factory (one more reference).
    TGuiController(const TGuiController& other);
    TGuiController& operator=(const TGuiController& other);
    ~TGuiController() override;

    // Element operations.
    TElementType GetElementType() override { return eGuiController; }
    void Update() override;
    // Both mark the top-level children as changed; removing also forgets
    // the control (ClearControlDependencies).
    void AddControl(TControl* control) override;
    void RemoveControl(TControl* control) override;

    // Operations of the controller, in the order derived controllers
    // extend them.
    virtual void Initialize(TCamera* camera, const TMouse* mouse, TKeyboardBuffer* keyboardBuffer);
    using TGuiElement::Initialize;
    virtual void RenderChildren();
    // The input passes of the frame, run in the order mouse, keyboard,
    // gamepad once the mouse state holds the frame. The mouse pass is
    // PreProcessGuiMouse then PostProcessGuiMouse; the keyboard pass answers 0.
    virtual void ProcessGuiMouse();
    virtual void ProcessGuiGamepad();
    virtual uint32_t ProcessGuiKeyboard();
    virtual void Open();
    virtual void Close();
    // The text of a tooltip ID: the ID itself here; a derived controller
    // looks the text up.
    virtual void GetToolTipForID(TText& out, const TText& id) const { out = id; }
    virtual void SetupForRendering();
    virtual void ShowToolTip() {}
    // True, so that the base controller never shows a tooltip.
    virtual bool IsToolTipShowing() const { return true; }
    virtual void UpdateToolTip() {}

    // The world's objects (the sprite factory among them), then the controls.
    void Render() override;

    // The two halves of the mouse pass, for a derived pass that runs steps
    // of its own between them. Pre: capture, the control under the mouse,
    // mouse-button foci and the wheel; true when a control took the mouse.
    // Post: the modal and focus requests controls left in the mouse state.
    bool PreProcessGuiMouse();
    void PostProcessGuiMouse();

    // Messages. Immediate: the controller's own handler, then the top-level
    // children until one consumes it. Queued messages are dispatched by
    // ProcessMessages; the queue holds the sender's pointers.
    void ProcessImmediateMessage(TGuiMessage* message);
    void AddMessage(TGuiMessage* message);
    // Nothing when a message of the same type is queued already.
    void AddSingularMessage(TGuiMessage* message);
    // Each queued message goes to the controller's handler and, when that
    // lets it go on, to every top-level child; then the queue is empty.
    // Messages to be deleted after dispatch are appended to dispatched, when
    // given, for the caller to delete.
    void ProcessMessages(TLibVector<TGuiMessage*>* dispatched = nullptr);
    const TLibVector<TGuiMessage*>& GetMessages() const { return mMessages; }

    // Focus changes go through lose and gain messages; the controls'
    // handlers then set the controller's pointers.
    void SwitchFocus(TControl* keyFocus, TControl* scrollFocus);
    void SwitchKeyFocus(TControl* from, TControl* to);
    void SwitchScrollFocus(TControl* from, TControl* to);
    void ClaimMouseButtonFocus(int button, TControl* control);
    void RelinquishMouseButtonFocus(int button, TControl* control);
    void ClaimModalFocus(TControl* control);
    void ReleaseModalFocus(TControl* control);

    // Forgets the control as key focus, scroll focus, control under the
    // mouse, mouse capture and mouse-button focus, and empties every watched
    // slot that holds it. The gamepad and modal foci are not touched: a
    // control holding one releases it itself.
    void ClearControlDependencies(TControl* control);
    // A control pointer kept outside the controller (a console's saved key
    // focus) that must not outlive the control it names. Its holder stops
    // watching before the slot goes; a copied controller watches nothing.
    void WatchControlSlot(TControl** slot);
    void UnwatchControlSlot(TControl** slot);
    // A control is being destroyed: its dependencies are cleared, queued
    // messages it sent are not dispatched, and every watcher is told. A
    // watcher stops watching before it goes; a copied controller has none.
    void ControlDestroyed(TControl* control);
    void AddControlWatcher(TControlWatcher* watcher);
    void RemoveControlWatcher(TControlWatcher* watcher);

    // Keyboard-shortcut tables. The array belongs to the controller; the
    // tables are resources and are not released by it.
    void SetupShortcutBanks(int count);
    TError LoadShortcutBank(int index, const TText& name);
    // Writes the table as ascii over its source file, in the directory of
    // the bank it came from; 0x10000 when there is no table or the file
    // cannot be opened for writing.
    TError SaveShortcutBank(int index);
    // The current table, when banks exist; the result is not reported.
    void SaveCurrentShortcutBank();
    TKeyboardShortcuts* GetCurrentShortcutBank() const;
    TKeyboardShortcuts* GetShortcutBank(int index) const;
    int GetCurrentShortcutBankNum() const { return mCurrentShortcutBank; }
    // Ignored outside the banks set up.
    void SetCurrentShortcutBank(int index);
    int GetNumShortcutBanks() const { return mNumShortcutBanks; }

    void Debug_DrawControlBounds(TControl* control);

    // Device positions are fractions of the screen.
    static void ConvertDevicePosToScreen(TVector2* position);
    static void ConvertScreenPosToDevice(TVector2* position);

    TSpriteFactory* GetSpriteFactory() const { return mSpriteFactory; }
    int GetHandle() const { return mHandle; }
    void SetHandle(int handle) { mHandle = handle; }
    const TMouse* GetMouse() const { return mMouse; }
    TKeyboardBuffer* GetKeyboardBuffer() const { return mKeyboardBuffer; }
    TKeyboardEvents* GetKeyboardEvents() const { return mKeyboardEvents; }
    TLightData* GetLighting() const { return mLighting; }

    TMouseState& GetMouseState() { return mMouseState; }
    TControl* GetKeyboardFocus() const { return mKeyFocus; }
    void SetKeyboardFocus(TControl* control) { mKeyFocus = control; }
    TControl* GetScrollFocus() const { return mScrollFocus; }
    void SetScrollFocus(TControl* control) { mScrollFocus = control; }
    TControl* GetGamepadFocus() const { return mGamepadFocus; }
    void SetGamepadFocus(TControl* control) { mGamepadFocus = control; }
    TControl* GetModalFocus() const { return mModalFocus; }
    const TLibVector<TControl*>& GetModalStack() const { return mModalStack; }
    TControl* GetLastGuiControlUnderMouse() const { return mUnderMouse; }
    // Button index 0 to 3; null outside.
    TControl* GetMouseButtonFocus(int button) const;
    bool GetChildrenChanged() const { return mChildrenChanged; }

    int GetToolTipDelayMillis() const { return mToolTipDelay; }
    void SetToolTipDelayMillis(int millis) { mToolTipDelay = millis; }
    bool AreToolTipsEnabled() const { return mToolTipsEnabled; }
    void SetToolTipsEnabled(bool enabled) { mToolTipsEnabled = enabled; }

protected:
    // The hit test (within the modal control when there is one), enter and
    // leave, and tooltip timing; true when the control hit took the mouse.
    bool ProcessMouseControl();

    TLibVector<TGuiMessage*> mMessages;
    TSpriteFactory* mSpriteFactory = nullptr;
    int mHandle = 0;
    const TMouse* mMouse = nullptr;
    TKeyboardBuffer* mKeyboardBuffer = nullptr;
    TKeyboardEvents* mKeyboardEvents = nullptr;
    TKeyboardShortcuts** mShortcutBanks = nullptr;
    int mNumShortcutBanks = 0;
    int mCurrentShortcutBank = 0;
    TMouseState mMouseState;
    TControl* mKeyFocus = nullptr;
    TControl* mScrollFocus = nullptr;
    TControl* mMouseButtonFocus[NumMouseButtonFoci] = {nullptr, nullptr, nullptr, nullptr};
    TControl* mGamepadFocus = nullptr;
    int mLastGamepadDirection = 0;
    TTime mLastGamepadMessageTime = TTime::Zero;
    TTime mGamepadRepeatInterval = TTime::MakeMilliSecondsFromInt(250);
    TControl* mModalFocus = nullptr;
    TLibVector<TControl*> mModalStack;
    TControl* mUnderMouse = nullptr;
    bool mChildrenChanged = false;
    TLightData* mLighting = nullptr;
    int mLastActivityTime = 0;
    int mLastToolTipTime = 0;
    int mToolTipDelay = 1000;
    bool mToolTipsEnabled = false;
    TLibVector<TControl**> mWatchedSlots;
    TLibVector<TControlWatcher*> mWatchers;

private:
    TControl* HitTestMouse(TVector2& position);
    // Fires the current table's entry, when tables exist and one is loaded.
    void ActivateCurrentShortcut(int key, bool pressed, uint32_t modifierState);
    void SendGamepadMessage(int button);
    void CopyFrom(const TGuiController& other);
    void FreeOwned();
    void DropSpriteFactory();
};
