#pragma once
// TGuiController: the root of one GUI screen, its own parent. This holds
// what the controls of its tree rely on: the screen's mouse state, the key,
// scroll and mouse-button foci, the control last found under the mouse, the
// tooltip texts and forgetting a control that goes away. Opening, closing,
// rendering, the input passes and the message queue build on it.
#include "TarnBase/General/StringInt.h"
#include "TarnGUI/Framework/GuiElement.h"
#include "TarnGUI/Framework/MouseState.h"

class TGuiController : public TGuiElement {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TText;
    static constexpr int NumMouseButtonFoci = 4;

    TGuiController();
    TGuiController(const TGuiController& other);
    TGuiController& operator=(const TGuiController& other);

    TElementType GetElementType() override { return eGuiController; }
    // Both mark the top-level children as changed; removing also forgets
    // the control (ClearControlDependencies).
    void AddControl(TControl* control) override;
    void RemoveControl(TControl* control) override;

    // The text of a tooltip ID: the ID itself here; a derived controller
    // looks the text up.
    virtual void GetToolTipForID(TText& out, const TText& id) const { out = id; }

    // Forgets the control as key focus, scroll focus, control under the
    // mouse, mouse capture and mouse-button focus. The gamepad and modal
    // foci are not touched: a control holding one releases it itself.
    void ClearControlDependencies(TControl* control);

    TMouseState& GetMouseState() { return mMouseState; }
    TControl* GetKeyboardFocus() const { return mKeyFocus; }
    void SetKeyboardFocus(TControl* control) { mKeyFocus = control; }
    TControl* GetScrollFocus() const { return mScrollFocus; }
    void SetScrollFocus(TControl* control) { mScrollFocus = control; }
    TControl* GetLastGuiControlUnderMouse() const { return mUnderMouse; }
    // Button index 0 to 3; null outside.
    TControl* GetMouseButtonFocus(int button) const;
    void RelinquishMouseButtonFocus(int button, TControl* control);
    bool GetChildrenChanged() const { return mChildrenChanged; }

protected:
    TMouseState mMouseState;
    TControl* mKeyFocus = nullptr;
    TControl* mScrollFocus = nullptr;
    TControl* mMouseButtonFocus[NumMouseButtonFoci] = {nullptr, nullptr, nullptr, nullptr};
    TControl* mUnderMouse = nullptr;
    bool mChildrenChanged = false;
};
