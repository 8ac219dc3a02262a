#pragma once
// TMessageBar: the strip of the main interface bar that tells the player
// what just happened. It takes the local alert history's pending events one
// at a time into the history, shows each as the newest row for its
// stickiness time, then shrinks to a one-line summary of it and finally
// clears that too. The history view opens on demand and scrolls in rows.
// Rows point at entries of the alert history's history list: the bar keeps
// no messages of its own, and a row it trims takes its entry with it.
//
// States: 0 live (the newest row shown), 1 summary, 2 history.
#include "DravexGame/GUI/Common/ControlAnims.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TAlertHistory;
struct TAlertHistoryEntry;

// One message: an optional glossary icon and the text, in the short form
// (the summary row) or the long form (the list's rows).
class TMessageBarRow : public TControl {
public:
    explicit TMessageBarRow(bool shortForm) : mShortForm(shortForm) {}
    ~TMessageBarRow() override;

    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    TVector2 GetSize() override { return mSize; }
    using TControl::SetSize;
    void SetSize(const TVector2& size) override { mSize = size; }

    // Shows the entry (none: nothing changes but the entry).
    void SetMessage(TAlertHistoryEntry* entry);
    TAlertHistoryEntry* GetEntry() const { return mEntry; }
    TStatic& GetText() { return mText; }
    TSimpleIcon& GetGlossaryIcon() { return mIcon; }

private:
    // The colour of an unhovered row: read or unread.
    void TakeRestingColour();

    TSimpleIcon mIcon;
    TStatic mText;
    bool mShortForm;
    TAlertHistoryEntry* mEntry = nullptr;
    TVector2 mSize{0.0f, 22.0f};
};

class TMessageBar : public TListBox {
public:
    enum : int { StateLive = 0, StateSummary = 1, StateHistory = 2 };
    static constexpr float kRowHeight = 22.0f;

    TMessageBar() = default;
    TMessageBar(const TMessageBar&) = delete;
    TMessageBar& operator=(const TMessageBar&) = delete;
    ~TMessageBar() override;

    void Update() override;
    // One frame of the bar with the given game time gone by: the game
    // timer's frame time in Update; none while a loading screen holds the
    // game clock, whose frames still show a waiting message and scroll.
    void Advance(float gameSeconds);
    bool EventHandler(TGuiMessage* message) override;
    void ApplySettings(TControlSettings* settings) override;
    using TListBox::SetSize;
    void SetSize(const TVector2& size) override;
    using TListBox::Initialize;
    // The list, then the bar's own parts bound by name.
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // A row for each history entry, oldest first; the summary shows the
    // newest. State and timer stay.
    void PopulateFromLog();
    void ShowNextMessage();
    void ShowLive();
    void ShowSummary();
    void ShowHistory(bool reset);
    // Back to the bar a build leaves over the same history: live, its
    // timer run out, not scrolled back, no scroll under way. The rows stay,
    // as they mirror the history already. (The continuation check gives a
    // saved game the bar its load builds.)
    void RestartAsBuilt();

    int GetState() const { return mState; }
    float GetTimer() const { return mTimer; }
    int GetHistoryOffset() const { return mHistoryOffset; }
    TMessageBarRow& GetSummaryRow() { return mSummaryRow; }
    TControl& GetSummaryParent() { return mSummaryParent; }
    TSimpleButton& GetScrollUp() { return mScrollUp; }
    TSimpleButton& GetScrollDown() { return mScrollDown; }
    TSimpleIcon& GetOverlay() { return mOverlay; }
    TMessageBarRow* GetMessageRow(int row) const { return static_cast<TMessageBarRow*>(GetRow(row)); }

    // The bar's height and the bottom of its content in the list (the
    // scroll animation's value), set at once.
    void ApplyView(float height, float bottom);

private:
    // One of the bar's own parts, outside the rows container.
    void Bind(TControl& part, const char* name);
    // Starts the scroll animation towards a height and content bottom.
    void ScrollTo(float height, float bottom);
    void HideOverlay();
    void ShowRows(bool rows);
    bool IsOverBar(TControl* control);
    // The control the history claims the modal focus for, and its release
    // when the history closes.
    TControl* HistoryModalControl();
    void LeaveHistory();
    void TrimOldestRow();
    void StepHistoryScroll();
    TMessageBarRow* NewRow(TAlertHistoryEntry* entry);

    TControl mSummaryParent;
    TSimpleIcon mHeader;
    TSimpleIcon mBackground;
    TSimpleButton mScrollUp;
    TSimpleButton mScrollDown;
    TSimpleIcon mOverlay;
    TMessageBarRow mSummaryRow{true};
    bool mSummaryMade = false;
    TLibVector<TMessageBarRow*> mRows;
    int mState = StateLive;
    float mTimer = 0.0f;
    int mHistoryOffset = 0;
};

// Eases the bar's (height, content bottom) towards a state's view.
class TMessageBarScrollAnim : public TApproachAnim {
public:
    TMessageBarScrollAnim(const TVector2& target, float speed) : TApproachAnim(target, speed) {}
    // (height, height + scroll offset).
    TVector2 GetValue(TControl* control) override;
    void SetValue(TControl* control, const TVector2& value) override;
};

// The alert history of the game session's local player; null without one.
TAlertHistory* GetLocalAlertHistory();
