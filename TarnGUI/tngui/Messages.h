/*
 * Pairs message classes with numeric codes: a handler switches on the code, then casts the
 * TGuiMessage pointer down to the class that holds the data, so code and class must agree.
 * Payloads are set by the constructors, and a few messages also let a handler write back into
 * them, through mAnswer, BlockFocusChange() or SetToolTip(). Controls, mouse state and user data
 * travel as raw pointers that are not released here, so they must stay valid while the message is
 * handled. Classes built on TGuiPropagatingMessage can also be asked whether their source lies
 * below a given control.
 */
#pragma once
// The tngui message family (namespace tngui::old): a type code and a source
// control, plus what each kind carries. A message is built by its sender and
// handed to a control's EventHandler, which consumes it (false) or passes it
// up to the parent.
#include <cstdint>

#include "Middleware/TarnInput/Gamepad.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

class TKeyboardBuffer;
class TMenu;

namespace tngui {

class TControl;
typedef uint32_t TControlFlags;

namespace old {

class TMouseState;

class TGuiMessage : public TBaseAllocator {
public:
    // Unsigned and 32 bits wide, so the codes from 0x80000001 up fit and their top bit can be
    // tested in IsDeleteable().
    typedef uint32_t GuiMessageID;
    // The values fall into three groups: small numbers, mouse codes with bit 28 set, and dialog
    // codes with bit 31 set. A new code must go into the right group, because IsDeleteable()
    // decides by bit 31 alone.
    enum : GuiMessageID {
        CheckBox = 4,
        ScrollBar = 5,
        ButtonClick = 6,
        Menu = 7,
        MenuMove = 8,
        ComboButton = 9,
        ComboList = 10,
        Key = 11,
        TextKey = 12,
        WheelScroll = 14,
        NumberField = 15,
        IsDialogHidden = 16,
        MouseButtonFocusClaimed = 17,
        TextEdit = 18,
        FileSelector = 19,
        ColourPicker = 20,
        Gamepad = 21,
        TrackBar = 22,
        Hyperlink = 23,
        User = 24,
        ClaimFocus = 25,
        ReleaseFocus = 26,
        MayFocusMove = 27,
        FocusLost = 28,
        FocusGained = 29,
        Initialised = 30,
        Terminating = 31,
        SetFlag = 32,
        FlagChanged = 33,
        BlendColourChanged = 34,
        SizeChanged = 36,
        RotationChanged = 37,
        BringToFront = 38,
        SendToBack = 39,
        RestoreRenderState = 41,
        Action = 42,
        MouseClick = 0x10000001,
        MouseEnter = 0x10000002,
        MouseLeave = 0x10000003,
        DialogClosing = 0x80000001,
        DialogOpening = 0x80000002,
        DialogMinimizing = 0x80000003,
        CloseDialog = 0x80000004,
        MinimizeDialog = 0x80000005,
        HideDialog = 0x80000006,
    };

    TGuiMessage(GuiMessageID type, TControl* source) : mType(type), mSource(source) {}
    // Virtual because some derived messages own a TText, which must be destroyed even when the
    // message is deleted through a TGuiMessage pointer.
    virtual ~TGuiMessage() = default;

    GuiMessageID GetMessageID() const { return mType; }
    // Null for messages built without a source, such as the dialog ID family, so test it before
    // use.
    TControl* GetFrom() const { return mSource; }
    bool IsFrom(const TControl* control) const { return mSource == control; }
    // CloseDialog, 0x80000004, keeps bit 31 under the mask and gives true; MouseClick, 0x10000001,
    // gives 0 and so false.
    bool IsDeleteable() const { return (mType & 0x80000000u) != 0; }

private:
    // Chosen once at construction and not changed later. Handlers rely on it to pick the class for
    // a static_cast, so a wrong code here makes them read the wrong fields.
    GuiMessageID mType;
    TControl* mSource;
};

class TGuiPropagatingMessage : public TGuiMessage {
public:
    using TGuiMessage::TGuiMessage;
    // The control is the source or one of its ancestors.
    bool IsVia(const TControl* control) const;
};

class TGuiCheckBoxMessage : public TGuiMessage {
public:
    TGuiCheckBoxMessage(TControl* control, bool checked) : TGuiMessage(CheckBox, control), mChecked(checked) {}
    bool GetCheckStatus() const { return mChecked; }
    TControl* GetCheckBox() const { return GetFrom(); }

private:
    bool mChecked;
};

class TGuiScrollBarMessage : public TGuiMessage {
public:
    TGuiScrollBarMessage(TControl* control, int flags, float dragDistance)
        : TGuiMessage(ScrollBar, control), mFlags(flags), mDragDistance(dragDistance) {}
    int GetFlags() const { return mFlags; }
    float GetDragDistance() const { return mDragDistance; }

private:
    int mFlags;
    float mDragDistance;
};

class TGuiButtonClickMessage : public TGuiMessage {
public:
    explicit TGuiButtonClickMessage(TControl* control) : TGuiMessage(ButtonClick, control) {}
};

class TGuiMenuMessage : public TGuiMessage {
public:
    // TMenu is only declared ahead here, so the compiler cannot convert it to a TControl by
    // itself. The cast keeps the address unchanged, which requires the TControl part to lie at the
    // start of a TMenu. The last parameter lets a derived message reuse the payload under another
    // code.
    TGuiMenuMessage(TMenu* menu, unsigned long menuID, int item, GuiMessageID type = Menu)
        : TGuiMessage(type, reinterpret_cast<TControl*>(menu)), mItem(item), mMenuID(menuID) {}
    int GetItem() const { return mItem; }
    unsigned long GetMenuID() const { return mMenuID; }

private:
    int mItem;
    unsigned long mMenuID;
};

class TGuiMenuMoveMessage : public TGuiMenuMessage {
public:
    // Same payload as a menu message but under code 8, so a handler that tests for Menu does not
    // see it.
    TGuiMenuMoveMessage(TMenu* menu, unsigned long menuID, int item) : TGuiMenuMessage(menu, menuID, item, MenuMove) {}
};

class TGuiComboButtonMessage : public TGuiMessage {
public:
    TGuiComboButtonMessage(TControl* control, bool opening) : TGuiMessage(ComboButton, control), mOpening(opening) {}
    bool IsOpening() const { return mOpening; }

private:
    bool mOpening;
};

class TGuiComboListMessage : public TGuiMessage {
public:
    TGuiComboListMessage(TControl* control, int id) : TGuiMessage(ComboList, control), mID(id) {}
    int GetId() const { return mID; }

private:
    int mID;
};

class TGuiKeyMessage : public TGuiMessage {
public:
    TGuiKeyMessage(TControl* control, TKeyboardBuffer* buffer, int key)
        : TGuiMessage(Key, control), mBuffer(buffer), mKey(key) {}
    // May be null if the sender passed no buffer; CheckModifier() allows for that, and direct
    // users must too.
    TKeyboardBuffer* GetKdbBuf() const { return mBuffer; }
    int GetKeyPressed() const { return mKey; }
    char GetAscii() const;
    bool CheckModifier(int modifier, bool exact) const;

private:
    TKeyboardBuffer* mBuffer;
    int mKey;
};

class TGuiTextKeyMessage : public TGuiMessage {
public:
    TGuiTextKeyMessage(TControl* control, int key, bool virtualKey)
        : TGuiMessage(TextKey, control), mKey(key), mVirtualKey(virtualKey) {}
    int GetKeyPressed() const { return mKey; }
    bool IsVKey() const { return mVirtualKey; }
    // Key 65 sent as a character passes, key 13 fails as a control code below 32, and 65 sent as a
    // virtual key fails because it names a key and not a character.
    bool IsChar() const { return !mVirtualKey && mKey >= 32 && mKey <= 255; }

private:
    int mKey;
    bool mVirtualKey;
};

class TGuiWheelScrollMessage : public TGuiMessage {
public:
    // Direction and amount are stored exactly as given, and nothing here ties the sign of units to
    // movedUp, so a reader should take the direction from GetMovedUp().
    TGuiWheelScrollMessage(TControl* control, bool movedUp, int units)
        : TGuiMessage(WheelScroll, control), mMovedUp(movedUp), mUnits(units) {}
    bool GetMovedUp() const { return mMovedUp; }
    int GetUnits() const { return mUnits; }

private:
    bool mMovedUp;
    int mUnits;
};

// Messages that carry nothing beyond their code and source.
template <TGuiMessage::GuiMessageID Code, class TBase = TGuiMessage>
class TGuiPlainMessage : public TBase {
public:
    // Works with a TBase that can be constructed from a code and a source; TGuiPropagatingMessage
    // qualifies because it inherits the constructors of TGuiMessage.
    explicit TGuiPlainMessage(TControl* control) : TBase(Code, control) {}
};

typedef TGuiPlainMessage<TGuiMessage::NumberField> TGuiNumberFieldMessage;
typedef TGuiPlainMessage<TGuiMessage::TextEdit> TGuiTextEditMessage;
typedef TGuiPlainMessage<TGuiMessage::FileSelector> TGuiFileSelectorMessage;
typedef TGuiPlainMessage<TGuiMessage::ColourPicker> TGuiColourPickerMessage;
// The second argument swaps the base class, which gives this message and the enter and leave
// messages below IsVia(), so an ancestor can recognise events from its descendants.
typedef TGuiPlainMessage<TGuiMessage::TrackBar, TGuiPropagatingMessage> TGuiTrackBarMessage;
typedef TGuiPlainMessage<TGuiMessage::MouseEnter, TGuiPropagatingMessage> TGuiMouseEnterMessage;
typedef TGuiPlainMessage<TGuiMessage::MouseLeave, TGuiPropagatingMessage> TGuiMouseLeaveMessage;
typedef TGuiPlainMessage<TGuiMessage::DialogClosing> TGuiDialogClosingMessage;
typedef TGuiPlainMessage<TGuiMessage::DialogOpening> TGuiDialogOpeningMessage;
typedef TGuiPlainMessage<TGuiMessage::DialogMinimizing> TGuiDialogMinimizingMessage;

class TGuiIsDialogHiddenMessage : public TGuiMessage {
public:
    // A question about a dialog known only by its number, hence the null source.
    explicit TGuiIsDialogHiddenMessage(unsigned long id) : TGuiMessage(IsDialogHidden, nullptr), mID(id) {}
    unsigned long GetId() const { return mID; }
    // The reply slot, public so that a handler can fill it. It starts as false, so a question
    // nobody answers reads as not hidden.
    bool mAnswer = false;

private:
    unsigned long mID;
};

class TGuiMouseButtonFocusClaimedMessage : public TGuiMessage {
public:
    // The control goes into its own field and the source stays null, so GetFrom() and IsFrom()
    // cannot identify the claimant; use GetControl().
    TGuiMouseButtonFocusClaimedMessage(int button, TControl* control)
        : TGuiMessage(MouseButtonFocusClaimed, nullptr), mControl(control), mButton(button) {}
    TControl* GetControl() const { return mControl; }
    int GetButtonPressed() const { return mButton; }

private:
    TControl* mControl;
    int mButton;
};

class TGuiGamepadMessage : public TGuiMessage {
public:
    TGuiGamepadMessage(TControl* control, TGamepad::TPadButton button)
        : TGuiMessage(Gamepad, control), mButton(button) {}
    TGamepad::TPadButton GetButtonPressed() const { return mButton; }

private:
    TGamepad::TPadButton mButton;
};

class TGuiHyperlinkMessage : public TGuiPropagatingMessage {
public:
    TGuiHyperlinkMessage(TControl* control, void* data) : TGuiPropagatingMessage(Hyperlink, control), mData(data) {}
    // The meaning and lifetime of the pointer are a matter between sender and receiver; the
    // message just hands it on.
    void* GetData() const { return mData; }

private:
    void* mData;
};

class TGuiUserMessage : public TGuiPropagatingMessage {
public:
    // User messages share the single code User, so a receiver must check GetUserMessageID() before
    // it casts the data pointer to a type.
    TGuiUserMessage(TControl* control, unsigned long userID, void* data)
        : TGuiPropagatingMessage(User, control), mUserID(userID), mData(data) {}
    unsigned long GetUserMessageID() const { return mUserID; }
    void* GetUserData() const { return mData; }

private:
    unsigned long mUserID;
    void* mData;
};

class TGuiFocusMessage : public TGuiMessage {
public:
    enum TFocusType : int { Keyboard = 0, MouseWheel = 1, GamepadFocus = 2, Other = 3 };

    // Claim (25) or release (26) by the control itself.
    TGuiFocusMessage(GuiMessageID code, TControl* control, TFocusType type)
        : TGuiMessage(code, control), mToLose(code == ReleaseFocus ? control : nullptr),
          mToGain(code == ReleaseFocus ? nullptr : control), mType(type) {}
    // 27 to 29, sent by the controller.
    TGuiFocusMessage(GuiMessageID code, TControl* control, TFocusType type, TControl* toLose, TControl* toGain)
        : TGuiMessage(code, control), mToLose(toLose), mToGain(toGain), mType(type) {}

    TControl* ControlToLose() const { return mToLose; }
    TControl* ControlToGain() const { return mToGain; }
    TFocusType FocusType() const { return mType; }
    // Starts as true, and one call to BlockFocusChange() makes it false for good, so a later
    // handler cannot undo an earlier refusal.
    bool CanLoseFocus() const { return mCanLoseFocus; }
    // A control asked whether it may lose the focus (27) refuses this way.
    void BlockFocusChange() { mCanLoseFocus = false; }

private:
    // The three-argument constructor fills one side only: code 26 puts the control here and leaves
    // mToGain null, while another code, such as 25, does the reverse. Users of these pointers must
    // therefore expect null.
    TControl* mToLose;
    TControl* mToGain;
    TFocusType mType;
    bool mCanLoseFocus = true;
};

class TGuiFlagMessage : public TGuiMessage {
public:
    TGuiFlagMessage(GuiMessageID code, TControl* control, TControlFlags bits, bool setting)
        : TGuiMessage(code, control), mBits(bits), mSetting(setting) {}
    TControlFlags Flag() const { return mBits; }
    bool SettingP() const { return mSetting; }
    // True when at least one bit is shared: mBits 0x6 tested with 0x2 gives true, with 0x1 false.
    bool ChangingThisFlagP(TControlFlags bits) const { return (mBits & bits) != 0; }
    bool SettingThisFlagP(TControlFlags bits) const { return ChangingThisFlagP(bits) && mSetting; }
    // Not the opposite of SettingThisFlagP(): when the message does not concern the given bits,
    // both return false.
    bool ClearingThisFlagP(TControlFlags bits) const { return ChangingThisFlagP(bits) && !mSetting; }

private:
    TControlFlags mBits;
    bool mSetting;
};

class TActionMessage : public TGuiMessage {
public:
    typedef TString TText;
    TActionMessage(const char* action, TControl* control) : TGuiMessage(Action, control), mAction(action) {}
    const TText& GetAction() const { return mAction; }

private:
    TText mAction;
};

class TGuiMouseClickMessage : public TGuiPropagatingMessage {
public:
    TGuiMouseClickMessage(TControl* control, TMouseState* state)
        : TGuiPropagatingMessage(MouseClick, control), mState(state) {}
    // The state is shared and not copied, so a handler can leave requests in it; TScrollPane
    // starts a drag by writing mDragControl and mDragButton there.
    TMouseState* MouseState() const { return mState; }
    // The pointer in the control's own units (rotation not undone).
    TVector2 GetMouseCoord(const TControl* control) const;

private:
    TMouseState* mState;
};

class TGuiDialogIDMessage : public TGuiMessage {
public:
    // Dialogs are addressed by number here, so the source is null and a receiver has to go by
    // GetId().
    TGuiDialogIDMessage(GuiMessageID code, unsigned long id) : TGuiMessage(code, nullptr), mID(id) {}
    unsigned long GetId() const { return mID; }

private:
    unsigned long mID;
};

class TGuiCloseDialogMessage : public TGuiDialogIDMessage {
public:
    explicit TGuiCloseDialogMessage(unsigned long id) : TGuiDialogIDMessage(CloseDialog, id) {}
};

class TGuiMinimizeDialogMessage : public TGuiDialogIDMessage {
public:
    explicit TGuiMinimizeDialogMessage(unsigned long id) : TGuiDialogIDMessage(MinimizeDialog, id) {}
};

class TGuiHideDialogMessage : public TGuiDialogIDMessage {
public:
    // The code is HideDialog for both values of the flag, so a receiver must read GetHide()
    // instead of going by the code alone.
    TGuiHideDialogMessage(unsigned long id, bool hide) : TGuiDialogIDMessage(HideDialog, id), mHide(hide) {}
    bool GetHide() const { return mHide; }

private:
    bool mHide;
};

class TGuiToolTipMessage : public TGuiMessage {
public:
    typedef TString TText;
    // The code comes from the caller because one class serves more than one purpose: the text can
    // be read with ToolTip() or replaced by a handler with SetToolTip().
    TGuiToolTipMessage(GuiMessageID code, TControl* control, const TText& text)
        : TGuiMessage(code, control), mText(text) {}
    void ToolTip(TText& out) const { out = mText; }
    void SetToolTip(TText& text) { mText = text; }

private:
    TText mText;
};

} // namespace old
} // namespace tngui
