#pragma once
// TDialog: the window of the classic GUI. An optional frame (title bar,
// title, close box, lower icon, minimiser, resize handle, two scroll bars,
// background picture) around a container, "SubControls", that holds every
// control added to the dialog. Dialogs are dragged by the title bar,
// resized by the handle, rolled up to the title bar ("compressed"), lowered,
// closed, minimised and hidden, and answer the messages that close,
// minimise, hide or query a dialog by the ID of its name.
//
// The frame parts are held by value and are children of the dialog itself.
//
// Copies: the frame parts and the sub-controls container are copied into the
// copy's own, which take the copy as their parent and replace the source's in
// its children; the copy's scroll info moves the copy's container and talks
// to the copy's bars. The image set is shared with a reference of the copy's
// own. The controls added to the dialog are not the dialog's: the copy's
// container lists the same controls (they keep their parent), as do the
// focus pointers and the sound properties. Parent and controller links are
// copied as they are.
#include <cstdint>

#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/ScrollBar.h"
#include "TarnGUI/Controls/Static.h"

class TGuiMouseClickMessage;
class TImageSet;
class TSfxProperties;

class TDialog : public TControl {
public:
    enum : uint32_t {
        FlagTitleBar = 0x001,
        FlagCloseBox = 0x002,
        FlagLowerIcon = 0x004,
        FlagTitle = 0x008,
        FlagResize = 0x010,
        FlagVertScroll = 0x020,
        FlagHorizScroll = 0x040,
        FlagCoolTitle = 0x080,
        FlagMinimizer = 0x100,
        FlagBackground = 0x200,
        DefaultFlags = 0x30F,
    };
    // Ways JustifyControl moves a control when the dialog is resized.
    enum LTCtrlJust { JustNone = 0, JustX = 1, JustY = 2, JustXY = 3 };

    TDialog();
    TDialog(const TDialog& other);
    TDialog& operator=(const TDialog& other);
    ~TDialog() override;

    TElementType GetElementType() override { return eDialog; }
    TCSType GetSettingsType() override { return eCSDialog; }
    void VirtualMouseDown(int button) override;
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // Controls added to the dialog go into its sub-controls.
    void AddControl(TControl* control) override;
    void RemoveControl(TControl* control) override;
    TVector2 GetSize() override { return mSize; }
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    void ApplySettings(TControlSettings* settings) override;
    TControl* GetControlByNameAndParent(const TText& name, const TText& parentName) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;
    void SetSoundName(const TText& name) override;

    // Operations of the dialog, in the order subclasses extend them.
    // Open and Close tell the controller's controls at once; Close also
    // marks the dialog for deletion.
    virtual void Open();
    virtual void Close();
    virtual void Lower();
    // Queues the minimising message; its handler decides what it means.
    virtual void Minimize();
    // A direct sub-control, or "Background"; names compared exactly.
    virtual TControl* GetControlByName(const TText& name);
    virtual TControl* GetControlByHashedName(uint32_t id);

    // The frame children of the flags set.
    void Create();
    void SetCompressed(bool compressed);
    void ToggleCompressed() { SetCompressed(!mCompressed); }
    bool IsCompressed() const { return mCompressed; }
    // The controller's focus goes to what this dialog last had.
    void ClaimFocus();
    // Hands the focus this dialog holds on to the front-most dialog.
    void LoseFocusToFront();

    TControl* GetSubControls() { return &mSubControls; }
    TControl* GetKeyboardFocus() const { return mKeyboardFocus; }
    TControl* GetScrollFocus() const { return mScrollFocus; }
    TImageSet* GetImageSet() const { return mImageSet; }
    float GetTitleBarHeight() const { return mTitleBarHeight; }
    void SetShortName(const TText& name) { mShortName = name; }
    const TText& GetShortName() const { return mShortName; }
    void SetManaged(bool managed) { mManaged = managed; }
    bool IsManaged() const { return mManaged; }
    // Flags = (flags without the mask bits) exclusive-or value.
    void SetFlags(uint32_t mask, uint32_t value) { mDialogFlags = (mDialogFlags & ~mask) ^ value; }
    uint32_t GetDialogFlags() const { return mDialogFlags; }
    bool HasTitleBar() const { return mDialogFlags & FlagTitleBar; }
    bool HasCloseBox() const { return mDialogFlags & FlagCloseBox; }
    bool HasLowerIcon() const { return mDialogFlags & FlagLowerIcon; }
    bool HasTitle() const { return mDialogFlags & FlagTitle; }
    bool HasResize() const { return mDialogFlags & FlagResize; }
    bool HasVertScroll() const { return mDialogFlags & FlagVertScroll; }
    bool HasHorizScroll() const { return mDialogFlags & FlagHorizScroll; }
    bool HasGayTitle() const { return mDialogFlags & FlagCoolTitle; }
    bool HasMinimizer() const { return mDialogFlags & FlagMinimizer; }
    bool HasBackground() const { return mDialogFlags & FlagBackground; }

    TStatic& GetTitle() { return mTitle; }
    TIcon& GetTitleBar() { return mTitleBar; }
    TIcon& GetCloseBox() { return mCloseBox; }
    TIcon& GetLowerIcon() { return mLowerIcon; }
    TIcon& GetResizeIcon() { return mResize; }
    TIcon& GetMinimizer() { return mMinimizer; }
    TSimpleIcon& GetBackground() { return mBackground; }
    TVertScroll& GetVertScrollBar() { return mVertScroll; }
    THorizScroll& GetHorizScrollBar() { return mHorizScroll; }
    TScrollInfo& GetScrollInfo() { return mScrollInfo; }

    // The image set of the nearest dialog enclosing the element (the element
    // itself included), or null.
    static TImageSet* FindImageSetOf(TGuiElement* element);

protected:
    // Moves the control by the change from the current size to newSize.
    void JustifyControl(TControl* control, TVector2& newSize, LTCtrlJust justification);
    void SetImageSet(TImageSet* set);

    TVector2 mSize{0.0f, 0.0f};
    TVector2 mExtentMin{0.0f, 0.0f};
    TVector2 mExtentMax{0.0f, 0.0f};
    float mTitleBarHeight = 20.0f;
    float mTitleBarOffset = 0.0f;
    bool mSuppressTitleBarFunctions = false;
    TStatic mTitle;
    TIcon mTitleBar;
    TIcon mCloseBox;
    TIcon mLowerIcon;
    TIcon mResize;
    TIcon mMinimizer;
    TSimpleIcon mBackground;
    TVertScroll mVertScroll;
    THorizScroll mHorizScroll;
    TImageSet* mImageSet = nullptr;
    TControl mSubControls;
    TScrollInfo mScrollInfo;
    TControl* mKeyboardFocus = nullptr;
    TControl* mScrollFocus = nullptr;
    TText mShortName;
    bool mManaged = false;
    uint32_t mDialogFlags = DefaultFlags;
    bool mCompressed = false;
    bool mDragMove = true;
    TSfxProperties* mAppearSound = nullptr;
    TSfxProperties* mDisappearSound = nullptr;

private:
    bool HandleDialogMessage(TGuiMessage* message, bool& result);
    bool HandleFrameClick(TGuiMouseClickMessage* click);
    void StartDrag(bool move, bool bringToFront);
    void PlaceFrameButtons(float width);
    void InsertFramePart(TControl& part, const char* name);
    void AdoptFrameParts(const TDialog& other);
};
