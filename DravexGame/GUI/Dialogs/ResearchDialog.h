#pragma once
// ResearchDialog: the research screen. The player picks a suggested subject,
// then the research machines to study it with (how many is known, which
// ones is not), may pay rising cash incentives that each eliminate one
// machine that is not needed, and presses "Forward" to start the research
// as a research card. A second list shows the cards in progress.
//
// Every visit to the screen starts with no subject, no machine chosen and
// no incentive paid, unless incentives were paid: those stay with their
// subject until the player agrees to lose them (leaving by Escape or the
// close button, or choosing or dropping a subject asks). Sliding back from
// a research card is no new visit.
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"

#include <cstdint>
#include <memory>

class TCommand;
class TEntResearchCard;
class TPlayer;
class TResearchManager;

// The base incentive for the nth elimination (0..6), as the console set it.
constexpr int kCashIncentives = 7;
float GetBaseCashIncentive(int n);
void SetBaseCashIncentive(int n, float amount);
// Back to 100, 200, 400, ... 6400.
void ResetBaseCashIncentives();

class ResearchDialog : public SlidingDialog {
public:
    static constexpr int kSubjectRows = 5;
    static constexpr int kMachines = 7;
    static constexpr int kSlots = 3;
    static constexpr int kCashDigits = 6;
    static constexpr int kCategories = 4;
    static constexpr int kStartedRows = 5;
    // The card a "Forward" makes, and the placeholders of the buttons.
    static constexpr uint32_t kCardDescription = 10029;
    static constexpr uint32_t kUnownedMachine = 1416;
    static constexpr uint32_t kCategoryBase = 1410;

    ResearchDialog();
    ResearchDialog(const ResearchDialog&) = delete;
    ResearchDialog& operator=(const ResearchDialog&) = delete;
    ~ResearchDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;

    // The cost of the next incentive for the chosen subject: its modifier
    // times the base incentive at the eliminated count, truncated; 0 when
    // no further incentive exists.
    int32_t GetCashIncentiveCost() const;
    void PayCashIncentive();
    void RefreshStartedResearch();

    uint32_t GetSubject() const { return mSubject; }
    int8_t GetSlot(int j) const { return mSlots[j]; }
    int32_t GetFilledSlots() const;
    int32_t GetEliminatedCount() const { return mEliminated; }
    const uint8_t* GetEliminationOrder() const { return mOrder; }
    uint8_t GetOwnedMachines() const { return mOwned; }
    bool IsHistoryMode() const { return mHistoryMode; }
    // The title the started-research list shows, and the last confirmation
    // asked for (0 none).
    const char* GetStartedTitleName() const { return mStartedTitleName; }
    int32_t GetAskedAction() const { return mAskedAction; }

    TSimpleButton& GetClose() { return mClose; }
    TItemButton& GetSubjectButton(int k) { return mSubjects[k]; }
    TSimpleButton& GetSubjectPrev() { return mSubjectPrev; }
    TSimpleButton& GetSubjectNext() { return mSubjectNext; }
    TItemButton& GetFurniture(int i) { return mFurniture[i]; }
    TSimpleIcon& GetEliminatedIcon(int i) { return mEliminatedIcons[i]; }
    TSimpleButton& GetChosenMarker(int j) { return mChosen[j]; }
    TSimpleIcon& GetSlotsToFill() { return mSlotsDigit; }
    TItemButton& GetChosenSubject() { return mChosenSubject; }
    TSimpleButton& GetForward() { return mForward; }
    TSimpleButton& GetPayCashIncentive() { return mPay; }
    TSimpleIcon& GetCashDigit(int i) { return mCashDigits[i]; }
    TItemButton& GetCategory(int i) { return mCategory[i]; }
    TItemButton& GetStartedRow(int l) { return *mStartedRows[l]; }
    TSimpleIcon& GetStartedOverlay(int l) { return *mOverlays[l]; }
    TSimpleButton& GetStartedPrev() { return mStartedPrev; }
    TSimpleButton& GetStartedNext() { return mStartedNext; }
    TSimpleButton& GetStartedSwap() { return mStartedSwap; }
    const TNumberDisplay& GetCashDisplay() const { return *mCashDisplay; }
    const TNumberDisplay& GetSlotsDisplay() const { return *mSlotsDisplay; }

    // The answer of the yes/no box asked before paid incentives are lost:
    // 1 closes, 2 drops the subject, 3 chooses the subject waiting for the
    // answer, 0 (no) keeps everything.
    void Confirm(int32_t action);
    // The research screen is entered anew: the choice is dropped unless
    // incentives were paid for it and its subject is still suggested.
    void StartAfresh();
    // The player asks to leave the screen: with incentives paid the yes/no
    // box asks first (true); without, nothing is lost (false).
    bool AskBeforeLeaving();

private:
    TPlayer* Player() const;
    TResearchManager* Research() const;
    int32_t RequiredCount() const;
    bool IsEliminated(int machine) const;
    void ResetChoice(uint32_t subject);
    bool IsSuggested(uint32_t subject) const;
    void DropUnownedSlots();
    void ChooseSubject(uint32_t subject);
    void RefreshSubjects();
    void RefreshChosenSubject();
    void RefreshCashIncentive();
    void RefreshCategories();
    void RefreshOwnedMachines();
    void RefreshChosenFurniture();
    void RefreshForward();
    void RemoveSlot(int j);
    void StartResearch();
    void AskBeforeLosingIncentives(int32_t action);
    void Close();
    bool HandleClick(TGuiElement* source);
    bool IsPointerOverStarted();
    // One row up or down within the current list.
    void ScrollStarted(bool up);
    int32_t StartedCount() const;
    void RefreshHistoryRows();
    void RefreshProgressRows();
    int32_t& StartedOffset() { return mHistoryMode ? mHistoryOffset : mStartedOffset; }

    TSimpleButton mClose;
    TItemButton mSubjects[kSubjectRows];
    TSimpleButton mSubjectPrev;
    TSimpleButton mSubjectNext;
    TItemButton mFurniture[kMachines];
    TSimpleIcon mEliminatedIcons[kMachines];
    TSimpleButton mChosen[kSlots];
    TSimpleIcon mFrame;
    TSimpleIcon mSlotsDigit;
    TItemButton mChosenSubject;
    TSimpleButton mForward;
    TSimpleButton mPay;
    TSimpleIcon mCashDigits[kCashDigits];
    TItemButton mCategory[kCategories];
    TSimpleIcon mStartedTitle;
    TControlGroup mStartedContainer;
    // Children of the container, which deletes them.
    TItemButton* mStartedRows[kStartedRows] = {};
    TSimpleIcon* mOverlays[kStartedRows] = {};
    TSimpleButton mStartedPrev;
    TSimpleButton mStartedNext;
    TSimpleButton mStartedSwap;
    TSimpleIcon* mCashIcons[kCashDigits] = {};
    TSimpleIcon* mSlotsIcons[1] = {};
    std::unique_ptr<TIconNumberDisplay> mCashDisplay;
    std::unique_ptr<TIconNumberDisplay> mSlotsDisplay;

    int8_t mSlots[kSlots] = {-1, -1, -1};
    uint32_t mSubject = 0;
    int32_t mSubjectOffset = 0;
    int32_t mStartedOffset = 0;
    int32_t mHistoryOffset = 0;
    bool mHistoryMode = false;
    uint8_t mOwned = 0;
    int32_t mEliminated = 0;
    uint8_t mOrder[kMachines];
    // The answers of the box: no (0), closing (1), dropping the subject (2)
    // and choosing the waiting subject (3).
    TCommand* mConfirmCommands[4] = {};
    int32_t mAskedAction = 0;
    // A box is open; the subject chosen while incentives were paid waits
    // for its answer.
    bool mAsking = false;
    uint32_t mWaitingSubject = 0;
    const char* mStartedTitleName = "";
};
