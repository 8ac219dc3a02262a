#pragma once
// TGlossaryDialog: the in-game encyclopaedia screen. A contents list of the
// known categories (the expanded one lists its known entries), the page of
// the selected entry as marked-up text, and back and forward over the last
// ten pages shown. The glossary manager owns the one dialog and opens it
// through the "Glossary" UI state, which pauses the game while it is up.
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/ListBox.h"

#include <cstdint>

class TGlossaryManager;
struct TGlossaryCategory;
struct TGlossaryEntry;

class TGlossaryDialog : public SlidingDialog {
public:
    static constexpr int32_t kHistorySize = 10;

    explicit TGlossaryDialog(TGlossaryManager& manager) : mManager(manager) {}
    TGlossaryDialog(const TGlossaryDialog&) = delete;
    TGlossaryDialog& operator=(const TGlossaryDialog&) = delete;
    ~TGlossaryDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;

    // Shows the page and steps the history on to it (unless it is the page
    // shown); a reset forgets the history first.
    void NavigateTo(uint32_t id, bool reset);
    // Shows the page without touching the history.
    void ShowEntry(uint32_t id);
    void RebuildContents();

    // A contents row's number: 2 x index + 1 for a category, 2 x index for
    // an entry (indices into the manager's tables).
    static intptr_t CategoryRow(int32_t index) { return 2 * intptr_t(index) + 1; }
    static intptr_t EntryRow(int32_t index) { return 2 * intptr_t(index); }

    TListBox& GetList() { return mList; }
    THyperlinkPage& GetEntry() { return mEntry; }
    TSimpleButton& GetClose() { return mClose; }
    TSimpleButton& GetContentsUp() { return mContentsUp; }
    TSimpleButton& GetContentsDown() { return mContentsDown; }
    TSimpleButton& GetHistBack() { return mHistBack; }
    TSimpleButton& GetHistForward() { return mHistForward; }
    TSimpleButton& GetGoToVideos() { return mGoToVideos; }
    TSimpleButton& GetPlayVideo() { return mPlayVideo; }
    const TGlossaryEntry* GetSelectedEntry() const { return mSelectedEntry; }
    const TGlossaryCategory* GetExpandedCategory() const { return mExpandedCategory; }
    bool IsDirty() const { return mDirty; }
    int32_t GetContentsRow() const { return mContentsRow; }
    // The IDs from the oldest kept page to the newest, and where the
    // current one stands among them (-1 when empty).
    int32_t GetHistoryLength() const;
    uint32_t GetHistoryID(int32_t step) const { return mHistory[(mHistFirst + step) % kHistorySize]; }
    int32_t GetHistoryStep() const;

private:
    void Bind(TControl& control, const char* name);
    void ShowPage(uint32_t id);
    void PlacePlayButton();
    void RefreshHistoryButtons();
    void RefreshScrollButtons();
    void ScrollContents(int32_t step);
    void HandleRowSelected(intptr_t row);
    bool HandleButton(TControl* source);
    bool HandleKey(int key);
    void AddRow(const char* text, intptr_t row, TPackColour colour);

    TGlossaryManager& mManager;
    TListBox mList;
    THyperlinkPage mEntry;
    TSimpleButton mClose;
    TSimpleButton mContentsUp;
    TSimpleButton mContentsDown;
    TSimpleButton mHistBack;
    TSimpleButton mHistForward;
    TSimpleButton mGoToVideos;
    TSimpleButton mPlayVideo;
    TGlossaryEntry* mSelectedEntry = nullptr;
    TGlossaryCategory* mSelectedCategory = nullptr;
    TGlossaryCategory* mExpandedCategory = nullptr;
    int32_t mContentsRow = 0;
    bool mDirty = false;
    uint32_t mHistory[kHistorySize] = {};
    int32_t mHistFirst = 0;
    int32_t mHistEnd = 0;
    int32_t mHistCurrent = -1;
};

// TEventGlossaryButton: an invisible hot spot over a picture that stands
// for a game event. It takes clicks anywhere in its rectangle (transparent
// pixels too) and opens the event's glossary page, marking the event's
// entries found.
class TEventGlossaryButton : public TSimpleButton {
public:
    TEventGlossaryButton() : mEvent("<No event>") {}
    bool EventHandler(TGuiMessage* message) override;
    TControl* GetPointOver(TVector2& point) override;

    void SetEvent(const TEventID& event) { mEvent = event; }
    const TEventID& GetEvent() const { return mEvent; }
    // The tooltip ID of the control's settings, which names its event.
    const TText& GetToolTipName() const { return GetToolTipID(); }

protected:
    // No picture: the rectangle runs from (0, 0) to the button's size.
    void UpdateIcon() override;

private:
    TEventID mEvent;
};

// The "Glossary" mode: the manager's dialog, with the game paused. Its keys
// are the dialog's alone (the camera keys do not act).
class TGlossaryUIState : public TDialogUIState {
public:
    TGlossaryUIState() : TDialogUIState(true) {}
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool ProcessKeys(TWorldGuiController*) override { return true; }
};
TGlossaryUIState& GetGlossaryUIState();
