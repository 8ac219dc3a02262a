/*
 * Drives the message strip frame by frame: Advance counts mTimer down, trims and scrolls the rows
 * and, once the timer has run out, moves one pending event into the history or shrinks the bar.
 * ShowLive, ShowSummary and ShowHistory set mState and pick a height and content bottom; the
 * scroll animation then eases the bar there through ApplyView, which resizes and moves it. A click
 * travels from a row through its parent to the bar's EventHandler, which has the controller follow
 * the event's link. Rows hold plain pointers to history entries, so the two have to be removed
 * together.
 */
#include "DravexGame/GUI/Dialogs/MessageBar.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/MessageText.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/MouseState.h"

#include <algorithm>
#include <string>

TCVar<float> Message_ScrollSpeed("Message_ScrollSpeed",
                                 "How fast messages scroll across the main interface bar (pixels/s).", 150.0f);
TCVar<TPackColour> Message_UnreadColour("Message_UnreadColour", "The colour of new messages.",
                                        TPackColour(0xFFFFFF00u));
TCVar<TPackColour> Message_ReadColour("Message_ReadColour", "The colour of messages that have been clicked on.",
                                      TPackColour(0xFFBFBF00u));
TCVar<TPackColour> Message_RolloverColour("Message_RolloverColour", "The colour of the message under the cursor.",
                                          TPackColour(0xFFFFFFFFu));
// Also the least time before the next pending message: three normal ones queued at once appear at
// about 0, 1.5 and 3 game seconds.
TCVar<float> Message_StickinessDefault("Message_StickinessDefault",
                                       "Duration for which normal messages stick in the message bar.", 1.5f);
TCVar<float> Message_StickinessPriority("Message_StickinessPriority",
                                        "Duration for which priority messages stick in the message bar.", 3.0f);
// A message that arrives during the summary waits this time out too, as Advance looks at the
// pending events only once mTimer has run out.
TCVar<float> Message_StickinessSummary(
    "Message_StickinessSummary",
    "Duration for which the short form of a message appears before being cleared into the history.", 3.0f);
// Caps the rows of the list, enforced by TrimOldestRow one row a frame. Pending events do not
// count towards it.
TCVar<int> Message_HistorySize("Message_HistorySize", "How many messages to store in the message history.", 40);
TCVar<int> Message_HistoryViewSize("Message_HistoryViewSize",
                                   "Number of messages to view at once in the message history.", 10);
// Where the bar's bottom edge rests: ApplyView puts the top at this less the height, so at 49 a
// bar 22 high starts at y 27 and grows upwards.
TCVar<float> Message_Baseline("Message_Baseline", "", 49.0f);

namespace {

// Left margin of the icon and right margin of the text.
constexpr float kTextInsetX = 4.0f;
constexpr float kTextInsetY = 3.0f;
constexpr float kIconWidth = 16.0f;
constexpr float kRowNarrowing = 32.0f;
constexpr float kBackgroundGap = 7.0f;

// Takes null as well, so callers can pass a row's entry unchecked.
bool HasUsableContext(const TAlertHistoryEntry* entry) { return entry && entry->mEvent.HasContext(); }

} // namespace

// Looked up afresh at each use and not kept by the bar, so each caller has to allow for null.
TAlertHistory* GetLocalAlertHistory() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetMessageLog() : nullptr;
}

// --- Rows ---

TMessageBarRow::~TMessageBarRow() {
    // The icon and text are members, destroyed before the base class destructor runs, so they
    // leave the tree while they still exist.
    RemoveControl(&mText);
    RemoveControl(&mIcon);
}

void TMessageBarRow::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mText.Initialize(this, controller, TText(), true);
    mIcon.Initialize(this, controller, TText(), true);
    mText.SetFont(TText("sansserif_small.fnt"));
    mText.SetColour(Message_UnreadColour);
    mText.SetJustification(HJ_Left);
    mText.SetVerticalJustification(VJ_Top);
}

// The widths come from the parents, so the row must already be in its place in the tree. In a list
// 400 wide the row is 368 wide, its text starts at x 20 and gets 368 - 20 - 4 = 344.
void TMessageBarRow::SetMessage(TAlertHistoryEntry* entry) {
    mEntry = entry;
    if (!entry) return;
    float parentWidth = GetParent() ? GetParent()->GetSize().x : 0.0f;
    // A row in the list sits in its rows container, as wide as the list.
    if (auto* list = dynamic_cast<TListBox*>(GetParent() ? GetParent()->GetParent() : nullptr))
        parentWidth = list->GetSize().x;
    const float fontHeight = mText.GetMinHeight(1.0e6f);
    // This height is provisional, measured so wide that nothing wraps; the wrapped height replaces
    // it once the caption is set.
    mSize = TVector2(parentWidth - kRowNarrowing, fontHeight);
    if (entry->mEvent.GetContextType() == TGameEvent::ContextGlossary) {
        mIcon.Create(TText("GUI_InGame_Overlay_Message_GlossaryIcon_01"), nullptr);
        mIcon.SetControlTrans(TVector2(kTextInsetX, kTextInsetY), true);
        mIcon.SetHidden(false);
    } else {
        mIcon.SetHidden(true);
    }
    mIcon.ShowControl(IsVisible());
    // The icon's column stays reserved without an icon, so the texts of all rows line up.
    const float textX = kIconWidth + kTextInsetX;
    mText.SetControlTrans(TVector2(textX, kTextInsetY), true);
    const float textWidth = mSize.x - textX - kTextInsetX;
    std::string caption;
    GetMessageText(mShortForm, entry->mEvent, caption);
    mText.SetSize(TVector2(textWidth, mText.GetSize().y));
    mText.SetCaption(TText(caption.c_str()));
    // Needs the new caption and the final width. Wrapped text 32 high gives a row of 38, with 3
    // above and 3 below.
    mSize.y = mText.GetMinHeight(textWidth) + 2.0f * kTextInsetY;
    PerformClip();
}

void TMessageBarRow::TakeRestingColour() {
    mText.SetColour(mEntry && mEntry->mVisited ? Message_ReadColour : Message_UnreadColour);
}

bool TMessageBarRow::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiMouseEnterMessage::Type:
        if (!mEntry) return false;
        // Only a row whose event has a context lights up, the same test that decides whether a
        // click does something.
        if (HasUsableContext(mEntry))
            mText.SetColour(Message_RolloverColour);
        else
            TakeRestingColour();
        return false;
    case TGuiMouseLeaveMessage::Type:
        if (mEntry) TakeRestingColour();
        return false;
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
        if (mouse && mouse->LeftButtonUp() && HasUsableContext(mEntry) && GetParent()) {
            // The row's parent passes the message up to the bar.
            auto* bar = dynamic_cast<TListBox*>(GetParent()->GetParent());
            // The row number is left at -1, because the bar finds the row by the message's sender.
            TGuiListRowMessage select(this, bar, -1, 0, true, false);
            GetParent()->EventHandler(&select);
        }
        return false;
    }
    default: return TControl::EventHandler(message);
    }
}

// --- The bar ---

TMessageBar::~TMessageBar() {
    while (GetNumRows() > 0) DeleteRow(GetNumRows() - 1);
    // DeleteRow only takes a row out of the list; the objects made by NewRow are freed through
    // mRows.
    for (TMessageBarRow* row : mRows) delete row;
    mRows.clear();
    // The remaining parts are members, not heap objects, and have to be out of the tree before
    // they are destroyed. They leave through TGuiElement, the way Bind added them.
    mSummaryParent.RemoveControl(&mSummaryRow);
    for (TControl* part :
         {&mSummaryParent, static_cast<TControl*>(&mHeader), static_cast<TControl*>(&mBackground),
          static_cast<TControl*>(&mScrollUp), static_cast<TControl*>(&mScrollDown), static_cast<TControl*>(&mOverlay)})
        TGuiElement::RemoveControl(part);
}

void TMessageBar::Bind(TControl& part, const char* name) {
    part.Initialize(this, mParentGC, TText(name), false);
    // The list's own AddControl would put the part among the rows.
    TGuiElement::AddControl(&part);
}

void TMessageBar::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TListBox::Initialize(parent, controller, name, addToParent);
    Bind(mSummaryParent, "SummaryParent");
    Bind(mHeader, "Header");
    Bind(mBackground, "Background");
    SendToBack(&mBackground);
    SendToBack(&mHeader);
    SendToBack(&mSummaryParent);
    Bind(mScrollUp, "ScrollUp");
    Bind(mScrollDown, "ScrollDown");
    Bind(mOverlay, "Overlay");
    // Only the red, green and blue last: ShowNextMessage sets the alpha to 0 before each pulse.
    mOverlay.SetBlendColour(TPackColour(255, 255, 183, 127));
    mOverlay.SetTangible(false);
}

// The row is added before it gets its message, because SetMessage reads the list's width through
// the parents; without them the row would be 0 - 32 wide. UpdateDisplay follows as the row's
// height is known only then.
TMessageBarRow* TMessageBar::NewRow(TAlertHistoryEntry* entry) {
    auto* row = new TMessageBarRow(false);
    AddRow(row);
    row->SetMessage(entry);
    mRows.push_back(row);
    UpdateDisplay();
    return row;
}

// Appends without clearing, so it belongs on a bar that has no rows yet; a second call would show
// each entry twice.
void TMessageBar::PopulateFromLog() {
    TAlertHistory* history = GetLocalAlertHistory();
    if (!history) return;
    for (TAlertHistoryEntry& entry : history->m_history) NewRow(&entry);
    if (history->m_history.empty()) return;
    // The summary row is initialized once, by whichever of this and ShowNextMessage first has an
    // entry to show.
    if (!mSummaryMade) {
        mSummaryRow.Initialize(&mSummaryParent, mParentGC, TText("Summary"), true);
        mSummaryMade = true;
    }
    mSummaryRow.SetMessage(&history->m_history.back());
}

// Expects the caller to have checked the timer, and restarts it for the new message.
void TMessageBar::ShowNextMessage() {
    TAlertHistory* history = GetLocalAlertHistory();
    if (!history || history->m_pending.empty()) return;
    history->m_history.push_back({history->m_pending.front(), false});
    history->m_pending.pop_front();
    // The row needs the address of the entry in the history, not of the pending event, which is
    // gone by now.
    TAlertHistoryEntry& entry = history->m_history.back();
    TMessageBarRow* row = NewRow(&entry);
    TracewellDebugPrintf("Message bar: %s\n", row->GetText().GetString().GetData());
    if (!mSummaryMade) {
        mSummaryRow.Initialize(&mSummaryParent, mParentGC, TText("Summary"), true);
        mSummaryMade = true;
    }
    mSummaryRow.SetMessage(&entry);
    const bool priority = IsPriorityMessage(entry.mEvent);
    mTimer = priority ? Message_StickinessPriority : Message_StickinessDefault;
    GetGameAudioSound().Play(
        TResource::StrToID(priority ? "alerts-general-message_priority" : "alerts-general-message_normal"));
    mOverlay.SetHidden(false);
    mOverlay.ShowControl(IsVisible());
    const TPackColour colour = mOverlay.GetBlendColour();
    // Starts the pulse from fully transparent, keeping the tint.
    mOverlay.SetBlendColour(TPackColour(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), 0));
    mOverlay.SetAnimation(new TAlphaPulseAnim(1.0f, 2, 0, 255));
    // An open history stays open and scrolled back by as many rows as before; its HideOverlay ends
    // the pulse just started.
    if (mState == StateHistory)
        ShowHistory(false);
    else
        ShowLive();
}

void TMessageBar::ApplyView(float height, float bottom) {
    const TVector3& position = GetControlTrans();
    // Through the bar's own size: its rectangle, summary and background
    // follow each step, so the rows in view can be pointed at.
    SetSize(TVector2(GetSize().x, height));
    SetControlTrans(TVector2(position.x, Message_Baseline - height), true);
    TVector2* offset = GetScrollPosition();
    // The content's bottom lines up with the bar's: a bottom of 220 at height 22 scrolls the list
    // by 198.
    offset->y = bottom - height;
    GetRowsContainer().UpdateControlTrans(true);
}

void TMessageBar::ScrollTo(float height, float bottom) {
    SetAnimation(new TMessageBarScrollAnim(TVector2(height, bottom), 0.5f));
}

// The inverse of ApplyView, read from the bar itself, so a new animation sets out from wherever an
// interrupted one had got to.
TVector2 TMessageBarScrollAnim::GetValue(TControl* control) {
    auto* bar = static_cast<TMessageBar*>(control);
    const float height = bar->GetSize().y;
    return TVector2(height, height + bar->GetScrollPosition()->y);
}

void TMessageBarScrollAnim::SetValue(TControl* control, const TVector2& value) {
    static_cast<TMessageBar*>(control)->ApplyView(value.x, value.y);
}

void TMessageBar::HideOverlay() {
    mOverlay.StopAnimation();
    mOverlay.SetHidden(true);
    mOverlay.ShowControl(false);
}

void TMessageBar::ShowRows(bool rows) {
    GetRowsContainer().SetHidden(!rows);
    GetRowsContainer().ShowControl(IsVisible());
    mSummaryParent.SetHidden(rows);
    mSummaryParent.ShowControl(IsVisible());
}

// The history holds the modal focus for the interface bar dialog the bar
// sits in (the bar itself when it stands alone): claim and release name the
// same control.
TControl* TMessageBar::HistoryModalControl() {
    auto* owner = dynamic_cast<TControl*>(GetParent() ? GetParent()->GetParent() : nullptr);
    return owner ? owner : this;
}

// Has to run before mState changes, since the state tells whether there is a focus to release.
void TMessageBar::LeaveHistory() {
    if (mState == StateHistory && mParentGC) mParentGC->ReleaseModalFocus(HistoryModalControl());
}

void TMessageBar::ShowLive() {
    LeaveHistory();
    mState = StateLive;
    const int rows = GetNumRows();
    // The newest row can be taller than kRowHeight when its text wraps; an empty list falls back
    // to one plain row.
    const float height = rows > 0 ? GetRow(rows - 1)->GetSize().y : kRowHeight;
    ShowRows(true);
    mScrollUp.SetHidden(true);
    mScrollDown.SetHidden(true);
    ScrollTo(height, GetRowCoord(rows));
}

// Leaves mTimer alone: Advance grants the summary its own time, while a followed link leaves it
// only what remains of the message's.
void TMessageBar::ShowSummary() {
    LeaveHistory();
    mState = StateSummary;
    HideOverlay();
    ShowRows(false);
    mScrollUp.SetHidden(true);
    mScrollDown.SetHidden(true);
    ScrollTo(kRowHeight, GetNumRows() > 0 ? GetRowCoord(GetNumRows()) : 0.0f);
}

// mHistoryOffset counts the rows hidden below the view. With 25 rows, a view of 10 and an offset
// of 3, newest is 22 and top 12, so rows 12 to 21 show. The height is the sum of their real
// heights, at least one plain row.
void TMessageBar::ShowHistory(bool reset) {
    // The modal focus is claimed as the history opens; laid out again (a
    // message arriving, a scroll) it is not claimed again, which would lift
    // the history above a box opened over it.
    const bool opening = mState != StateHistory;
    mState = StateHistory;
    if (reset) mHistoryOffset = 0;
    const int viewSize = Message_HistoryViewSize;
    const int newest = GetNumRows() - mHistoryOffset;
    const int top = std::max(0, newest - viewSize);
    const float height = std::max(kRowHeight, GetRowCoord(newest) - GetRowCoord(top));
    ShowRows(true);
    HideOverlay();
    const bool scrolls = GetNumRows() > viewSize;
    mScrollUp.SetHidden(!scrolls);
    mScrollDown.SetHidden(!scrolls);
    if (scrolls) {
        // A view of 10 rows puts the up button at y -220 and the down button directly beneath it,
        // at the same x.
        const float y = -(float(viewSize) * kRowHeight);
        mScrollUp.SetControlTrans(TVector2(mScrollUp.GetControlTrans().x, y), true);
        mScrollDown.SetControlTrans(TVector2(mScrollUp.GetControlTrans().x, mScrollUp.GetSize().y + y), true);
    }
    mScrollUp.ShowControl(IsVisible());
    mScrollDown.ShowControl(IsVisible());
    ScrollTo(height, GetRowCoord(newest));
    if (opening && mParentGC) mParentGC->ClaimModalFocus(HistoryModalControl());
}

// Walks up the parents, so a row or button inside the bar counts as the bar. Null gives false.
bool TMessageBar::IsOverBar(TControl* control) {
    for (TGuiElement* element = control; element; element = element->GetParent()) {
        if (element == this) return true;
        if (element->IsRoot()) break;
    }
    return false;
}

void TMessageBar::TrimOldestRow() {
    if (GetNumRows() <= int(Message_HistorySize)) return;
    TMessageBarRow* oldest = GetMessageRow(0);
    const float bottom = GetRowCoord(0) + oldest->GetSize().y;
    // A row still partly in view is left until it has scrolled out, so nothing vanishes before the
    // player's eyes.
    if (bottom > GetScrollPosition()->y) return;
    TAlertHistoryEntry* entry = oldest->GetEntry();
    DeleteRow(0);
    mRows.erase(std::find(mRows.begin(), mRows.end(), oldest));
    delete oldest;
    if (TAlertHistory* history = GetLocalAlertHistory())
        history->m_history.remove_if([entry](const TAlertHistoryEntry& e) { return &e == entry; });
    if (mSummaryRow.GetEntry() == entry) mSummaryRow.SetMessage(nullptr);
    UpdateDisplay();
    // The rows moved up by the trimmed row; the view follows them.
    if (mState == StateLive) ShowLive();
    if (mState == StateHistory) ShowHistory(false);
}

// One row a step, and none while an animation runs, so holding a button down scrolls row by row.
void TMessageBar::StepHistoryScroll() {
    if (GetAnimation() || !mParentGC) return;
    TControl* pressed = mParentGC->GetMouseButtonFocus(0);
    // Stops with the oldest row that will be kept at the top. With 41 rows and a cap of 40 the
    // limit is 30, which shows rows 1 to 10 and leaves row 0 free to be trimmed.
    const int limit = std::min(GetNumRows(), int(Message_HistorySize)) - int(Message_HistoryViewSize);
    if (pressed == &mScrollUp && mHistoryOffset < limit) {
        ++mHistoryOffset;
        ShowHistory(false);
    } else if (pressed == &mScrollDown && mHistoryOffset > 0) {
        --mHistoryOffset;
        ShowHistory(false);
    }
}

// Sets the state directly instead of through ShowLive, which would start a scroll. With the timer
// at zero, the next Advance already shows a pending message or moves on to the summary.
void TMessageBar::RestartAsBuilt() {
    LeaveHistory();
    mState = StateLive;
    mTimer = 0.0f;
    mHistoryOffset = 0;
    SetAnimation(nullptr);
}

void TMessageBar::Update() { Advance(GetGameTimer().GetFrameStepSeconds()); }

// Trimming comes before the scroll step, which takes its limit from the row count. An open history
// without pending events stays as it is, however far the timer runs below zero.
void TMessageBar::Advance(float gameSeconds) {
    mTimer -= gameSeconds;
    TrimOldestRow();
    StepHistoryScroll();
    if (mTimer <= 0.0f) {
        TAlertHistory* history = GetLocalAlertHistory();
        if (history && !history->m_pending.empty()) {
            ShowNextMessage();
        } else if (mState == StateLive) {
            // The cursor over the bar holds a live message open. The timer stays run out, so the
            // bar shrinks in the first frame after the cursor leaves, but a pending message does
            // not wait for that.
            TControl* under = mParentGC ? mParentGC->GetLastGuiControlUnderMouse() : nullptr;
            if (!IsOverBar(under)) {
                ShowSummary();
                mTimer = Message_StickinessSummary;
            }
        } else if (mState == StateSummary) {
            // The state remains StateSummary; ShowRows makes the summary visible again when it is
            // next needed.
            mSummaryParent.SetHidden(true);
            mSummaryParent.ShowControl(false);
        }
    }
    TListBox::Update();
}

// Handles the row messages sent by clicked rows, the summary row included; everything else goes to
// the list.
bool TMessageBar::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiListRowMessage::Type) return TListBox::EventHandler(message);
    auto* row = dynamic_cast<TMessageBarRow*>(message->GetFrom());
    if (!row) return TListBox::EventHandler(message);
    TAlertHistoryEntry* entry = row->GetEntry();
    if (!HasUsableContext(entry)) return false;
    if (mParentGC) {
        // Carries a pointer into the history entry, so it is processed at once and not queued,
        // where the entry could be trimmed first.
        TGuiUserMessage follow(this, UserFollowLink, &entry->mEvent);
        mParentGC->ProcessImmediateMessage(&follow);
    }
    // The row's colour changes only when TakeRestingColour next runs, as the cursor leaves it.
    entry->mVisited = true;
    HideOverlay();
    if (mState != StateSummary) ShowSummary();
    return false;
}

void TMessageBar::ApplySettings(TControlSettings* settings) {
    TListBox::ApplySettings(settings);
    ApplyChildSettings(settings);
    // The overlay draws one flat colour; the background stretches its
    // middle row of texels over any height.
    TUVRect overlay = mOverlay.GetUVRect();
    // Both edges collapse to the midpoint: 0.2 and 0.4 become 0.3 and 0.3. Doing this again to the
    // same rectangle changes nothing.
    const float u = (overlay.mLeft + overlay.mRight) * 0.5f, v = (overlay.mTop + overlay.mBottom) * 0.5f;
    mOverlay.SetUVRect({u, v, u, v});
    TUVRect background = mBackground.GetUVRect();
    const float middle = (background.mTop + background.mBottom) * 0.5f;
    mBackground.SetUVRect({background.mLeft, middle, background.mRight, middle});
    UpdateDisplay();
}

// ApplyView comes through here at each animation step. The list's own SetSize goes first, because
// the view size is read back from its rows container.
void TMessageBar::SetSize(const TVector2& size) {
    TListBox::SetSize(size);
    // The bar's own rectangle: the list's view area from the header's line.
    const float top = mHeader.GetControlTrans().y;
    const TVector2 view = GetRowsContainer().GetClipRegion()->GetSize();
    mClipRegion.SetCorners(TVector2(0.0f, top), TVector2(view.x, top + view.y));
    mSummaryParent.SetSize(size);
    // Ends the background 7 short of the bar's bottom: at height 22 with the background at y 5, it
    // is 10 high.
    mBackground.SetSize(TVector2(size.x, size.y - mBackground.GetControlTrans().y - kBackgroundGap));
}
