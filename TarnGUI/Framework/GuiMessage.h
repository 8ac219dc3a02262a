#pragma once
// The GUI messages: what controls tell each other and their dialogs. Each is
// a 32-bit type code and the element it comes from, plus the fields of its
// kind. Types with bit 31 set are made on the heap by their sender and
// deleted by the GUI frame once dispatched; every other message belongs to
// its sender, which keeps it alive until it has been handled.
//
// Propagating messages (TGuiPropagatingMessage) can tell whether they passed
// through an element on their way up from the source.
//
// Every class has its type code as `Type`. Types 1 to 3 are the list box's
// own messages and live with the list box.
#include "Middleware/TarnInput/Gamepad.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TControl;
class TGuiElement;

class TGuiMessage : public TBaseAllocator {
public:
    using GuiMessageID = uint32_t;
    static constexpr GuiMessageID DeleteableBit = 0x80000000u;

    TGuiMessage(GuiMessageID type, TGuiElement* source) : mType(type), mSource(source) {}
    TGuiMessage(const TGuiMessage&) = default;
    TGuiMessage& operator=(const TGuiMessage&) = default;
    virtual ~TGuiMessage() = default;

    GuiMessageID GetMessageID() const { return mType; }
    TGuiElement* GetFrom() const { return mSource; }
    bool IsFrom(const TGuiElement* element) const { return mSource == element; }
    bool IsDeleteable() const { return (mType & DeleteableBit) != 0; }
    // A queued message whose source is destroyed before dispatch keeps no
    // pointer to it and is not dispatched.
    void ForgetSource() {
        mSource = nullptr;
        mSourceGone = true;
    }
    bool IsSourceGone() const { return mSourceGone; }

private:
    GuiMessageID mType;
    TGuiElement* mSource;
    bool mSourceGone = false;
};

class TGuiPropagatingMessage : public TGuiMessage {
public:
    using TGuiMessage::TGuiMessage;

    // The element is the source or one of its ancestors. The walk up ends
    // at the root (its own parent) or at an element without a parent.
    bool IsVia(const TGuiElement* element) const;
};

// Plain messages ------------------------------------------------------------

class TGuiCheckBoxMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 4;
    TGuiCheckBoxMessage(TGuiElement* source, bool checked) : TGuiMessage(Type, source), mChecked(checked) {}

    bool GetCheckStatus() const { return mChecked; }
    TGuiElement* GetCheckBox() const { return GetFrom(); }

private:
    bool mChecked;
};

class TGuiScrollBarMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 5;
    TGuiScrollBarMessage(TGuiElement* source, int flags, float dragDistance)
        : TGuiMessage(Type, source), mFlags(flags), mDragDistance(dragDistance) {}

    int GetFlags() const { return mFlags; }
    float GetDragDistance() const { return mDragDistance; }

private:
    int mFlags;
    float mDragDistance;
};

class TGuiButtonClickMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 6;
    explicit TGuiButtonClickMessage(TGuiElement* source) : TGuiMessage(Type, source) {}
};

// The source is the menu (any element, so that this header needs no menu).
class TGuiMenuMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 7;
    TGuiMenuMessage(TGuiElement* menu, uint32_t menuID, int item) : TGuiMenuMessage(Type, menu, menuID, item) {}

    int GetItem() const { return mItem; }
    uint32_t GetMenuID() const { return mMenuID; }

protected:
    TGuiMenuMessage(GuiMessageID type, TGuiElement* menu, uint32_t menuID, int item)
        : TGuiMessage(type, menu), mItem(item), mMenuID(menuID) {}

private:
    int mItem;
    uint32_t mMenuID;
};

class TGuiMenuMoveMessage : public TGuiMenuMessage {
public:
    static constexpr GuiMessageID Type = 8;
    TGuiMenuMoveMessage(TGuiElement* menu, uint32_t menuID, int item) : TGuiMenuMessage(Type, menu, menuID, item) {}
};

class TGuiComboButtonMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 9;
    TGuiComboButtonMessage(TGuiElement* source, bool opening) : TGuiMessage(Type, source), mOpening(opening) {}

    bool IsOpening() const { return mOpening; }

private:
    bool mOpening;
};

class TGuiComboListMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 10;
    TGuiComboListMessage(TGuiElement* source, int id) : TGuiMessage(Type, source), mId(id) {}

    int GetId() const { return mId; }

private:
    int mId;
};

class TGuiKeyMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 11;
    TGuiKeyMessage(TGuiElement* source, TKeyboardBuffer* buffer, int key)
        : TGuiMessage(Type, source), mKbdBuf(buffer), mKey(key) {}

    TKeyboardBuffer* GetKdbBuf() const { return mKbdBuf; }
    int GetKeyPressed() const { return mKey; }
    char GetAscii() const { return TKeyboardBuffer::ToAscii(mKey, false); }
    // False without a buffer: no modifier can be known to be held.
    bool CheckModifier(int modifier, bool exact) const {
        return mKbdBuf && mKbdBuf->CheckModifier(static_cast<TModifier>(modifier), exact);
    }

private:
    TKeyboardBuffer* mKbdBuf;
    int mKey;
};

// A typed key from the window system: a character or a virtual-key code.
class TGuiTextKeyMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 12;
    TGuiTextKeyMessage(TGuiElement* source, int key, bool virtualKey)
        : TGuiMessage(Type, source), mKey(key), mVKey(virtualKey) {}

    int GetKeyPressed() const { return mKey; }
    bool IsVKey() const { return mVKey; }
    bool IsChar() const { return !mVKey && mKey >= 32 && mKey < 256; }

private:
    int mKey;
    bool mVKey;
};

// Focus messages go straight to the control concerned. The lose messages
// name the control about to gain the focus (null when none).
class TGuiLoseKeyFocusMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 14;
    TGuiLoseKeyFocusMessage(TGuiElement* losing, TControl* gaining) : TGuiMessage(Type, losing), mGain(gaining) {}

    TControl* GetGainControl() const { return mGain; }

private:
    TControl* mGain;
};

class TGuiGainKeyFocusMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 15;
    explicit TGuiGainKeyFocusMessage(TGuiElement* gaining) : TGuiMessage(Type, gaining) {}
};

class TGuiLoseScrollFocusMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 16;
    TGuiLoseScrollFocusMessage(TGuiElement* losing, TControl* gaining) : TGuiMessage(Type, losing), mGain(gaining) {}

    TControl* GetGainControl() const { return mGain; }

private:
    TControl* mGain;
};

class TGuiGainScrollFocusMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 17;
    explicit TGuiGainScrollFocusMessage(TGuiElement* gaining) : TGuiMessage(Type, gaining) {}
};

class TGuiWheelScrollMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 18;
    TGuiWheelScrollMessage(TGuiElement* source, bool movedUp, int units)
        : TGuiMessage(Type, source), mMovedUp(movedUp), mUnits(units) {}

    bool GetMovedUp() const { return mMovedUp; }
    int GetUnits() const { return mUnits; }

private:
    bool mMovedUp;
    int mUnits;
};

class TGuiNumberFieldMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 19;
    explicit TGuiNumberFieldMessage(TGuiElement* source) : TGuiMessage(Type, source) {}
};

// Asks the dialog of the given ID whether it is hidden. The dialog that
// recognises its ID fills in the answer; until then the answer is "not
// hidden" and no dialog.
class TGuiIsDialogHiddenMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 20;
    explicit TGuiIsDialogHiddenMessage(uint32_t dialogID) : TGuiMessage(Type, nullptr), mDialogID(dialogID) {}

    uint32_t GetDialogID() const { return mDialogID; }
    bool GetAnswer() const { return mHidden; }
    TControl* GetAnswerDialog() const { return mDialog; }
    void SetAnswer(TControl* dialog, bool hidden) {
        mDialog = dialog;
        mHidden = hidden;
    }

private:
    uint32_t mDialogID;
    bool mHidden = false;
    TControl* mDialog = nullptr;
};

// Broadcast when a control takes a mouse button's focus.
class TGuiMouseButtonFocusClaimedMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 21;
    TGuiMouseButtonFocusClaimedMessage(int button, TControl* claimer)
        : TGuiMessage(Type, nullptr), mClaimer(claimer), mButton(button) {}

    TControl* GetClaimer() const { return mClaimer; }
    int GetButton() const { return mButton; }

private:
    TControl* mClaimer;
    int mButton;
};

class TGuiTextEditMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 22;
    explicit TGuiTextEditMessage(TGuiElement* source) : TGuiMessage(Type, source) {}
};

class TGuiFileSelectorMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 23;
    explicit TGuiFileSelectorMessage(TGuiElement* source) : TGuiMessage(Type, source) {}
};

class TGuiColourPickerMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 24;
    explicit TGuiColourPickerMessage(TGuiElement* source) : TGuiMessage(Type, source) {}
};

class TGuiGamepadMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 25;
    TGuiGamepadMessage(TGuiElement* source, TGamepad::TPadButton button) : TGuiMessage(Type, source), mButton(button) {}

    TGamepad::TPadButton GetButtonPressed() const { return mButton; }

private:
    TGamepad::TPadButton mButton;
};

// Propagating messages --------------------------------------------------------

class TGuiTrackBarMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 26;
    explicit TGuiTrackBarMessage(TGuiElement* source) : TGuiPropagatingMessage(Type, source) {}
};

class TGuiHyperlinkMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 27;
    TGuiHyperlinkMessage(TGuiElement* source, void* data) : TGuiPropagatingMessage(Type, source), mData(data) {}

    void* GetData() const { return mData; }

private:
    void* mData;
};

class TGuiUserMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 28;
    TGuiUserMessage(TGuiElement* source, uint32_t userID, void* data)
        : TGuiPropagatingMessage(Type, source), mUserID(userID), mData(data) {}

    uint32_t GetUserMessageID() const { return mUserID; }
    void* GetUserData() const { return mData; }

private:
    uint32_t mUserID;
    void* mData;
};

// A mouse button did something over the source; the point is the cursor in
// screen units.
class TGuiMouseClickMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 0x10000001;
    TGuiMouseClickMessage(TGuiElement* source, const TVector2& point)
        : TGuiPropagatingMessage(Type, source), mPoint(point) {}

    TVector2 GetMouseCoord() const { return mPoint; }
    // The point in the control's own units: its world translation taken
    // off, divided by its world scale (a rotation is not undone).
    TVector2 GetMouseCoord(TControl* control) const;

private:
    TVector2 mPoint;
};

class TGuiMouseEnterMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 0x10000002;
    explicit TGuiMouseEnterMessage(TGuiElement* source) : TGuiPropagatingMessage(Type, source) {}
};

class TGuiMouseLeaveMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 0x10000003;
    explicit TGuiMouseLeaveMessage(TGuiElement* source) : TGuiPropagatingMessage(Type, source) {}
};

// Deleteable messages: made with new, deleted after queued dispatch ----------

class TGuiDialogClosingMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000001;
    explicit TGuiDialogClosingMessage(TGuiElement* dialog) : TGuiMessage(Type, dialog) {}
};

class TGuiDialogOpeningMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000002;
    explicit TGuiDialogOpeningMessage(TGuiElement* dialog) : TGuiMessage(Type, dialog) {}
};

class TGuiDialogMinimizingMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000003;
    explicit TGuiDialogMinimizingMessage(TGuiElement* dialog) : TGuiMessage(Type, dialog) {}
};

// Orders to the dialog of an ID (a name's resource ID); no source.
class TGuiCloseDialogMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000004;
    explicit TGuiCloseDialogMessage(uint32_t dialogID) : TGuiMessage(Type, nullptr), mDialogID(dialogID) {}

    uint32_t GetDialogID() const { return mDialogID; }

private:
    uint32_t mDialogID;
};

class TGuiMinimizeDialogMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000005;
    explicit TGuiMinimizeDialogMessage(uint32_t dialogID) : TGuiMessage(Type, nullptr), mDialogID(dialogID) {}

    uint32_t GetDialogID() const { return mDialogID; }

private:
    uint32_t mDialogID;
};

class TGuiHideDialogMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000006;
    TGuiHideDialogMessage(uint32_t dialogID, bool hide)
        : TGuiMessage(Type, nullptr), mDialogID(dialogID), mHide(hide) {}

    uint32_t GetDialogID() const { return mDialogID; }
    bool GetHide() const { return mHide; }

private:
    uint32_t mDialogID;
    bool mHide;
};

// Asks the dialog manager to add a control under a name, at an index, once
// only when unique is set. The message keeps its own copy of the name.
class TGuiDMAddControlMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000007;
    TGuiDMAddControlMessage(TControl* control, const TString& name, int index, bool unique)
        : TGuiMessage(Type, nullptr), mControl(control), mName(name), mIndex(index), mUnique(unique) {}

    TControl* GetControl() const { return mControl; }
    const TString& GetName() const { return mName; }
    int GetIndex() const { return mIndex; }
    bool GetUnique() const { return mUnique; }

private:
    TControl* mControl;
    TString mName;
    int mIndex;
    bool mUnique;
};

class TGuiDMRemoveControlMessage : public TGuiMessage {
public:
    static constexpr GuiMessageID Type = 0x80000008;
    explicit TGuiDMRemoveControlMessage(TControl* control) : TGuiMessage(Type, nullptr), mControl(control) {}

    TControl* GetControl() const { return mControl; }

private:
    TControl* mControl;
};
