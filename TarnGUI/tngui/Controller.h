#pragma once
// tngui::TController: the root of one tngui screen, a container that is also
// the 2D world it is drawn through. It owns the screen's mouse state, the
// lighting it draws under and a sprite factory; keeps one focus control per
// focus type, a modal control and the control under the pointer; and runs
// the mouse, keyboard and gamepad passes. Messages are never queued.
//
// tngui::TControllerArray: the controllers of a program (owned), the current
// one and the one to switch to, driven once a frame. The pointer sprite is
// any object of the 2D world.
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Time.h"
#include "TarnGUI/tngui/Container.h"
#include "TarnGUI/tngui/MouseState.h"

class TCamera;
class TKeyboardBuffer;
class TKeyboardEvents;
class TLightData;
class TMouse;
class T2DClump;
class T2DPosition;

namespace tngui {

class TController : public TContainer, public T2DWorld {
public:
    static constexpr int NumFocusTypes = 4;

    TController();
    TController(const TController&) = delete;
    TController& operator=(const TController&) = delete;
    ~TController() override;

    void Terminate() override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    bool EventHandler(TGuiMessage* message) override;

    virtual void Initialise(TCamera* camera, TMouse* mouse, TKeyboardBuffer* keyboardBuffer, const char* name,
                            TController* parent);
    virtual void ProcessGuiMouse();
    virtual void ProcessGuiGamepad();
    virtual uint32_t ProcessGuiKeyboard();
    virtual void ShowToolTip() {}
    virtual bool IsToolTipShowing() const { return false; }
    virtual void UpdateToolTip() {}

    // The 2D world's: its objects, then the controls.
    void Render() override;

    old::TMouseState* GetMouseState() { return mMouseState; }
    TControl* ClaimModalFocus(TControl* control);
    TControl* GetModalFocus() const { return mModal; }
    bool HasKeyboardFocus() const { return mFocus[0] != nullptr; }
    TControl* GetFocus(int type) const { return type >= 0 && type < NumFocusTypes ? mFocus[type] : nullptr; }
    TSpriteFactory* GetSpriteFactory() const { return mSpriteFactory; }
    TLightData* GetLighting() const { return mLighting; }

    bool PreProcessGuiMouse();
    void PostProcessGuiMouse();

    static void ConvertDevicePosToScreen(TVector2* position);
    static void ConvertScreenPosToDevice(TVector2* position);

protected:
    TControl* GetLastControl() const { return mHover; }
    int GetToolTipDelayMillis() const { return mToolTipDelay; }
    void SetToolTipDelayMillis(int millis) { mToolTipDelay = millis; }
    bool AreToolTipsEnabled() const { return mToolTipsEnabled; }
    void SetToolTipsEnabled(bool enabled) { mToolTipsEnabled = enabled; }

private:
    using TContainer::Initialise;
    bool ProcessMouseControl();
    void ClaimFocus(TControl* control, int type);
    void SetupRenderState();
    void SendGamepad(int button);

    int mLastActivityTime = 0;
    int mLastToolTipTime = 0;
    int mToolTipDelay = 1000;
    bool mToolTipsEnabled = false;
    TSpriteFactory* mSpriteFactory;
    TLightData* mLighting;
    TMouse* mMouse = nullptr;
    TKeyboardBuffer* mKeyboardBuffer = nullptr;
    TKeyboardEvents* mKeyboardEvents = nullptr;
    old::TMouseState* mMouseState;
    TControl* mFocus[NumFocusTypes] = {nullptr, nullptr, nullptr, nullptr};
    TControl* mModal = nullptr;
    TControl* mHover = nullptr;
    unsigned mRepeatDirection = 0;
    TTime mLastGamepadTime = TTime::Zero;
    TTime mRepeatInterval = TTime::MakeMilliSecondsFromInt(250);
};

class TControllerArray {
public:
    TControllerArray() = default;
    TControllerArray(const TControllerArray&) = default;
    TControllerArray& operator=(const TControllerArray&) = default;

    void Initialise(TMouse* mouse, TKeyboardBuffer* keyboardBuffer, T2DPosition* pointer, T2DWorld* world,
                    T2DClump* pointerSprite, bool fixedPointer);
    void Terminate();
    void AddController(TController* controller);
    void SetCurrentGC(TController* controller);
    void SafeSwitch(TController* controller) { mPending = controller; }
    void Update();
    void Render();
    // The device callback: keeps the current controller the screen's size.
    static bool UpdateControlTrans(void* array);

    TController* GetCurrent() const { return mCurrent; }
    const TLibVector<TController*>& GetControllers() const { return mControllers; }

private:
    void InitialiseController(TController* controller);

    TLibVector<TController*> mControllers;
    TController* mCurrent = nullptr;
    TController* mPending = nullptr;
    TMouse* mMouse = nullptr;
    T2DPosition* mPointer = nullptr;
    T2DWorld* mWorld = nullptr;
    T2DClump* mPointerSprite = nullptr;
    TKeyboardBuffer* mKeyboardBuffer = nullptr;
    bool mInitialised = false;
    bool mFixedPointer = false;
};

} // namespace tngui
