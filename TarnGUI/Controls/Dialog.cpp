/*
 * Builds a window frame around a container of controls, lays both out, and turns mouse and dialog
 * messages into moves, resizes, closes and hides. Initialize sets up the background and the
 * container; ApplySettings then reads size and flags, has Create insert the frame parts, lays them
 * out through SetSize and ends with Open. A click on a part arrives through EventHandler and
 * HandleFrameClick, and StartDrag makes the dialog the mouse's virtual control, so that
 * VirtualMouseDown can move or resize it. mDialogFlags decides which parts take part, and two
 * focus slots remember what ClaimFocus hands back to the controller.
 */
#include "TarnGUI/Controls/Dialog.h"

#include <algorithm>
#include <iterator>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Controls/VectorOps.h"
#include "TarnGUI/Framework/Settings/DialogSettings.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {

// The frame's buttons sit this far apart, from the right edge in.
constexpr float kFrameButtonStep = 16.0f;
constexpr float kFrameButtonInset = 20.0f;
// Negative because y = 0 is the top of the client area and the title bar lies above it: with the
// default bar height of 20 the buttons start 2 units below the bar's top edge.
constexpr float kFrameButtonY = -18.0f;

// The cursor in the GUI's 1024 x 768 space at the previous frame.
TVector2 PreviousGuiPos(const TMouseState& mouse) {
    const TVector2& screen = TScreen::m_vScreenSize;
    // Without a screen size the division below has no meaning, so the origin is returned instead.
    if (screen.x == 0.0f || screen.y == 0.0f) return TVector2(0.0f, 0.0f);
    const TVector2& p = mouse.GetPrevPosition();
    // On a 1920 x 1080 screen the pixel (960, 540) becomes (512, 384).
    return TVector2(p.x / screen.x * 1024.0f, p.y / screen.y * 768.0f);
}

} // namespace

TDialog::TDialog() = default;

TDialog::~TDialog() { SetImageSet(nullptr); }

// Default construction comes first so that mImageSet is null when the assignment reaches
// SetImageSet; otherwise it would try to let go of a set that was never held.
TDialog::TDialog(const TDialog& other) : TDialog() { *this = other; }

TDialog& TDialog::operator=(const TDialog& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mSize = other.mSize;
    mExtentMin = other.mExtentMin;
    mExtentMax = other.mExtentMax;
    mTitleBarHeight = other.mTitleBarHeight;
    mTitleBarOffset = other.mTitleBarOffset;
    mSuppressTitleBarFunctions = other.mSuppressTitleBarFunctions;
    mTitle = other.mTitle;
    mTitleBar = other.mTitleBar;
    mCloseBox = other.mCloseBox;
    mLowerIcon = other.mLowerIcon;
    mResize = other.mResize;
    mMinimizer = other.mMinimizer;
    mBackground = other.mBackground;
    mVertScroll = other.mVertScroll;
    mHorizScroll = other.mHorizScroll;
    // Goes through SetImageSet and not a plain pointer copy, since both dialogs give up a
    // reference in their destructors and so need one apiece.
    SetImageSet(other.mImageSet);
    mSubControls = other.mSubControls;
    mScrollInfo = other.mScrollInfo;
    mKeyboardFocus = other.mKeyboardFocus;
    mScrollFocus = other.mScrollFocus;
    mShortName = other.mShortName;
    mManaged = other.mManaged;
    mDialogFlags = other.mDialogFlags;
    mCompressed = other.mCompressed;
    mDragMove = other.mDragMove;
    mAppearSound = other.mAppearSound;
    mDisappearSound = other.mDisappearSound;
    // Has to follow the member assignments: it looks through the copied state for pointers that
    // still name the source's parts.
    AdoptFrameParts(other);
    return *this;
}

// Redirects to this dialog's own parts whatever still points at the parts of other. The two arrays
// run in parallel, so a new frame part must be entered in both at the same place.
void TDialog::AdoptFrameParts(const TDialog& other) {
    const TControl* const theirs[] = {&other.mTitle,       &other.mTitleBar,   &other.mCloseBox,   &other.mLowerIcon,
                                      &other.mResize,      &other.mMinimizer,  &other.mBackground, &other.mVertScroll,
                                      &other.mHorizScroll, &other.mSubControls};
    TControl* const mine[] = {&mTitle,     &mTitleBar,   &mCloseBox,   &mLowerIcon,   &mResize,
                              &mMinimizer, &mBackground, &mVertScroll, &mHorizScroll, &mSubControls};
    for (size_t i = 0; i < std::size(mine); ++i) AdoptCopiedPart(other, *theirs[i], *mine[i]);
    // Redirected only where it named the source's part; a scroll info aimed at some other control
    // keeps that target.
    if (mScrollInfo.GetTarget() == &other.mSubControls) mScrollInfo.SetTarget(&mSubControls);
    if (mScrollInfo.GetVertScroll() == &other.mVertScroll) mScrollInfo.SetVertScroll(&mVertScroll);
    if (mScrollInfo.GetHorizScroll() == &other.mHorizScroll) mScrollInfo.SetHorizScroll(&mHorizScroll);
    for (TScrollBar* bar : {static_cast<TScrollBar*>(&mVertScroll), static_cast<TScrollBar*>(&mHorizScroll)})
        if (bar->GetScrollInfo() == &other.mScrollInfo) bar->SetScrollInfo(&mScrollInfo);
}

// Gives null for a null element, for one with no enclosing dialog, and for a dialog that holds no
// image set.
TImageSet* TDialog::FindImageSetOf(TGuiElement* element) {
    TGuiElement* found = element ? element->FindParent(eDialog) : nullptr;
    auto* dialog = dynamic_cast<TDialog*>(found);
    return dialog ? dialog->GetImageSet() : nullptr;
}

void TDialog::SetImageSet(TImageSet* set) { HoldResource(mImageSet, set); }

// --- Set-up ---

void TDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mCompressed = false;
    mBackground.Initialize(this, controller, "Background", false);
    // The qualified call matters: TDialog's own AddControl would put the part into mSubControls,
    // while the background and the container have to be children of the dialog itself.
    TGuiElement::AddControl(&mBackground);
    mBackground.SetHidden(!HasBackground());
    mSubControls.Initialize(this, controller, "SubControls", false);
    TGuiElement::AddControl(&mSubControls);
}

// Puts a frame part among the dialog's direct children, right after the background, or at the
// front if the background is not listed. The part is taken out first, so running Create again does
// not list it twice.
void TDialog::InsertFramePart(TControl& part, const char* name) {
    auto& children = mChildren;
    children.erase(std::remove(children.begin(), children.end(), &part), children.end());
    part.Initialize(this, mParentGC, name, false);
    auto background = std::find(children.begin(), children.end(), &mBackground);
    children.insert(background == children.end() ? children.begin() : background + 1, &part);
    part.ShowIfNecessary();
}

// Needs mSize and mDialogFlags set beforehand. Both bars learn of the scroll info whatever the
// flags say, but the scroll info learns only of the bars whose flags are set.
void TDialog::Create() {
    mSubControls.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), mSize);
    mVertScroll.SetScrollInfo(&mScrollInfo);
    mHorizScroll.SetScrollInfo(&mScrollInfo);
    struct TPart {
        uint32_t flag;
        TControl* part;
        const char* name;
    };
    // Each part is inserted directly after the background and so pushes the earlier ones back. The
    // children therefore end up in reverse table order: Background, TitleBar, HorizScroll and so
    // on to Title, with SubControls behind them.
    const TPart parts[] = {{FlagTitle, &mTitle, "Title"},
                           {FlagCloseBox, &mCloseBox, "CloseBox"},
                           {FlagLowerIcon, &mLowerIcon, "LowerIcon"},
                           {FlagResize, &mResize, "Resize"},
                           {FlagMinimizer, &mMinimizer, "Minimizer"},
                           {FlagVertScroll, &mVertScroll, "VertScroll"},
                           {FlagHorizScroll, &mHorizScroll, "HorizScroll"},
                           {FlagTitleBar, &mTitleBar, "TitleBar"}};
    for (const TPart& part : parts)
        if (mDialogFlags & part.flag) InsertFramePart(*part.part, part.name);
    if (HasVertScroll()) mScrollInfo.SetVertScroll(&mVertScroll);
    if (HasHorizScroll()) mScrollInfo.SetHorizScroll(&mHorizScroll);
}

// The order of steps counts: flags before Create, which reads them; Create and the child settings
// before SetSize, which places the parts and measures the title's font; the scroll extent after
// the size. Settings of another type get no further than the TControl part.
void TDialog::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* dialog = dynamic_cast<TCSDialog*>(settings);
    if (!dialog) return;
    mTitleBarHeight = dialog->mTitleBarHeight;
    mTitleBarOffset = dialog->mTitleBarOffset;
    mSuppressTitleBarFunctions = dialog->mSuppressTitleBarFunctions;

    TImageSet* set = FetchResource<TImageSet>(dialog->mImageSetName);
    // A dialog may do without an image set, so a missing one is reported only when the settings
    // name one.
    if (!set && !dialog->mImageSetName.IsEmpty())
        settings->ReportProblem("no image set '%s' for the dialog '%s'", dialog->mImageSetName.GetData(),
                                settings->GetControlName().GetData());
    SetImageSet(set);
    // SetImageSet has taken the dialog's own reference by now, so the one that came with the fetch
    // is given back.
    if (set) set->ReleaseRef();

    TVector2 size = dialog->mSize;
    if (mImageSet && !dialog->mBackground.IsEmpty()) {
        int index = mImageSet->GetLabelID(dialog->mBackground.GetData());
        if (index != TImageSet::NotFound) {
            mBackground.Create(mImageSet->GetImageRecord(index));
            // The picture's full size replaces the size from the settings, and everything below,
            // the default extent included, works with the replaced value.
            if (dialog->mSizeFromBackground) size = mBackground.GetFullSize();
        } else {
            settings->ReportProblem("no background '%s' in the image set of the dialog '%s'",
                                    dialog->mBackground.GetData(), settings->GetControlName().GetData());
        }
    }
    mSize = size;
    mBackground.SetSize(size);
    if (dialog->mExtentGiven) {
        // The four numbers are min x, min y, max x, max y. Without them the extent is exactly the
        // dialog's size.
        mExtentMin = TVector2(dialog->mExtent[0], dialog->mExtent[1]);
        mExtentMax = TVector2(dialog->mExtent[2], dialog->mExtent[3]);
    } else {
        mExtentMin = TVector2(0.0f, 0.0f);
        mExtentMax = size;
    }
    mDialogFlags = dialog->mDialogFlags;
    Create();
    ApplyChildSettings(settings);
    // Walks a copy of the list, so that a control which changes the container's children while it
    // takes its settings does not upset the loop.
    TChildren subControls = *mSubControls.GetChildren();
    for (TControl* control : subControls) {
        // Blocks are matched to controls by the hash of the control's name. A control without a
        // block falls back to its defaults, and a block of dialog type is passed over here.
        TControlSettings* block = settings->GetChild(TResource::StrToID(control->GetControlName()));
        if (!block)
            control->UseDefaultSettings();
        else if (block->GetType() != eCSDialog)
            control->ApplySettings(block);
    }
    if (HasTitle()) mTitle.SetJustification(HasGayTitle() ? HJ_Left : HJ_Centre);
    // The target is set before SetSize, which hands the new size on to the scroll info.
    mScrollInfo.SetTarget(&mSubControls);
    SetSize(size);
    mScrollInfo.SetExtent(mExtentMin, mExtentMax, false);
    TVector2 offset = mScrollOffset;
    mScrollInfo.SetScroll(offset, false);
    mScrollInfo.SetExtent(mExtentMin, mExtentMax, true);
    if (dialog->mCompressedGiven) SetCompressed(dialog->mCompressed);
    mShortName = dialog->mShortName;
    mManaged = dialog->mManaged;
    mBackground.SetHidden(!HasBackground());
    // Comes last because the opening message is handled at once, and a dialog manager that
    // receives it reads the managed flag and the short name set just above.
    Open();
}

// Derives two sounds from the one name, which SetHidden plays when the dialog appears and
// disappears.
void TDialog::SetSoundName(const TText& name) {
    TControl::SetSoundName(name);
    mAppearSound = MakeSoundID(name.GetData(), "appear");
    mDisappearSound = MakeSoundID(name.GetData(), "disappear");
}

// --- Size and layout ---

void TDialog::PlaceFrameButtons(float width) {
    // Buttons are laid from the right edge leftwards. At width 300 the close box sits at x = 280,
    // the lower icon at 264 and the minimiser at 248.
    TVector2 position(width - kFrameButtonInset, kFrameButtonY);
    for (TIcon* button : {&mCloseBox, &mLowerIcon, &mMinimizer}) {
        const bool present = (button == &mCloseBox && HasCloseBox()) || (button == &mLowerIcon && HasLowerIcon()) ||
                             (button == &mMinimizer && HasMinimizer());
        // An absent button takes up no slot: without the lower icon the minimiser moves up to 264.
        if (!present) continue;
        button->SetControlTrans(position, TVector2(1.0f, 1.0f), true);
        position.x -= kFrameButtonStep;
    }
}

// The size is that of the client area. The frame lies around it: title bar and buttons at negative
// y, the vertical bar from x = size.x, the horizontal one from y = size.y.
void TDialog::SetSize(const TVector2& size) {
    mSize = size;
    // The title bar and its buttons also span the vertical scroll bar, so they use this wider
    // measure while the background keeps to the client size.
    const float width = size.x + (HasVertScroll() ? mVertScroll.GetSize().x : 0.0f);
    if (HasBackground()) mBackground.SetSize(size);
    PlaceFrameButtons(width);
    const TVector2 unit(1.0f, 1.0f);
    if (HasVertScroll()) mVertScroll.SetControlTrans(TVector2(size.x, 0.0f), unit, true);
    if (HasHorizScroll()) mHorizScroll.SetControlTrans(TVector2(0.0f, size.y), unit, true);
    if (HasResize()) {
        const bool scrolls = HasVertScroll() || HasHorizScroll();
        // With a scroll bar the handle goes outside the client area, into the corner where the
        // bars meet. Without one it sits inside: for a 200 x 100 dialog and a 16 x 16 handle, at
        // (184, 84).
        mResize.SetControlTrans(scrolls ? size : Minus(size, mResize.GetSize()), unit, true);
    }
    if (HasTitleBar()) {
        mTitleBar.SetAbsoluteSize(TVector2(0.0f, mTitleBarOffset - mTitleBarHeight), TVector2(width, mTitleBarOffset));
        if (HasTitle()) mTitleBar.SetAbsoluteSize(TVector2(0.0f, -mTitleBarHeight), TVector2(width, 0.0f));
    }
    if (HasTitle()) {
        const int buttons = (HasCloseBox() ? 1 : 0) + (HasLowerIcon() ? 1 : 0) + (HasMinimizer() ? 1 : 0);
        // Keeps the title's text clear of the buttons: two of them reserve 4 + 2 * 16 = 36 units,
        // so a dialog 300 wide leaves the title 264.
        const float reserved = buttons ? 4.0f + kFrameButtonStep * static_cast<float>(buttons) : 0.0f;
        const float fontHeight = mTitle.GetFont() ? static_cast<float>(mTitle.GetFont()->GetFontHeight()) : 0.0f;
        mTitle.SetSize(TVector2(size.x - reserved, fontHeight));
        // Centres the text in the bar's height. With a bar of 20, a font height of 12 and no
        // offset, y is 4 - 20 = -16, which leaves 4 units above and below.
        mTitle.SetControlTrans(
            TVector2(0.0f, (mTitleBarHeight - fontHeight) * 0.5f - mTitleBarHeight + mTitleBarOffset), true);
    }
    mSubControls.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), size);
    // Follows the placing of the parts, so that the positions just set are carried through to
    // them.
    UpdateControlTrans(true);
    mScrollInfo.SetSize(size, true);
}

// Must be called before SetSize, which overwrites the old mSize that the shift is measured from.
// Widening from 200 to 260 with JustX moves a control from x = 150 to 210.
void TDialog::JustifyControl(TControl* control, TVector2& newSize, LTCtrlJust justification) {
    if (!control) return;
    TVector2 position = control->GetControlTrans2D();
    if (justification == JustX || justification == JustXY) position.x += newSize.x - mSize.x;
    if (justification == JustY || justification == JustXY) position.y += newSize.y - mSize.y;
    control->SetControlTrans(position, *control->GetControlScale(), true);
}

// --- Children ---

void TDialog::AddControl(TControl* control) {
    if (!control) return;
    mSubControls.AddControl(control);
    // The container becomes the parent, not the dialog, so that the control moves with the
    // scrolled content and not with the frame.
    control->SetParent(&mSubControls);
}

namespace {

// Walks down from root and compares pointers; control itself is not dereferenced.
bool IsWithin(const TControl* control, TControl* root) {
    if (control == root) return true;
    for (TControl* child : *root->GetChildren())
        if (IsWithin(control, child)) return true;
    return false;
}

// A focus slot that names the control going, or one inside it, is emptied:
// claiming the focus later must not hand it to a control that is gone.
void ForgetFocusWithin(TControl* gone, TControl*& keyFocus, TControl*& scrollFocus) {
    if (!gone) return;
    if (keyFocus && IsWithin(keyFocus, gone)) keyFocus = nullptr;
    if (scrollFocus && IsWithin(scrollFocus, gone)) scrollFocus = nullptr;
}

// Whether control is in root's subtree below (or at) a control marked for
// deletion: the update that follows deletes it.
bool GoesThisUpdate(const TControl* control, TControl* root, bool marked = false) {
    // The mark is inherited on the way down: an unmarked edit field inside a marked panel counts
    // as going too.
    marked = marked || root->IsMarkedForDeletion();
    if (root == control) return marked;
    for (TControl* child : *root->GetChildren())
        if (GoesThisUpdate(control, child, marked)) return true;
    return false;
}

} // namespace

// Takes the control out of the container without deleting it. The control must still be alive
// here, since its children are searched for the focus.
void TDialog::RemoveControl(TControl* control) {
    ForgetFocusWithin(control, mKeyboardFocus, mScrollFocus);
    mSubControls.RemoveControl(control);
}

TControl* TDialog::GetControlByName(const TText& name) {
    // The name is reserved: a sub-control that is also called "Background" cannot be reached
    // through this lookup.
    if (name == "Background") return &mBackground;
    for (TControl* control : *mSubControls.GetChildren())
        if (control->GetControlName() == name.GetData()) return control;
    return nullptr;
}

TControl* TDialog::GetControlByHashedName(uint32_t id) {
    if (id == TResource::StrToID("Background")) return &mBackground;
    for (TControl* control : *mSubControls.GetChildren())
        if (TResource::StrToID(control->GetControlName()) == id) return control;
    return nullptr;
}

// Tries the dialog itself, then its direct children, then the added controls, and returns the
// first match or null.
TControl* TDialog::GetControlByNameAndParent(const TText& name, const TText& parentName) {
    if (CheckControlAndParentName(name, parentName)) return this;
    for (TControl* child : mChildren)
        if (TControl* found = child->GetControlByNameAndParent(name, parentName)) return found;
    for (TControl* control : *mSubControls.GetChildren())
        if (TControl* found = control->GetControlByNameAndParent(name, parentName)) return found;
    return nullptr;
}

// The focus slots are checked first, while the tree is still whole; after TControl::Update a slot
// could name a control that has been deleted.
void TDialog::Update() {
    // The parts' own updates delete their marked controls, nested or not.
    if (mKeyboardFocus && GoesThisUpdate(mKeyboardFocus, this)) mKeyboardFocus = nullptr;
    if (mScrollFocus && GoesThisUpdate(mScrollFocus, this)) mScrollFocus = nullptr;
    TControl::Update();
    TChildren& children = *mSubControls.GetChildren();
    // The index stays put after a deletion, because the next control slides into the free place.
    // With A, B, C and B marked, C is looked at next under index 1.
    for (size_t i = 0; i < children.size();) {
        TControl* control = children[i];
        if (!control->IsMarkedForDeletion()) {
            ++i;
            continue;
        }
        // Hidden while still intact, so that a nested dialog can pass on the focus it holds. The
        // controller then drops its links and the list its entry before the object goes.
        control->SetHidden(true);
        if (mParentGC) mParentGC->ClearControlDependencies(control);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        delete control;
    }
}

// --- Opening, closing and the rest ---

void TDialog::Open() {
    // Lives on the stack, which works because the message is handled before the call returns; a
    // receiver must not keep a pointer to it.
    TGuiDialogOpeningMessage opening(this);
    if (mParentGC) mParentGC->ProcessImmediateMessage(&opening);
}

void TDialog::Close() {
    // Announced before the dialog is marked for deletion, so that receivers, such as a manager
    // dropping its entry, still find it complete.
    TGuiDialogClosingMessage closing(this);
    if (mParentGC) mParentGC->ProcessImmediateMessage(&closing);
    Delete();
}

void TDialog::Lower() {
    // Sent to the back first, so that the search for the front-most control can find another
    // dialog to take the focus.
    if (mParent) mParent->SendToBack(this);
    LoseFocusToFront();
}

void TDialog::Minimize() {
    // Allocated because a queued message outlives this call, unlike the opening and closing
    // messages.
    if (mParentGC) mParentGC->AddMessage(new TGuiDialogMinimizingMessage(this));
}

void TDialog::SetHidden(bool hidden) {
    // Setting the same state again must neither replay the sound nor hand the focus on a second
    // time.
    if (hidden == IsHidden()) return;
    TControl::SetHidden(hidden);
    PlayUISound(hidden ? mDisappearSound : mAppearSound);
    if (hidden) {
        LoseFocusToFront();
        mBackground.SetHidden(true);
    } else if (HasBackground()) {
        mBackground.SetHidden(false);
    }
}

// Leaves the title bar, its buttons and mSize alone, so the dialog can still be dragged and
// unrolls to the size it had.
void TDialog::SetCompressed(bool compressed) {
    mCompressed = compressed;
    mSubControls.SetHidden(compressed);
    if (HasBackground()) mBackground.SetHidden(compressed);
    if (HasVertScroll()) mVertScroll.SetHidden(compressed);
    if (HasHorizScroll()) mHorizScroll.SetHidden(compressed);
    if (HasResize()) mResize.SetHidden(compressed);
}

void TDialog::ClaimFocus() {
    if (mParentGC) mParentGC->SwitchFocus(mKeyboardFocus, mScrollFocus);
}

void TDialog::LoseFocusToFront() {
    if (!mParentGC) return;
    // The two focuses are treated separately. If this dialog holds only the key focus, the scroll
    // focus is passed back unchanged, and the key focus goes to the front dialog's remembered
    // control, or to null if there is no such dialog.
    const bool heldKey = mKeyboardFocus && mParentGC->GetKeyboardFocus() == mKeyboardFocus;
    const bool heldScroll = mScrollFocus && mParentGC->GetScrollFocus() == mScrollFocus;
    if (!heldKey && !heldScroll) return;
    TControl* key = heldKey ? nullptr : mParentGC->GetKeyboardFocus();
    TControl* scroll = heldScroll ? nullptr : mParentGC->GetScrollFocus();
    auto* front = dynamic_cast<TDialog*>(mParentGC->GetFrontMostControl());
    if (front && front != this && front->GetElementType() == eDialog) {
        if (heldKey) key = front->GetKeyboardFocus();
        if (heldScroll) scroll = front->GetScrollFocus();
    }
    mParentGC->SwitchFocus(key, scroll);
}

// --- Messages ---

// The messages that name a dialog by the ID of its name. True when the
// message was one of them; result is then the handler's answer.
bool TDialog::HandleDialogMessage(TGuiMessage* message, bool& result) {
    // For the messages that carry an ID, result is false when this dialog is the one named and
    // true when the message is meant for another.
    const uint32_t self = TResource::StrToID(mControlName);
    switch (message->GetMessageID()) {
    case TGuiIsDialogHiddenMessage::Type: {
        auto* query = static_cast<TGuiIsDialogHiddenMessage*>(message);
        result = query->GetDialogID() != self;
        if (!result) query->SetAnswer(this, IsHidden());
        return true;
    }
    case TGuiCloseDialogMessage::Type:
        result = static_cast<TGuiCloseDialogMessage*>(message)->GetDialogID() != self;
        // Close only marks the dialog for deletion, so it is still there to finish handling this
        // message.
        if (!result) Close();
        return true;
    case TGuiMinimizeDialogMessage::Type:
        result = static_cast<TGuiMinimizeDialogMessage*>(message)->GetDialogID() != self;
        if (!result) Minimize();
        return true;
    case TGuiHideDialogMessage::Type: {
        auto* hide = static_cast<TGuiHideDialogMessage*>(message);
        result = hide->GetDialogID() != self;
        if (!result) SetHidden(hide->GetHide());
        return true;
    }
    case TGuiDialogClosingMessage::Type: result = true; return true;
    default: return false;
    }
}

// Begins a move or a resize that VirtualMouseDown carries on. A drag with the right button skips
// the raising, the focus change and the clearing of the button state.
void TDialog::StartDrag(bool move, bool bringToFront) {
    TMouseState* mouse = GetMouseState();
    if (!mouse) return;
    const bool left = mouse->LeftButtonClick();
    mouse->mVirtualMouseControl = this;
    mouse->mVirtualMouseButton = left ? 0 : 1;
    mDragMove = move;
    if (!left) return;
    if (bringToFront && mParent) mParent->BringToFront(this);
    ClaimFocus();
    // Nothing else sees the button held down this frame.
    mouse->SetFlags(mouse->GetFlags() & ~TMouseState::BitDown);
}

bool TDialog::HandleFrameClick(TGuiMouseClickMessage* click) {
    TMouseState* mouse = GetMouseState();
    if (!mouse) return TGuiElement::EventHandler(click);
    const bool titleClick = click->IsFrom(&mTitleBar) || click->IsFrom(&mTitle);
    // With the title bar functions suppressed, the click falls through to the element's general
    // handler.
    if (titleClick && !mSuppressTitleBarFunctions) {
        const bool doubleClick = mouse->LeftButtonDblClick();
        if (mouse->LeftButtonClick() || mouse->RightButtonClick()) StartDrag(true, true);
        if (doubleClick) SetCompressed(!mCompressed);
        return true;
    }
    if (click->IsFrom(&mResize)) {
        if (mouse->LeftButtonClick() || mouse->RightButtonClick()) StartDrag(false, true);
        if (mouse->LeftButtonDblClick()) SetCompressed(!mCompressed);
        return true;
    }
    // The three buttons act on release, but a press on them is consumed as well.
    const bool released = mouse->LeftButtonUp();
    if (click->IsFrom(&mCloseBox)) {
        if (released) Close();
        return true;
    }
    if (click->IsFrom(&mLowerIcon)) {
        if (released) Lower();
        return true;
    }
    if (click->IsFrom(&mMinimizer)) {
        if (released) Minimize();
        return true;
    }
    return TGuiElement::EventHandler(click);
}

bool TDialog::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiGainKeyFocusMessage::Type: {
        auto* control = static_cast<TControl*>(message->GetFrom());
        // Remembered as well as passed on, so that ClaimFocus can restore it when the dialog comes
        // forward again.
        mKeyboardFocus = control;
        if (mParentGC) mParentGC->SetKeyboardFocus(control);
        return false;
    }
    case TGuiGainScrollFocusMessage::Type: mScrollFocus = static_cast<TControl*>(message->GetFrom()); return false;
    case TGuiMouseClickMessage::Type: return HandleFrameClick(static_cast<TGuiMouseClickMessage*>(message));
    default: break;
    }
    bool result = true;
    if (HandleDialogMessage(message, result)) return result;
    return TControl::EventHandler(message);
}

void TDialog::VirtualMouseDown(int) {
    TMouseState* mouse = GetMouseState();
    if (!mouse) return;
    // Both positions are in GUI units, so a drag feels the same at any resolution: 15 pixels on a
    // screen 1920 wide make 8 units.
    const TVector2 delta = Minus(mouse->GetGuiPos(), PreviousGuiPos(*mouse));
    if (mDragMove) {
        SetControlTrans(Plus(GetControlTrans2D(), delta), *GetControlScale(), true);
    } else {
        SetSize(Plus(mSize, delta));
    }
}
