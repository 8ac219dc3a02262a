#pragma once
// TGuiElement: a node of a GUI tree. The root is a GUI controller (its own
// parent); every other node is a control. An element knows where it sits in
// its parent, its world transform, its clip rectangles and its children in
// drawing order (back first); it does not own the children.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/GuiClipRegion.h"

#include <cstdint>

class TControl;
class TGuiMessage;
class TKeyboard;

class TGuiElement : public TBaseAllocator {
public:
    enum TElementType {
        eGuiElement = 0,
        eGuiController = 1,
        eControl = 2,
        eStatic = 3,
        eIcon = 4,
        eDialog = 5,
        eSimpleDialog = 6,
        eBorder = 7,
        eBorderRegion = 8,
        eButton = 9,
        eCheckBox = 10,
        eComboBox = 11,
        eListBox = 12,
        eListEntry = 13,
        eMenu = 14,
        eNumberField = 15,
        eRadioGroup = 16,
        eTextEdit = 17,
        eTrackBar = 18,
        eScrollBar = 19,
        eLineGraph = 20,
        eMenuBarItem = 21,
        eMenuPanelItem = 22,
        eSimpleButton = 23,
        eFileSelector = 24,
        eColourPicker = 25,
        eMenuBar = 26,
        eMenuPanel = 27,
        eSimpleIcon = 29,
    };

    enum : uint32_t {
        FlagVisible = 0x01,
        FlagClipped = 0x02,
        FlagHidden = 0x04,
        FlagWantsFocus = 0x08,
        FlagHasFocus = 0x10,
        FlagEnabled = 0x20,
        FlagAcceptsKeys = 0x40,
        FlagTangible = 0x80,
    };

    using TChildren = TLibVector<TControl*>;

    TGuiElement();
    TGuiElement(const TGuiElement& other);
    TGuiElement& operator=(const TGuiElement& other);

    // Virtual operations, in the order derived classes extend them.
    virtual ~TGuiElement();
    virtual TElementType GetElementType() { return eGuiElement; }
    virtual void VirtualMouseDown(int button) {}
    virtual void VirtualMouseUp(int button) {}
    virtual uint32_t DoKeyboard(const TKeyboard* keyboard);
    virtual void Update() {}
    // True: the message was not consumed and may go on; false: consumed.
    virtual bool EventHandler(TGuiMessage* message);
    virtual void AddControl(TControl* control);
    virtual void RemoveControl(TControl* control);
    virtual void BringToFront(TControl* control);
    virtual void SendToBack(TControl* control);
    virtual void MoveBehind(TControl* control, TControl* target, bool after);
    virtual void MoveAhead(TControl* control, TControl* target) { MoveBehind(control, target, true); }
    virtual TControl* GetPointOver(TVector2& point);
    virtual bool Contains(TControl* control);
    virtual bool HasModalFocus(TControl* control) { return false; }
    virtual void SetWorldTrans(const TMatrix4& matrix) { mWorldTrans = matrix; }
    virtual bool PerformClip();
    virtual void SetOriginInParent(const TVector2& origin, bool recurse);
    virtual TVector2 GetSize() { return mClipRegion.GetSize(); }

    // Sets the parent only; the parent's children are not touched.
    void Initialize(TGuiElement* parent) { mParent = parent; }
    void SetParent(TGuiElement* parent) { mParent = parent; }
    // For the copy of a control that holds parts by value: the copied
    // children list still names the source's part; it names this element's
    // own part instead, and that part, copied with the source as its parent,
    // takes this element.
    void AdoptCopiedPart(const TGuiElement& source, const TControl& sourcePart, TControl& ownPart);
    TGuiElement* GetParent() const { return mParent; }
    bool IsRoot() const { return mParent == this; }
    TChildren* GetChildren() { return &mChildren; }

    TMatrix4* GetWorldTrans() { return &mWorldTrans; }
    TGuiClipRegion* GetClipRegion() { return &mClipRegion; }
    TGuiClipRegion* GetWorldClipRegion() { return &mWorldClipRegion; }

    const TVector3& GetControlTrans() const { return mControlTrans; }
    TVector2 GetControlTrans2D() const { return TVector2(mControlTrans.x, mControlTrans.y); }
    TVector2* GetControlScale() { return &mControlScale; }
    TVector2* GetScrollOffset() { return &mScrollOffset; }
    void SetScrollOffset(TVector2& offset);
    const TVector2& GetOriginInParent() const { return mOriginInParent; }

    // Each stores the floor of every position component given (whole units),
    // the scale where given, then updates the world transform.
    void SetControlTrans(const TVector2& position, bool recurse);
    void SetControlTrans(const TVector2& position, const TVector2& scale, bool recurse);
    void SetControlTrans(const TVector3& position, bool recurse);
    void SetControlTrans(const TVector3& position, const TVector2& scale, bool recurse);
    void UpdateControlTrans(bool recurse);

    // This element or the nearest ancestor below the root of that type.
    TGuiElement* FindParent(TElementType type);
    // The front-most child that is not hidden.
    TControl* GetFrontMostControl();

    void SetFlag(uint32_t mask, bool on) { mFlags = on ? (mFlags | mask) : (mFlags & ~mask); }
    bool IsFlag(uint32_t mask) const { return (mFlags & mask) != 0; }
    uint32_t GetFlags() const { return mFlags; }
    void SetVisible(bool visible) { SetFlag(FlagVisible, visible); }
    bool IsVisible() const { return IsFlag(FlagVisible); }
    void SetClipped(bool clipped) { SetFlag(FlagClipped, clipped); }
    bool GetClipped() const { return IsFlag(FlagClipped); }

protected:
    TVector3 mControlTrans{0.0f, 0.0f, 0.0f};
    TVector2 mControlScale{1.0f, 1.0f};
    TVector2 mScrollOffset{0.0f, 0.0f};
    TVector2 mOriginInParent{0.0f, 0.0f};
    TGuiElement* mParent = nullptr;
    TChildren mChildren;
    uint32_t mFlags = FlagVisible | FlagClipped;
    TMatrix4 mWorldTrans;
    TGuiClipRegion mClipRegion;
    TGuiClipRegion mWorldClipRegion;

private:
    // The message this element is handing down to its children, if any. A
    // child's default routing would send that message back up here and it
    // would bounce between the two for ever; a message that arrives from the
    // element that is handing it down goes no further instead. Not copied.
    TGuiMessage* mMessageGoingDown = nullptr;

    bool PassToChildren(TGuiMessage* message);
    TLibVector<TControl*>::iterator FindChild(TControl* control);
};
