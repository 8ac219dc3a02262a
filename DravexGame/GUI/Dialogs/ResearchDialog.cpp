/*
 * Lets the player pick a suggested research subject, fill its slots with owned machines and start
 * a research card, or pay cash to have machines ruled out in the manager's elimination order.
 * HandleClick changes the choice (mSubject, mSlots, mOrder and mEliminated), and the Refresh
 * methods then derive the controls from it, so a change of state needs the matching refresh after
 * it. Update redraws the list of started or finished research each frame. Clearing or changing the
 * subject, or closing the dialog, after incentives were paid goes through
 * AskBeforeLosingIncentives, whose box answers by way of Confirm.
 */
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"

#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const float kDefaultIncentives[kCashIncentives] = {100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f};
// The amounts in force, indexed by how many machines are already eliminated: the first payment
// uses entry 0, the second entry 1. The console command changes them, and ResetBaseCashIncentives
// copies the defaults back.
float g_incentives[kCashIncentives] = {100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f};

// The confirmation of the yes/no box asked before paid incentives are lost.
class TLoseIncentivesCommand : public TCommand {
public:
    // The action is what Confirm carries out: 0 keeps everything, 1 leaves the screen, 2 clears
    // the subject, 3 changes to the waiting subject. The dialog is held by reference and deletes
    // its commands in its own destructor.
    TLoseIncentivesCommand(ResearchDialog& dialog, int32_t action) : mDialog(dialog), mAction(action) {}
    void Execute() override { mDialog.Confirm(mAction); }

private:
    ResearchDialog& mDialog;
    int32_t mAction;
};

// The message lives on this function's stack, so it goes through the immediate path and not into a
// queue that would outlive it. Without a controller nothing is sent.
void SendUserMessage(TGuiController* controller, TGuiElement* source, uint32_t type, void* data) {
    if (!controller) return;
    TGuiUserMessage message(source, type, data);
    controller->ProcessImmediateMessage(&message);
}

// Callers check for null and call ReleaseRef when they have handed the set on.
TImageSet* LoadImageSet(const char* name) { return GetResourceAs<TImageSet>(name); }

// A subject that is not a building block, or has no description at all, fails the cast and costs
// the plain base amount.
float IncentiveModifier(uint32_t subject) {
    auto* description = dynamic_cast<TEntBuildingBlockDescription*>(FindEntityDescription(subject));
    return description ? description->mResearchCashIncentiveModifier : 1.0f;
}

// "Research_CashIncentive <n> <amount>".
class TCashIncentiveCommand : public TCCmd {
public:
    TCashIncentiveCommand()
        : TCCmd("Research_CashIncentive", "Sets the base cash incentive to eliminate the nth research object.\n"
                                          "Syntax: Research_CashIncentive <n> <amount>") {}
    // Parses in two steps, the second starting where the first stopped: "2 150" gives n = 2 and,
    // from " 150", the amount 150, so the third payment then has a base of 150.
    void Execute(const TText& arguments) override {
        const char* text = arguments.GetData() ? arguments.GetData() : "";
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        // An end pointer that has not moved means no number was read; the same test guards the
        // amount below.
        if (end == text) return Output("Syntax error. Nothing happened.");
        const char* rest = end;
        float amount = std::strtof(rest, &end);
        if (end == rest) return Output("Syntax error. Nothing happened.");
        // Tested while n is still a long, so that a number too large for an int is refused here
        // and not cut down to a valid index by the cast below.
        if (n < 0 || n >= kCashIncentives) {
            char line[64];
            std::snprintf(line, sizeof line, "Error: n outside range [0, %d).", kCashIncentives);
            return Output(line);
        }
        SetBaseCashIncentive(int(n), amount);
        Output("Done.");
    }
};
TCashIncentiveCommand g_cashIncentiveCommand;

} // namespace

// An index out of range reads as 0 here and is ignored by the setter below, so neither touches
// memory outside the table.
float GetBaseCashIncentive(int n) { return n >= 0 && n < kCashIncentives ? g_incentives[n] : 0.0f; }
void SetBaseCashIncentive(int n, float amount) {
    if (n >= 0 && n < kCashIncentives) g_incentives[n] = amount;
}
void ResetBaseCashIncentives() { std::copy(kDefaultIncentives, kDefaultIncentives + kCashIncentives, g_incentives); }

// --- Construction ---

ResearchDialog::ResearchDialog() { std::memset(mOrder, 0xFF, sizeof mOrder); }

ResearchDialog::~ResearchDialog() {
    // The controller would otherwise go on holding a scroll focus pointer to a destroyed dialog.
    // The test leaves the focus alone when another control has it.
    if (mParentGC && mParentGC->GetScrollFocus() == this) mParentGC->SetScrollFocus(nullptr);
    // The rows (the container's) do not delete their overlays.
    for (int l = 0; l < kStartedRows; ++l)
        if (mOverlays[l]) {
            // Taken off its row before it is deleted, so that the row, which lives on in the
            // container, keeps no pointer to it.
            mStartedRows[l]->RemoveControl(mOverlays[l]);
            delete mOverlays[l];
        }
    TControl* parts[] = {&mStartedSwap, &mStartedNext, &mStartedPrev,   &mStartedContainer, &mStartedTitle,
                         &mPay,         &mForward,     &mChosenSubject, &mSlotsDigit,       &mFrame,
                         &mSubjectNext, &mSubjectPrev, &mClose};
    // These controls are members of the dialog and die with it, so they are detached here, while
    // they and the base class are still whole.
    for (TControl* part : parts) RemoveControl(part);
    for (TItemButton& b : mSubjects) RemoveControl(&b);
    for (TItemButton& b : mFurniture) RemoveControl(&b);
    for (TSimpleIcon& i : mEliminatedIcons) RemoveControl(&i);
    for (TSimpleButton& b : mChosen) RemoveControl(&b);
    for (TSimpleIcon& i : mCashDigits) RemoveControl(&i);
    for (TItemButton& b : mCategory) RemoveControl(&b);
    // Commands are made on first use, so some entries may still be null; deleting null does
    // nothing.
    for (TCommand* command : mConfirmCommands) delete command;
}

void ResearchDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    char indexed[48];
    auto bind = [&](TControl& control, const char* pattern, int index) {
        std::snprintf(indexed, sizeof indexed, pattern, index);
        control.Initialize(this, controller, TText(indexed), true);
    };
    mClose.Initialize(this, controller, TText("m_close"), true);
    for (int k = 0; k < kSubjectRows; ++k) bind(mSubjects[k], "m_researchSubject[%d]", k);
    mSubjectPrev.Initialize(this, controller, TText("m_researchSubjectPrev"), true);
    mSubjectNext.Initialize(this, controller, TText("m_researchSubjectNext"), true);
    for (int i = 0; i < kMachines; ++i) bind(mFurniture[i], "m_researchFurniture[%d]", i);
    // All crosses bear one name, and so do the markers below, so each is placed in code: the
    // crosses further down in this method, the markers in RefreshChosenFurniture.
    for (TSimpleIcon& icon : mEliminatedIcons) icon.Initialize(this, controller, TText("m_eliminatedFurniture"), true);
    for (TSimpleButton& marker : mChosen) marker.Initialize(this, controller, TText("m_chosenFurniture"), true);
    mFrame.Initialize(this, controller, TText("m_furnitureFrame"), true);
    mSlotsDigit.Initialize(this, controller, TText("m_slotsToFillDigit[0]"), true);
    mChosenSubject.Initialize(this, controller, TText("m_chosenResearchSubject"), true);
    mForward.Initialize(this, controller, TText("Forward"), true);
    mPay.Initialize(this, controller, TText("m_payCashIncentive"), true);
    for (int i = 0; i < kCashDigits; ++i) bind(mCashDigits[i], "m_cashDigit[%d]", i);
    for (int i = 0; i < kCategories; ++i) bind(mCategory[i], "m_category[%d]", i);
    mStartedTitle.Initialize(this, controller, TText("m_startedResearchTitle"), true);
    mStartedContainer.Initialize(this, controller, TText("m_startedResearchContainer"), true);
    for (int l = 0; l < kStartedRows; ++l) {
        // The rows are children of the container, not of the dialog, which is why the destructor
        // leaves them out of the controls it removes.
        mStartedRows[l] = new TItemButton;
        std::snprintf(indexed, sizeof indexed, "m_startedResearch[%d]", l);
        mStartedRows[l]->Initialize(&mStartedContainer, controller, TText(indexed), true);
    }
    mStartedPrev.Initialize(this, controller, TText("m_startedResearchPrev"), true);
    mStartedNext.Initialize(this, controller, TText("m_startedResearchNext"), true);
    mStartedSwap.Initialize(this, controller, TText("m_startedResearchSwap"), true);
    UseSettings(TText("research.csb"), TText("ResearchDialog"), TText());

    // Each eliminated cross lies over its machine's button.
    for (int i = 0; i < kMachines; ++i) mEliminatedIcons[i].SetControlTrans(mFurniture[i].GetControlTrans2D(), true);
    TImageSet* renders = LoadImageSet("Entity_Renders.is");
    for (int l = 0; l < kStartedRows; ++l) {
        mOverlays[l] = new TSimpleIcon;
        mOverlays[l]->Initialize(mStartedRows[l], controller, TText(), true);
        if (renders) mOverlays[l]->Create(TText("Door_Button_O"), renders);
        mOverlays[l]->SetBlendColour(TPackColour(0, 0, 0, 0x3F));
        // HandleClick recognises the rows but not their overlays, so a click on a covered row has
        // to reach the row itself.
        mOverlays[l]->SetTangible(false);
    }
    if (renders) renders->ReleaseRef();

    // The number displays work on arrays of icon pointers, so these are filled before the displays
    // are built. The arrays are members because the displays are used long after this method
    // returns.
    for (int i = 0; i < kCashDigits; ++i) mCashIcons[i] = &mCashDigits[i];
    mSlotsIcons[0] = &mSlotsDigit;
    mCashDisplay = std::make_unique<TIconNumberDisplay>(mCashIcons, kCashDigits);
    mSlotsDisplay = std::make_unique<TIconNumberDisplay>(mSlotsIcons, 1);
    if (TImageSet* small = LoadImageSet("Numbers_Small.is")) {
        mCashDisplay->SetImageSet(small);
        small->ReleaseRef();
    }
    if (TImageSet* big = LoadImageSet("Numbers_Big.is")) {
        mSlotsDisplay->SetImageSet(big);
        big->ReleaseRef();
    }
}

// --- Reading the game ---

TPlayer* ResearchDialog::Player() const {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// Null when there is no session or no local player; the methods below treat that as nothing to
// research.
TResearchManager* ResearchDialog::Research() const {
    TPlayer* player = Player();
    return player ? player->GetResearch() : nullptr;
}

// How many machines the chosen subject needs, or 0 without a subject or a manager.
int32_t ResearchDialog::RequiredCount() const {
    TResearchManager* research = Research();
    return research && mSubject ? research->FindAvailableCombination(mSubject) : 0;
}

// RemoveSlot closes gaps, so filled slots lie at the front and this count is also the index of the
// next free one: with slots 4, 1, -1 it gives 2, and the next machine goes into slot 2.
int32_t ResearchDialog::GetFilledSlots() const {
    return int32_t(std::count_if(mSlots, mSlots + kSlots, [](int8_t slot) { return slot >= 0; }));
}

// The first mEliminated entries of mOrder are the machines ruled out so far: with the order 3, 0,
// 1 and a count of 2, machines 3 and 0 are eliminated and machine 1 is not.
bool ResearchDialog::IsEliminated(int machine) const {
    for (int e = 0; e < mEliminated && e < kMachines; ++e)
        if (mOrder[e] == machine) return true;
    return false;
}

// The price of the next elimination. With two machines already eliminated the base is entry 2, 400
// by default, so a modifier of 1.5 makes 600; any fraction is cut off.
int32_t ResearchDialog::GetCashIncentiveCost() const {
    if (!mSubject || mEliminated >= kCashIncentives) return 0;
    return int32_t(IncentiveModifier(mSubject) * g_incentives[mEliminated]);
}

int32_t ResearchDialog::StartedCount() const {
    TResearchManager* research = Research();
    if (!research) return 0;
    return int32_t(mHistoryMode ? research->GetUnlockedDescIDs().size() : research->GetResearchCards().size());
}

// --- Showing ---

void ResearchDialog::ResetChoice(uint32_t subject) {
    // Changes state only; callers refresh the controls. The subject goes first, followed by what
    // depends on it: slots emptied to -1 and the elimination order fetched anew, or filled with
    // 0xFF, the mark for no machine, when there is no manager.
    mSubject = subject;
    std::fill(mSlots, mSlots + kSlots, int8_t(-1));
    if (TResearchManager* research = Research())
        research->GetEliminationOrder(mOrder, subject);
    else
        std::memset(mOrder, 0xFF, sizeof mOrder);
    // Forgets the eliminations without giving money back, which is why the player is asked before
    // a paid choice is dropped.
    mEliminated = 0;
}

bool ResearchDialog::IsSuggested(uint32_t subject) const {
    TResearchManager* research = Research();
    if (!research || !subject) return false;
    const auto& suggestions = research->GetSuggestions();
    return std::find(suggestions.begin(), suggestions.end(), subject) != suggestions.end();
}

// Keeps the choice only when incentives were paid for it and its subject is still suggested;
// otherwise the visit begins with no subject.
void ResearchDialog::StartAfresh() {
    if (mEliminated == 0 || !IsSuggested(mSubject)) ResetChoice(0);
}

// Relies on mOwned, so RefreshOwnedMachines has to run first.
void ResearchDialog::DropUnownedSlots() {
    // Runs from the back because RemoveSlot moves later entries down. Going forwards with slots 2,
    // 5 both unowned, removing 2 would put 5 into slot 0 and the loop would step past it.
    for (int j = kSlots - 1; j >= 0; --j)
        if (mSlots[j] >= 0 && !(mOwned & (1u << mSlots[j]))) RemoveSlot(j);
}

// Zero clears the choice. The Forward button comes last, since it depends on both subject and
// slots.
void ResearchDialog::ChooseSubject(uint32_t subject) {
    ResetChoice(subject);
    RefreshChosenSubject();
    RefreshChosenFurniture();
    RefreshForward();
}

void ResearchDialog::SetHidden(bool hidden) {
    SlidingDialog::SetHidden(hidden);
    if (hidden) {
        // The wheel goes back to the item list, the room pane or the camera.
        if (mParentGC && mParentGC->GetScrollFocus() == this) mParentGC->SetScrollFocus(nullptr);
        return;
    }
    // The choice is the visit's (see StartAfresh): sliding back from a
    // research card finds it as it was, less the machines sold meanwhile.
    RefreshSubjects();
    // The order matters from here: the owned mask is rebuilt, slots whose machine is gone are
    // dropped by it, and only then are the markers, digit and Forward button drawn from the slots.
    RefreshOwnedMachines();
    DropUnownedSlots();
    RefreshChosenSubject();
    RefreshChosenFurniture();
    RefreshForward();
    // Wheel messages are then sent to this dialog, where EventHandler uses them to scroll the
    // started list.
    if (mParentGC) mParentGC->SetScrollFocus(this);
}

void ResearchDialog::RefreshSubjects() {
    TResearchManager* research = Research();
    const int32_t count = research ? int32_t(research->GetSuggestions().size()) : 0;
    for (int k = 0; k < kSubjectRows; ++k) {
        const int32_t at = mSubjectOffset + k;
        const bool shown = at < count;
        mSubjects[k].SetHidden(!shown);
        // The count is 0 without a manager, so shown is then false and the manager is not touched.
        mSubjects[k].SetDescription(shown ? FindEntityDescription(research->GetSuggestions()[size_t(at)]) : nullptr);
    }
    mSubjectPrev.SetEnabled(mSubjectOffset != 0);
    // More subjects lie below only if the index just past the last row is still within the count.
    mSubjectNext.SetEnabled(mSubjectOffset + kSubjectRows < count);
}

void ResearchDialog::RefreshChosenSubject() {
    mChosenSubject.SetHidden(mSubject == 0);
    mChosenSubject.SetDescription(mSubject ? FindEntityDescription(mSubject) : nullptr);
    RefreshCashIncentive();
    RefreshCategories();
}

void ResearchDialog::RefreshCashIncentive() {
    TPlayer* player = Player();
    const int32_t cost = GetCashIncentiveCost();
    // The range test on mEliminated stands before the array read so that the read stays inside
    // mOrder once everything is eliminated. An entry of 0xFF means the order has no further
    // machine to offer.
    const bool payable =
        mSubject != 0 && mEliminated < kMachines && mOrder[mEliminated] != 0xFF && player && player->GetCash() >= cost;
    mPay.SetEnabled(payable);
    for (TSimpleIcon& digit : mCashDigits) digit.SetHidden(!payable);
    if (payable && mCashDisplay) mCashDisplay->SetValue(cost);
    // The crosses depend on the same count as the price, so one refresh after a payment brings
    // both up to date.
    for (int i = 0; i < kMachines; ++i) mEliminatedIcons[i].SetHidden(!IsEliminated(i));
}

void ResearchDialog::RefreshCategories() {
    TResearchManager* research = Research();
    const TResearchCategorySlot* slots = research && mSubject ? research->GetCategorySlots(mSubject) : nullptr;
    int shown = 0;
    // The slots end at kEmptyResearchCategory or after kCategories entries, whichever comes first;
    // the buttons left over are hidden below.
    for (; slots && shown < kCategories && slots[shown].mCategory != kEmptyResearchCategory; ++shown) {
        const TResearchCategorySlot& slot = slots[shown];
        // A category that has already yielded something shows that thing; otherwise it shows its
        // own description, found at an offset from the base, so category 3 uses kCategoryBase + 3.
        uint32_t id = slot.mUnlocked ? slot.mUnlocked : kCategoryBase + uint32_t(slot.mCategory);
        mCategory[shown].SetDescription(FindEntityDescription(id));
        mCategory[shown].SetHidden(false);
    }
    for (int i = shown; i < kCategories; ++i) mCategory[i].SetHidden(true);
}

void ResearchDialog::RefreshOwnedMachines() {
    // One bit for each kind of machine, rebuilt from nothing so that sold machines drop out. Index
    // 3 sets bit value 8, and a second machine of that kind sets the same bit again.
    mOwned = 0;
    if (TResearchManager* research = Research())
        for (TEntObject* machine : research->GetResearchFurniture()) {
            int index = GetResearchMachineIndex(machine->GetDescription()->GetDescriptionID());
            // A negative index means the furniture is not one of the dialog's machines, and it is
            // passed over before it can be used as a shift count.
            if (index >= 0) mOwned |= uint8_t(1u << index);
        }
    for (int i = 0; i < kMachines; ++i) {
        uint32_t id = (mOwned & (1u << i)) ? GetResearchMachineDescID(i) : kUnownedMachine;
        mFurniture[i].SetDescription(FindEntityDescription(id));
    }
}

void ResearchDialog::RefreshChosenFurniture() {
    for (int j = 0; j < kSlots; ++j) {
        mChosen[j].SetHidden(mSlots[j] < 0);
        if (mSlots[j] < 0) continue;
        TItemButton& button = mFurniture[mSlots[j]];
        const TVector2 at = button.GetControlTrans2D();
        const TVector2 size = button.GetSize();
        const TVector2 marker = mChosen[j].GetSize();
        // Centres the marker on its machine's button: a button at x = 100 and 64 wide with a
        // marker 32 wide puts the marker at 100 + (64 - 32) * 0.5 = 116.
        mChosen[j].SetControlTrans(TVector2(at.x + (size.x - marker.x) * 0.5f, at.y + (size.y - marker.y) * 0.5f),
                                   true);
    }
    mSlotsDigit.SetHidden(mSubject == 0);
    // Counts down the machines still to be chosen: a subject that needs 3 with 1 slot filled shows
    // 2.
    if (mSubject && mSlotsDisplay) mSlotsDisplay->SetValue(RequiredCount() - GetFilledSlots());
}

void ResearchDialog::RefreshForward() {
    const int32_t filled = GetFilledSlots();
    // The test for more than zero is needed because without a subject both numbers are 0, and
    // equality alone would enable the button.
    mForward.SetEnabled(filled > 0 && filled == RequiredCount());
}

// Redraws the whole list for the current mode. Update calls it every frame while the dialog is
// visible, so anything set here by hand elsewhere lasts until the next frame at most.
void ResearchDialog::RefreshStartedResearch() {
    mStartedTitle.Create(
        TText(mHistoryMode ? "GUI_InGame_Research_HistoryTitle_01" : "GUI_InGame_Research_ProgressTitle_01"), nullptr);
    mStartedTitleName = mHistoryMode ? "GUI_InGame_Research_HistoryTitle_01" : "GUI_InGame_Research_ProgressTitle_01";
    mStartedSwap.SetImages(TText(mHistoryMode ? "StatsObject_ResearchButton_" : "Research_ResearchHistoryButton_"));
    if (mHistoryMode)
        RefreshHistoryRows();
    else
        RefreshProgressRows();
    const int32_t offset = StartedOffset();
    mStartedPrev.SetEnabled(offset != 0);
    mStartedNext.SetEnabled(offset + kStartedRows < StartedCount());
}

// What research has brought, oldest first; a row shows a description with
// its help button and no progress.
void ResearchDialog::RefreshHistoryRows() {
    TResearchManager* research = Research();
    const int32_t count = StartedCount();
    const int32_t offset = StartedOffset();
    for (int l = 0; l < kStartedRows; ++l) {
        TItemButton& row = *mStartedRows[l];
        // Without a manager the count is 0, so every row stops here and the pointer below is not
        // used.
        if (offset + l >= count) {
            row.SetHidden(true);
            continue;
        }
        row.SetHidden(false);
        row.SetFlags(TItemButton::FlagHelp);
        row.SetDescription(FindEntityDescription(research->GetUnlockedDescIDs()[size_t(offset + l)]));
        mOverlays[l]->SetHidden(true);
    }
}

// The research cards, oldest first; each row's overlay covers the share
// of the work still to do.
void ResearchDialog::RefreshProgressRows() {
    TResearchManager* research = Research();
    const int32_t count = StartedCount();
    const int32_t offset = StartedOffset();
    auto card = research ? research->GetResearchCards().begin() : TLibList<TEntResearchCard*>::const_iterator();
    // The card list has no indexing, so the iterator is walked to the first visible card; it then
    // advances once for each row filled.
    for (int32_t skip = 0; research && skip < offset && skip < count; ++skip) ++card;
    const float now = GetGameTimer().GetFrameTimeSeconds();
    for (int l = 0; l < kStartedRows; ++l) {
        TItemButton& row = *mStartedRows[l];
        if (offset + l >= count) {
            row.SetHidden(true);
            continue;
        }
        // Valid because the test above has shown that a card exists at offset + l.
        TEntResearchCard* shown = *card++;
        row.SetHidden(false);
        row.SetFlags(0);
        row.SetDescription(FindEntityDescription(shown->GetResearchSubject()));
        float left = shown->GetTimeLeft();
        // The stored time left does not include the stretch now running, so the time since its
        // start is taken off. With a total of 40, 30 left and a start 10 seconds ago, 20 remain,
        // the fraction is 0.5 and the overlay covers half the row's height.
        if (shown->GetCardStatus() == TEntResearchCard::StatusAtFurniture && shown->IsBeingResearched())
            left -= now - shown->GetStartTime();
        const float total = shown->GetTotalTime();
        // A total of zero gives no overlay instead of a division by zero, and overrun work is held
        // at 0 so that the height cannot turn negative.
        const float fraction = total > 0.0f ? std::max(0.0f, left / total) : 0.0f;
        mOverlays[l]->SetSize(TVector2(row.GetSize().x, row.GetSize().y * fraction));
        mOverlays[l]->SetHidden(false);
    }
}

// --- Acting ---

void ResearchDialog::RemoveSlot(int j) {
    // Shifts the later slots down by one and frees the last, keeping the filled ones together at
    // the front as GetFilledSlots' callers expect.
    for (int k = j; k + 1 < kSlots; ++k) mSlots[k] = mSlots[k + 1];
    mSlots[kSlots - 1] = -1;
}

void ResearchDialog::PayCashIncentive() {
    TPlayer* player = Player();
    const int32_t cost = GetCashIncentiveCost();
    // HandleClick calls this without asking whether the pay button is enabled, so the conditions
    // are tested again before any money moves.
    if (!player || !mSubject || mEliminated >= kMachines || mOrder[mEliminated] == 0xFF || player->GetCash() < cost)
        return;
    // Read before mEliminated is raised, as that count is the index of the machine being paid for.
    // If the machine sits in a slot it is taken out, since an eliminated machine may not be part
    // of the choice.
    const int8_t machine = int8_t(mOrder[mEliminated]);
    for (int j = 0; j < kSlots; ++j)
        if (mSlots[j] == machine) {
            RemoveSlot(j);
            break;
        }
    player->RemoveMoney(0, cost);
    player->UpdateCash();
    ++mEliminated;
}

void ResearchDialog::StartResearch() {
    TPlayer* player = Player();
    auto* card = dynamic_cast<TEntResearchCard*>(CreateEntityAtOrigin(kCardDescription, NewEntityID()));
    if (player && card) {
        // The card receives its subject and its machines before it joins the game, so it is
        // complete when it does.
        card->SetResearchSubject(mSubject);
        for (int8_t slot : mSlots)
            if (slot >= 0) card->AddResearchFurniture(GetResearchMachineDescID(slot));
        card->AddToGame(player);
    }
    // Suggestions and machines are read again after the new card, and the choice is then emptied
    // for the next subject.
    RefreshSubjects();
    RefreshOwnedMachines();
    ResetChoice(0);
    RefreshChosenSubject();
    RefreshChosenFurniture();
    RefreshForward();
}

// Runs for either answer to the box. The waiting subject is taken and cleared at once, so that a
// "no" cannot leave it behind for a later question.
void ResearchDialog::Confirm(int32_t action) {
    mAsking = false;
    const uint32_t waiting = mWaitingSubject;
    mWaitingSubject = 0;
    if (action == 0) return;
    if (action == 1) {
        // With the eliminations forgotten, AskBeforeLeaving no longer holds the dialog back.
        ResetChoice(0);
        // The screen may have gone while the box was open (nothing left to
        // research): only the screen itself is popped.
        auto* controller = dynamic_cast<TWorldGuiController*>(mParentGC);
        TUIState* top = controller ? controller->GetUIState(-1) : nullptr;
        if (top && top->GetStateID() == TResource::StrToID("Research")) controller->PopUIState();
        return;
    }
    // Action 2 clears the subject. Action 3 does the same if the waiting subject has dropped out
    // of the suggestions while the box was open.
    ChooseSubject(action == 3 && IsSuggested(waiting) ? waiting : 0);
}

void ResearchDialog::AskBeforeLosingIncentives(int32_t action) {
    // One question at a time: a second Escape while the box is open is
    // answered by the box.
    if (mAsking) return;
    // Each command is made the first time it is needed and then reused; entry 0, the "no", is
    // shared by all questions.
    for (int32_t answer : {0, action})
        if (!mConfirmCommands[answer]) mConfirmCommands[answer] = new TLoseIncentivesCommand(*this, answer);
    // Set only if a box really came up, so a failed attempt does not block later questions.
    mAsking =
        ShowGenericYesNoBox(TResource::StrToID("EVENT_RESEARCH_LOSECASHINCENTIVES"), mConfirmCommands[action],
                            mConfirmCommands[0], nullptr, true, TResource::StrToID("MB_TITLE"), nullptr) != nullptr;
    mAskedAction = action;
}

// True means that leaving is held up by the question; the caller must then stay, and a "yes"
// leaves through Confirm.
bool ResearchDialog::AskBeforeLeaving() {
    if (mEliminated == 0) return false;
    AskBeforeLosingIncentives(1);
    return true;
}

void ResearchDialog::Close() {
    if (!AskBeforeLeaving()) SendUserMessage(mParentGC, this, UserBack, nullptr);
}

// Returns true when the source is one of the dialog's own controls, even if the click changes
// nothing, so that EventHandler passes on only foreign clicks.
bool ResearchDialog::HandleClick(TGuiElement* source) {
    TResearchManager* research = Research();
    if (source == &mClose) {
        Close();
    } else if (source == &mForward) {
        if (mForward.IsEnabled()) StartResearch();
    } else if (source == &mSubjectPrev || source == &mSubjectNext) {
        const int32_t count = research ? int32_t(research->GetSuggestions().size()) : 0;
        if (source == &mSubjectPrev && mSubjectOffset > 0) --mSubjectOffset;
        if (source == &mSubjectNext && mSubjectOffset + kSubjectRows < count) ++mSubjectOffset;
        RefreshSubjects();
    } else if (source == &mStartedPrev || source == &mStartedNext) {
        ScrollStarted(source == &mStartedPrev);
    } else if (source == &mStartedSwap) {
        mHistoryMode = !mHistoryMode;
        RefreshStartedResearch();
    } else if (source == &mChosenSubject) {
        if (mEliminated != 0)
            AskBeforeLosingIncentives(2);
        else
            ChooseSubject(0);
    } else if (source == &mPay) {
        // Paying may also empty a slot, so the markers and the Forward button are refreshed along
        // with the price.
        PayCashIncentive();
        RefreshCashIncentive();
        RefreshChosenFurniture();
        RefreshForward();
    } else {
        for (int i = 0; i < kMachines; ++i)
            if (source == &mFurniture[i]) {
                const int free = GetFilledSlots();
                // The machine must be owned, not eliminated, and still needed. The count of filled
                // slots serves as the index to write to, hence the check against kSlots.
                if ((mOwned & (1u << i)) && !IsEliminated(i) && free < kSlots && free < RequiredCount())
                    mSlots[free] = int8_t(i);
                RefreshChosenFurniture();
                RefreshForward();
                return true;
            }
        for (int j = 0; j < kSlots; ++j)
            if (source == &mChosen[j]) {
                // Clicking a marker takes its machine out of the choice again; the later markers
                // move up one slot.
                RemoveSlot(j);
                RefreshChosenFurniture();
                RefreshForward();
                return true;
            }
        for (int k = 0; k < kSubjectRows; ++k)
            if (source == &mSubjects[k]) {
                const size_t at = size_t(mSubjectOffset + k);
                // A click on the subject already chosen does nothing, so its slots and paid
                // eliminations are kept.
                if (research && at < research->GetSuggestions().size() && research->GetSuggestions()[at] != mSubject) {
                    const uint32_t subject = research->GetSuggestions()[at];
                    if (mEliminated == 0) {
                        ChooseSubject(subject);
                    } else if (!mAsking) {
                        // The incentives paid belong to the chosen subject:
                        // choosing another loses them, so the player is asked.
                        mWaitingSubject = subject;
                        AskBeforeLosingIncentives(3);
                    }
                }
                return true;
            }
        for (int l = 0; l < kStartedRows; ++l)
            if (source == mStartedRows[l]) {
                // Finished research has no card to open, so a click on a history row is accepted
                // without effect.
                if (mHistoryMode || !research) return true;
                auto card = research->GetResearchCards().begin();
                for (int32_t n = 0; n < mStartedOffset + l && card != research->GetResearchCards().end(); ++n) ++card;
                // The card itself travels as the message's data. The walk above stops at the
                // list's end, so a row without a card sends nothing.
                if (card != research->GetResearchCards().end()) SendUserMessage(mParentGC, this, 17, *card);
                return true;
            }
        return false;
    }
    return true;
}

bool ResearchDialog::IsPointerOverStarted() {
    if (!mParentGC) return false;
    TVector2 point = mParentGC->GetMouseState().GetGuiPos();
    return mStartedContainer.GetPointOver(point) != nullptr;
}

void ResearchDialog::ScrollStarted(bool up) {
    // A reference to the current mode's offset, so the steps below change the stored value. Each
    // call moves one row and stops at either end of the list.
    int32_t& offset = StartedOffset();
    if (up && offset >= 1) --offset;
    if (!up && offset + kStartedRows < StartedCount()) ++offset;
    RefreshStartedResearch();
}

bool ResearchDialog::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiButtonClickMessage::Type:
        if (HandleClick(message->GetFrom())) return false;
        break;
    case TGuiLoseScrollFocusMessage::Type:
        // Another control asked for the wheel: it gets it.
        if (message->GetFrom() == this) return HandleLoseScrollFocus(static_cast<TGuiLoseScrollFocusMessage*>(message));
        // Goes straight to TControl, past the handling in TDialog.
        return TControl::EventHandler(message);
    case TGuiWheelScrollMessage::Type:
        // Away from the started list the wheel message falls through to the base class.
        if (!IsPointerOverStarted()) break;
        ScrollStarted(static_cast<TGuiWheelScrollMessage*>(message)->GetMovedUp());
        return false;
    case TGuiGainScrollFocusMessage::Type:
        // A sender that is not a control fails the cast, which leaves no control with the focus.
        if (mParentGC) mParentGC->SetScrollFocus(dynamic_cast<TControl*>(message->GetFrom()));
        return false;
    default: break;
    }
    return TDialog::EventHandler(message);
}

void ResearchDialog::Update() {
    // Runs even while hidden, ahead of the test below; only the list and the screen check are
    // skipped then.
    SlidingDialog::Update();
    if (IsHidden()) return;
    // Done each frame because the overlays shrink with game time and cards may come and go.
    RefreshStartedResearch();
    TResearchManager* research = Research();
    auto* controller = dynamic_cast<TWorldGuiController*>(mParentGC);
    // Once the research facilities are gone the screen closes itself, but only if it is on top, so
    // that a state lying over it is not popped in its place.
    if (research && !research->HasResearchFacilities() && controller) {
        TUIState* top = controller->GetUIState(-1);
        if (top && top->GetStateID() == TResource::StrToID("Research")) controller->PopUIState();
    }
}
