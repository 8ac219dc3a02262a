/*
 * Creates the yes/no box, runs the command of the clicked button, and layers a scripted tutorial
 * box and self-arranging pop-ups on top. A generic box is built, given its layout, fitted to its
 * text and registered as transient; a click closes it before its command runs. The tutorial box is
 * such a box with static commands that post a game event, plus two globals recording the open box
 * and its request. Pop-ups enter a shared list when constructed and leave it when destroyed; on
 * update they collect pushes in a drift vector and then move by it.
 */
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cmath>

namespace {

// Counts from constructor to destructor, so a closed box still waiting for its deletion is
// included.
int32_t g_BoxCount = 0;
// The open tutorial box, which the GUI controller remembers.
TGenericYesNoBox* g_TutorialBox = nullptr;
// What it was shown with.
TTutorialBoxRequest g_TutorialBoxRequest;

const char* TextOf(uint32_t id) { return LookupString(GetStringTable(), id).GetData(); }

} // namespace

// --- The generic box ---

TGenericYesNoBox::TGenericYesNoBox(TCommand* yes, TCommand* no, TCommand* cancel)
    : mYesCommand(yes), mNoCommand(no), mCancelCommand(cancel) {
    ++g_BoxCount;
}

// Undoes what the box has registered elsewhere, so that no global, transient list or modal focus
// keeps a pointer to it.
TGenericYesNoBox::~TGenericYesNoBox() {
    --g_BoxCount;
    // The comparison matters: after ReopenTutorialBox the old box can be destroyed later than the
    // new one was recorded, and must not clear the new pointer.
    if (g_TutorialBox == this) g_TutorialBox = nullptr;
    UnregisterTransientDialog(this);
    if (mParentGC) mParentGC->ReleaseModalFocus(this);
}

int32_t GetGenericYesNoBoxCount() { return g_BoxCount; }

void TGenericYesNoBox::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mBackgroundTop.Initialize(this, controller, "BackgroundTop", true);
    mBackgroundMiddle.Initialize(this, controller, "BackgroundMiddle", true);
    mBackgroundBottom.Initialize(this, controller, "BackgroundBottom", true);
    mYes.Initialize(this, controller, "YesButton", true);
    mNo.Initialize(this, controller, "NoButton", true);
    mCancel.Initialize(this, controller, "CancelButton", true);
    mMessage.Initialize(this, controller, "MyMessage", true);
    mMessageTitle.Initialize(this, controller, "MessageTitle", true);
}

// Picks the command by the sender of the click. Clicks from other senders and other messages go to
// TDialog; a handled click returns false even when its command is null.
bool TGenericYesNoBox::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiButtonClickMessage::Type) {
        TCommand* command = nullptr;
        if (message->IsFrom(&mYes))
            command = mYesCommand;
        else if (message->IsFrom(&mNo))
            command = mNoCommand;
        else if (message->IsFrom(&mCancel))
            command = mCancelCommand;
        else
            return TDialog::EventHandler(message);
        // Close comes first so that the command finds the box already closing. CloseTutorialBox,
        // which the tutorial commands call, tests for this and does not close it a second time.
        Close();
        if (command) command->Execute();
        return false;
    }
    return TDialog::EventHandler(message);
}

// The box stays registered as transient until its destructor: a controller
// torn down before its next update deletes a closed box with the rest.
void TGenericYesNoBox::Delete() {
    if (mParentGC && mParentGC->GetModalFocus() == this) mParentGC->ReleaseModalFocus(this);
    TDialog::Delete();
}

// Needs the layout applied beforehand, because the message's current width and height are the
// starting point. A null text counts as empty.
void TGenericYesNoBox::FitMessage(const char* text) {
    mMessage.SetCaption(text ? text : "");
    // Taken before SetSize, since the growth below is measured against the old height. With a 300
    // by 60 message that needs 100, extra is 40: a box 200 high becomes 240 and a middle
    // background of 80 becomes 120.
    const TVector2 size = mMessage.GetClipRegion()->GetSize();
    const float height = mMessage.GetMinHeight(size.x);
    mMessage.SetSize(TVector2(size.x, height));
    // The box grows to fit the message and never shrinks.
    const float extra = height - size.y;
    // With a shorter text the message itself has already taken the smaller height; the box and its
    // background stay as they are.
    if (extra <= 0.0f) return;
    SetSize(TVector2(mSize.x, mSize.y + extra));
    const TVector2 middle = mBackgroundMiddle.GetClipRegion()->GetSize();
    mBackgroundMiddle.SetSize(TVector2(middle.x, middle.y + extra));
}

// The caller must check for null: without a controller nothing is built and none of the commands
// will run. The commands must outlive the box, which keeps the bare pointers.
TGenericYesNoBox* CreateGenericYesNoBox(const char* text, TCommand* yes, TCommand* no, TCommand* cancel, bool modal,
                                        uint32_t titleID, const char* layout) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return nullptr;
    auto* box = new TGenericYesNoBox(yes, no, cancel);
    box->Initialize(controller, controller, "GenericYesNoBox", true);
    const char* bank = layout && *layout ? layout : (yes ? "gamemessagebox.csb" : "genericmessagebox.csb");
    box->SetLayout(bank);
    // Must follow Initialize, which binds the child controls by name, and precede FitMessage,
    // which measures the message.
    box->UseSettings(bank, "GenericYesNoBox", "");
    box->GetMessageTitle().SetCaption(TextOf(titleID));
    if (modal) controller->ClaimModalFocus(box);
    box->FitMessage(text);
    box->SetHidden(false);
    RegisterTransientDialog(box);
    return box;
}

TGenericYesNoBox* ShowGenericYesNoBox(uint32_t textID, TCommand* yes, TCommand* no, TCommand* cancel, bool modal,
                                      uint32_t titleID, const char* layout) {
    return CreateGenericYesNoBox(TextOf(textID), yes, no, cancel, modal, titleID, layout);
}

// --- The tutorial box ---

namespace {

// Index 0 is yes, 1 is no and 2 is cancel; the index is not checked. The commands are static
// because boxes do not own them, and successive tutorial boxes share the same three.
TMessageBoxEventCommand& EventCommand(int button) {
    static TMessageBoxEventCommand commands[3] = {TMessageBoxEventCommand("EVENT_MB_YES"),
                                                  TMessageBoxEventCommand("EVENT_MB_NO"),
                                                  TMessageBoxEventCommand("EVENT_MB_CANCEL")};
    return commands[button];
}

uint32_t BoxDialogID() { return TResource::StrToID("GenericYesNoBox"); }
uint32_t YesButtonID() { return TResource::StrToID("YesButton"); }

} // namespace

// After a click the box is already closing, but CloseTutorialBox is still needed to finish the
// highlight and clear g_TutorialBox.
void TMessageBoxEventCommand::Execute() {
    PostGameEvent(TGameEvent(TEventID(mEventName)));
    CloseTutorialBox();
}

namespace {

// Shared by the first showing and the reopening after a load, which differ just in highlightYes.
// If no box can be created, the recorded box and request stay untouched.
void OpenTutorialBox(const TTutorialBoxRequest& request, bool highlightYes) {
    const uint32_t message = request.Message, yesCaption = request.YesCaption, noCaption = request.NoCaption,
                   cancelCaption = request.CancelCaption, title = request.Title;
    const int32_t dialogType = request.DialogType;
    // Bit 0 is inverted here: type 3, for example, gives a box without modal focus (bit 0) at the
    // top right (bit 1).
    TGenericYesNoBox* box = ShowGenericYesNoBox(message, &EventCommand(0), &EventCommand(1), &EventCommand(2),
                                                (dialogType & 1) == 0, title, "TutorialBox.csb");
    if (!box) return;
    const uint32_t none = TResource::StrToID("MB_NONE");
    box->SetYesButtonEnabled(yesCaption != none);
    box->SetNoButtonEnabled(noCaption != none);
    box->SetCancelButtonEnabled(cancelCaption != none);
    // The pointer is not kept: CloseTutorialBox finds the effect again by the same pair of IDs, so
    // both places must use the same two functions.
    if (highlightYes && yesCaption != none && GetSpecialEffectsGlobals())
        new TGuiHighlightEffect(int32_t(BoxDialogID()), int32_t(YesButtonID()), true);
    const TVector2 size = box->GetSize();
    // The origin is a fraction of the parent and the translation then shifts the box by its own
    // size. A 400 by 200 box is moved by (-400, 0) at the right and by (-200, -100) in the centre.
    // With bits 1 and 2 both set, the right side wins.
    if (dialogType & 2) {
        box->SetOriginInParent(TVector2(1.0f, 0.0f), true);
        box->SetControlTrans(TVector2(-size.x, 0.0f), true);
    } else if (dialogType & 4) {
        box->SetOriginInParent(TVector2(0.0f, 0.0f), true);
        box->SetControlTrans(TVector2(0.0f, 0.0f), true);
    } else {
        box->SetOriginInParent(TVector2(0.5f, 0.5f), true);
        box->SetControlTrans(TVector2(-size.x / 2.0f, -size.y / 2.0f), true);
    }
    // Recorded together, so that GetTutorialBoxRequest returns the values belonging to the open
    // box.
    g_TutorialBox = box;
    g_TutorialBoxRequest = request;
}

} // namespace

void ShowTutorialBox(uint32_t message, uint32_t yesCaption, uint32_t noCaption, uint32_t cancelCaption, uint32_t title,
                     int32_t dialogType) {
    OpenTutorialBox({message, yesCaption, noCaption, cancelCaption, title, dialogType}, true);
}

bool GetTutorialBoxRequest(TTutorialBoxRequest& request) {
    if (!g_TutorialBox) return false;
    request = g_TutorialBoxRequest;
    return true;
}

void ReopenTutorialBox(const TTutorialBoxRequest& request) {
    // The test is more than a shortcut: CloseTutorialBox finishes a highlight with these IDs even
    // when no box is open, which would end the one restored with a saved game.
    if (g_TutorialBox) CloseTutorialBox();
    OpenTutorialBox(request, false);
}

bool IsTutorialBoxOpen() { return g_TutorialBox != nullptr; }

TGenericYesNoBox* GetTutorialBox() { return g_TutorialBox; }

void CloseTutorialBox() {
    if (TGuiHighlightEffect* highlight = TGuiHighlightEffect::Find(int32_t(BoxDialogID()), int32_t(YesButtonID())))
        highlight->SetFinished();
    TGenericYesNoBox* box = g_TutorialBox;
    // Cleared before Close, so the tutorial box counts as closed at once although the object may
    // live on until its deletion.
    g_TutorialBox = nullptr;
    // A box its own button closed is already on its way out.
    if (box && !box->IsMarkedForDeletion()) box->Close();
}

// --- Tutorial pop-ups ---

namespace {

// Pop-ups are placed in this fixed reference frame, whatever the real screen size; Render scales
// back to pixels for the pointer lines.
constexpr float kGuiWidth = 1024.0f;
constexpr float kGuiHeight = 768.0f;

// Holds plain pointers in order of creation. The order has a meaning: the first entry does the
// separating for the whole list.
std::vector<TTutorialPopUpDialog*>& PopUps() {
    static std::vector<TTutorialPopUpDialog*> popUps;
    return popUps;
}

float Length(const TVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// On a 1920 by 1080 screen the point (960, 540) becomes (512, 384). An axis without a size yet is
// passed through unscaled, which avoids a division by zero.
TVector2 ScreenToGui(const TVector2& point) {
    const TVector2& screen = TScreen::m_vScreenSize;
    return TVector2(screen.x > 0.0f ? point.x * kGuiWidth / screen.x : point.x,
                    screen.y > 0.0f ? point.y * kGuiHeight / screen.y : point.y);
}

struct TRect {
    float Left, Top, Right, Bottom;
};

TRect RectOf(TTutorialPopUpDialog* popUp) {
    const TVector2 at = popUp->GetPosition();
    const TVector2 size = popUp->GetSize();
    return {at.x, at.y, at.x + size.x, at.y + size.y};
}

float SmallerMagnitude(float a, float b) { return std::fabs(a) <= std::fabs(b) ? a : b; }

} // namespace

// Towards the centre of the reference screen, along one axis but near the
// middle. A control at the centre itself (or on the middle column, low
// enough) leaves no direction; it then points straight up rather than
// dividing by zero.
TVector2 TutorialPopUpDirection(const TVector2& centre) {
    TVector2 v(512.0f - centre.x, 384.0f - centre.y);
    if (Length(v) < 100.0f) {
        v = TVector2(-v.x, -v.y);
    } else if (v.y >= -100.0f) {
        v.y = 0.0f;
    } else if (v.x < -200.0f) {
        v.y = 0.0f;
    } else {
        v.x = 0.0f;
    }
    const float length = Length(v);
    if (length == 0.0f) return TVector2(0.0f, -1.0f);
    return TVector2(v.x / length, v.y / length);
}

TTutorialPopUpDialog::TTutorialPopUpDialog(TControl* control, uint32_t message) {
    const TVector2 controlSize = control ? control->GetSize() : TVector2(0.0f, 0.0f);
    const TVector2 half(controlSize.x / 2.0f, controlSize.y / 2.0f);
    // The distance kept from the control grows with its larger side: an 80 by 40 control gives 40
    // + 100 = 140.
    mRadius = std::max(half.x, half.y) + 100.0f;
    // The control's rectangle on the screen (its local one starts at its
    // own origin), in the reference frame.
    TVector2 corner(0.0f, 0.0f);
    if (control) corner = control->GetWorldClipRegion()->GetBL();
    const TVector2 guiCorner = ScreenToGui(corner);
    // Just the corner needs converting from screen pixels; the control's size is used as reference
    // units already.
    const TVector2 centre(guiCorner.x + half.x, guiCorner.y + half.y);

    TWorldGuiController* controller = GetGameGuiController();
    Initialize(controller, controller, "TutorialPopUpDialog", controller != nullptr);
    mMessage.Initialize(this, controller, "Message", true);
    UseSettings("TutorialPopUp.csb", "TutorialPopUpDialog", "");

    mMessage.SetCaption(TextOf(message));
    const TVector2 messageSize = mMessage.GetClipRegion()->GetSize();
    const float height = mMessage.GetMinHeight(messageSize.x);
    mMessage.SetSize(TVector2(messageSize.x, height));
    // Unlike FitMessage of the generic box, this also shrinks the dialog when the text needs less
    // height than the layout gives.
    SetSize(TVector2(mSize.x, mSize.y + height - messageSize.y));

    const TVector2 v = TutorialPopUpDirection(centre);
    // Computed after the resize, because it depends on the final size. Adding half of mSize gives
    // the control's centre again, which Render relies on.
    mHome = TVector2(centre.x - mSize.x / 2.0f, centre.y - mSize.y / 2.0f);
    SetControlTrans(TVector2(mHome.x + mRadius * v.x, mHome.y + mRadius * v.y), true);
    PopUps().push_back(this);
}

TTutorialPopUpDialog::~TTutorialPopUpDialog() {
    // The search may find nothing: CloseAllTutorialPopUps empties the list before it deletes the
    // pop-ups.
    auto found = std::find(PopUps().begin(), PopUps().end(), this);
    if (found != PopUps().end()) PopUps().erase(found);
}

// Changes just the drifts; the positions follow when the pop-ups run their own Update.
void TTutorialPopUpDialog::Separate() {
    std::vector<TTutorialPopUpDialog*>& list = PopUps();
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            const TRect a = RectOf(list[i]), b = RectOf(list[j]);
            // Rectangles that merely touch do not count as overlapping, so pop-ups lying edge to
            // edge are left in peace.
            if (a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top) continue;
            // The two candidates move the first pop-up clear to the left or to the right. With a
            // from 0 to 200 and b from 150 to 350 they are -50 and 350, so dx is -50.
            const float dx = SmallerMagnitude(b.Left - a.Right, b.Right - a.Left);
            const float dy = SmallerMagnitude(b.Top - a.Bottom, b.Bottom - a.Top);
            const TVector2 push = dx < dy ? TVector2(dx, 0.0f) : TVector2(0.0f, dy);
            // Both pop-ups take a fifth of the push in opposite directions, which spreads the
            // separation over several updates: a push of -50 adds -10 here and +10 to the other.
            list[i]->mDrift = TVector2(list[i]->mDrift.x + 0.2f * push.x, list[i]->mDrift.y + 0.2f * push.y);
            list[j]->mDrift = TVector2(list[j]->mDrift.x - 0.2f * push.x, list[j]->mDrift.y - 0.2f * push.y);
        }
    }
}

// Adds the whole overshoot to the drift: a left edge at -20 adds 20. If a pop-up sticks out on
// both sides of an axis, the left or top edge takes precedence.
void TTutorialPopUpDialog::KeepOnScreen() {
    const TRect r = RectOf(this);
    if (r.Left < 0.0f)
        mDrift.x -= r.Left;
    else if (r.Right > kGuiWidth)
        mDrift.x -= r.Right - kGuiWidth;
    if (r.Top < 0.0f)
        mDrift.y -= r.Top;
    else if (r.Bottom > kGuiHeight)
        mDrift.y -= r.Bottom - kGuiHeight;
}

// Pushes a pop-up outwards when it is nearer to its home than mRadius. With radius 150 and a
// position 100 to the right of home, d is -50 and away points left, so the drift gains 5 to the
// right. At home itself there is no direction to push in, hence the test for zero.
void TTutorialPopUpDialog::KeepOut() {
    const TVector2 at = GetPosition();
    const TVector2 away(mHome.x - at.x, mHome.y - at.y);
    const float length = Length(away);
    const float d = length - mRadius;
    if (d > 0.0f || length == 0.0f) return;
    mDrift.x += 0.1f * d * away.x / length;
    mDrift.y += 0.1f * d * away.y / length;
}

void TTutorialPopUpDialog::Update() {
    TDialog::Update();
    // One pass handles every pair in the list, so a single pop-up does it; if each did, the pushes
    // would multiply with their number.
    if (!PopUps().empty() && PopUps().front() == this) Separate();
    KeepOnScreen();
    KeepOut();
    const TVector2 at = GetPosition();
    SetControlTrans(TVector2(at.x + mDrift.x, at.y + mDrift.y), true);
    // A twentieth of the movement carries over to the next update, so drift dies out quickly once
    // nothing pushes.
    mDrift = TVector2(mDrift.x * 0.05000001f, mDrift.y * 0.05000001f);
}

void TTutorialPopUpDialog::Render(const TLightingBase* lighting) {
    if (IsHidden()) return;
    const TVector2 at = GetPosition();
    const TVector2 b(at.x + mSize.x / 2.0f, at.y + mSize.y / 2.0f);
    const TVector2 t(mHome.x + mSize.x / 2.0f, mHome.y + mSize.y / 2.0f);
    const TVector2 h(0.9f * mSize.x / 2.0f, 0.9f * mSize.y / 2.0f);
    // Per axis the pointer starts at the pop-up's centre if the target lies within 90 percent of
    // the half size, otherwise at that limit on the target's side.
    auto clampTowards = [](float target, float from, float reach) {
        if (target < from - reach) return from - reach;
        if (target > from + reach) return from + reach;
        return from;
    };
    const TVector2 s(clampTowards(t.x, b.x, h.x), clampTowards(t.y, b.y, h.y));
    const TVector2 towards(t.x - s.x, t.y - s.y);
    const float length = Length(towards);
    // If start and target coincide, n and p become zero and the division is avoided; the four
    // lines then fall on one another.
    const TVector2 n = length > 0.0f ? TVector2(towards.x / length, towards.y / length) : TVector2(0.0f, 0.0f);
    const TVector2 p(n.y, -n.x);
    const TVector2& screen = TScreen::m_vScreenSize;
    const float sx = screen.x / kGuiWidth, sy = screen.y / kGuiHeight;
    // The lines start at offsets of 2, 1, 0 and -1 along the perpendicular p and share one end,
    // forming a wedge that narrows towards the control.
    TVector3 start((s.x + 2.0f * p.x) * sx, (s.y + 2.0f * p.y) * sy, 0.0f);
    const TVector3 end(t.x * sx, t.y * sy, 0.0f);
    for (int line = 0; line < 4; ++line) {
        THWLine::DrawLineScaled(start, end, 0xFF8080FFu);
        start = TVector3(start.x - p.x * sx, start.y - p.y * sy, 0.0f);
    }
    // Flushed ahead of TDialog::Render, so that the pointer is drawn before the dialog itself.
    THWLine::FlushAllLines();
    TDialog::Render(lighting);
}

const std::vector<TTutorialPopUpDialog*>& GetTutorialPopUps() { return PopUps(); }

void CloseAllTutorialPopUps() {
    std::vector<TTutorialPopUpDialog*> popUps;
    // The destructor erases from the shared list, so the loop must run over a separate copy;
    // otherwise each delete would invalidate the iteration.
    popUps.swap(PopUps());
    for (TTutorialPopUpDialog* popUp : popUps) {
        if (TGuiElement* parent = popUp->GetParent()) parent->RemoveControl(popUp);
        delete popUp;
    }
}

// Affects the pop-ups open now; one created afterwards does not take over the state.
void SetTutorialPopUpsHidden(bool hidden) {
    for (TTutorialPopUpDialog* popUp : PopUps()) popUp->SetHidden(hidden);
}
