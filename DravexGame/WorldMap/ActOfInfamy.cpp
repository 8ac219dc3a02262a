// Acts of infamy: the description, availability, starting, the running act's
// perish checks and its end by failure, abort or success.
#include "DravexGame/WorldMap/ActOfInfamy.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapIndicators.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "TarnBase/General/Console.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/NameHash.h"

#include <algorithm>

// Beats every other test in IsAvailable, the lock included. CanStart still makes its own checks of
// the region, its minions and the exclusions.
TCVar<bool> DF_WorldDomShowAllActs("df_WorldDomShowAllActs", "Show absolutely all acts of infamy", false);
// Skips the thresholds without moving the act on to Available, so switching it off again brings
// the threshold check back.
TCVar<bool> DF_WorldDomIgnoreActThresholds("df_WorldDomIgnoreActThresholds", "Ignore thresholds on acts of infamy",
                                           false);

namespace {

// The empire statistic of acts completed.
constexpr int32_t kStatActsCompleted = 4;

// The list holds plain pointers: the constructor adds an act and the destructor takes it out, so
// an act that was destroyed but not yet deleted is still listed.
std::vector<TEntActOfInfamy*>& AllActs() {
    static std::vector<TEntActOfInfamy*> acts;
    return acts;
}

// One entry for each running act with a non-zero exclusion ID. The same ID may stand here more
// than once, because BeginAct itself does not look for it.
std::vector<int32_t>& RunningExclusions() {
    static std::vector<int32_t> exclusions;
    return exclusions;
}

// The most perish checks of any act description read so far.
int32_t& MostPerishChecks() {
    static int32_t most = 0;
    return most;
}

// A missing entity or description gives 0, so callers can compare the result without testing for
// null first.
uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0u;
}

// A blank value gives 0, which QueueActSound takes as no sound.
uint32_t ReadResourceID() {
    TString text = GetKeywordLine().ReadValue();
    text.TrimLeft(" \t").TrimRight(" \t\r\n");
    return text.IsEmpty() ? 0u : StrToID(text.GetData());
}

TString ReadText() {
    TString text = GetKeywordLine().ReadValue();
    text.TrimLeft(" \t").TrimRight(" \t\r\n");
    return text;
}

// A repeatable "key=<ID>,<count>" line; the first line of a description's
// key empties the list read so far.
void ReadCountedID(const char* key, std::vector<TEntActOfInfamyDescription::TCountedID>& list, bool& seen) {
    if (!seen) list.clear();
    seen = true;
    TKeywordString value = GetKeywordLine().ReadValue();
    // The read position carries on from the ID to the count, so "12,3" gives ID 12 and count 3. A
    // line lacking either number is reported and adds nothing.
    int at = 0;
    TEntActOfInfamyDescription::TCountedID entry;
    if (value.ReadNextNumber(&entry.mID, &at, at) && value.ReadNextNumber(&entry.mCount, &at, at))
        list.push_back(entry);
    else
        ReportKeywordError("%s needs a description ID and a count", key);
}

void QueueActSound(uint32_t soundID, TEntity* act, bool success) {
    if (!soundID) return;
    if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        controller->QueueVoice(soundID, act, success);
}

} // namespace

// --- The description ---

TError TEntActOfInfamyDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    // One flag for each repeatable key, living only for this read: a description read again
    // replaces its lists instead of growing them.
    bool available = false, actual = false, required = false, taken = false;
    for (;;) {
        // Each case below is the keyword's place in this list counted from 0, so BlipStyle, the
        // last of the 27, is case 26. A keyword put in anywhere but at the end shifts the cases
        // after it, and the count must grow with the list.
        int key = MatchKeyword(&filter, 27, "---", "RewardAvailableResourceID", "RewardActualResourceID",
                               "HenchmanSkillPointsReward", "MissionBriefingText", "CashReward", "HeatIncrease",
                               "NotorietyIncrease", "Duration", "NumberOfPerishChecks", "Position", "PlotThreshold",
                               "NotorietyThreshold", "RegionID", "MaxNumberOfCompletions", "DelayBetweenAttempts",
                               "MinionRequired", "StartLocked", "BaseGeometry", "ImageName", "DelayBetweenCompletions",
                               "ExclusionID", "AutoRestart", "TakeMinionOnCompletion", "RewardSound", "FailSound",
                               "BlipStyle");
        if (key < 0) break;
        switch (key) {
        case 1: {
            if (!available) mRewardAvailable.clear();
            available = true;
            int32_t id = 0;
            if (ReadKeywordInteger(id)) mRewardAvailable.push_back(uint32_t(id));
            break;
        }
        case 2: ReadCountedID("RewardActualResourceID", mRewardActual, actual); break;
        case 3: ReadKeywordFloat(mHenchmanSkillPointsReward); break;
        case 4: mMissionBriefingText = ReadResourceID(); break;
        case 5: ReadKeywordInteger(mCashReward); break;
        case 6: ReadKeywordInteger(mHeatIncrease); break;
        case 7: ReadKeywordInteger(mNotorietyIncrease); break;
        case 8: ReadKeywordFloat(mDuration); break;
        case 9: ReadKeywordInteger(mNumberOfPerishChecks); break;
        case 10: {
            TKeywordString value = GetKeywordLine().ReadValue();
            int at = 0;
            if (!value.ReadNextNumber(&mPositionX, &at, at) || !value.ReadNextNumber(&mPositionY, &at, at))
                ReportKeywordError("Position needs an x and a y");
            break;
        }
        case 11: ReadKeywordInteger(mPlotThreshold); break;
        case 12: ReadKeywordInteger(mNotorietyThreshold); break;
        case 13: {
            // Read into a signed local first, so a value that cannot be read leaves the region ID
            // as it was.
            int32_t id = 0;
            if (ReadKeywordInteger(id)) mRegionID = uint32_t(id);
            break;
        }
        case 14: ReadKeywordInteger(mMaxNumberOfCompletions); break;
        case 15: ReadKeywordFloat(mDelayBetweenAttempts); break;
        case 16: ReadCountedID("MinionRequired", mMinionRequired, required); break;
        case 17: mStartLocked = true; break;
        case 18: mBaseGeometry = ReadText(); break;
        case 19: mImageName = ReadText(); break;
        case 20: ReadKeywordFloat(mDelayBetweenCompletions); break;
        case 21: ReadKeywordInteger(mExclusionID); break;
        case 22: mAutoRestart = true; break;
        case 23: ReadCountedID("TakeMinionOnCompletion", mTakeMinionOnCompletion, taken); break;
        case 24: mRewardSound = ReadResourceID(); break;
        case 25: mFailSound = ReadResourceID(); break;
        case 26: mBlipStyle = ReadText().Compare("Objective", false) == 0 ? BlipObjective : BlipNormal; break;
        default: break;
        }
    }
    // The maximum is shared by all descriptions and only grows, so it is brought up to date after
    // the whole block is read, when the number of checks is final.
    MostPerishChecks() = std::max(MostPerishChecks(), mNumberOfPerishChecks);
    return result;
}

int32_t TEntActOfInfamyDescription::GetDangerRating() const {
    // With no act that has perish checks, every act is harmless.
    if (MostPerishChecks() <= 0) return 0;
    // Whole-number division rounds down: with 10 as the most, 5 checks give 45 / 10 = 4 and 10
    // checks give 9. Reading a description with more checks later lowers the ratings of the
    // others.
    return std::clamp(mNumberOfPerishChecks * 9 / MostPerishChecks(), 0, 9);
}

// --- Lifecycle ---

TEntActOfInfamy::TEntActOfInfamy(const TVector3& position, const TQuaternion& orientation,
                                 TEntityDescription* description, uint32_t entityID)
    : TEntity(position, orientation, description, entityID) {
    const TEntActOfInfamyDescription* act = GetActDescription();
    mLocked = act && act->mStartLocked;
    AllActs().push_back(this);
}

TEntActOfInfamy::~TEntActOfInfamy() {
    // The table's model must not outlive the act it points at.
    RemoveFromWorld();
    auto& acts = AllActs();
    acts.erase(std::remove(acts.begin(), acts.end(), this), acts.end());
    // An act deleted while running never went through EndAct or CompleteAct, so its exclusion ID
    // must be taken out here or it would go on blocking other acts.
    if (mState == Running) LeaveExclusions();
    ClearMinions();
}

const std::vector<TEntActOfInfamy*>& TEntActOfInfamy::GetAll() { return AllActs(); }
const std::vector<int32_t>& TEntActOfInfamy::GetRunningExclusions() { return RunningExclusions(); }

const TEntActOfInfamyDescription* TEntActOfInfamy::GetActDescription() const {
    return dynamic_cast<const TEntActOfInfamyDescription*>(GetDescription());
}

void TEntActOfInfamy::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    // A description without a position leaves the act at the table's centre.
    if (const TEntActOfInfamyDescription* description = GetActDescription())
        SetPosition(TVector3(description->mPositionX, description->mPositionY, 0.2f));
    UpdateTransform();
    LinkProcessList(this);
}

void TEntActOfInfamy::Destroy() {
    // Guards against a second call, so the act is unlinked from the process list only once.
    if (!IsDestroyed()) {
        UnlinkProcessList(this);
        ClearMinions();
    }
    TEntity::Destroy();
}

void TEntActOfInfamy::ClearMinions() {
    // Gives back the reference that the act holds on each minion in its list.
    for (TEntCharacter* minion : mMinions) minion->Release();
    mMinions.clear();
}

// Takes out a single entry, so another running act with the same ID keeps its own. An ID that is
// not in the list changes nothing.
void TEntActOfInfamy::LeaveExclusions() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (!description || description->mExclusionID == 0) return;
    auto& exclusions = RunningExclusions();
    auto it = std::find(exclusions.begin(), exclusions.end(), description->mExclusionID);
    if (it != exclusions.end()) exclusions.erase(it);
}

void TEntActOfInfamy::JoinExclusions() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (description && description->mExclusionID != 0) RunningExclusions().push_back(description->mExclusionID);
}

TEntWorldRegion* TEntActOfInfamy::FindRegion() {
    // The search runs once and its result is kept, even a null one. The flag also makes sure that
    // the act is counted in its region only once.
    if (mRegionLooked) return mRegion;
    mRegionLooked = true;
    const TEntActOfInfamyDescription* description = GetActDescription();
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    mRegion = manager && description ? manager->GetRegion(description->mRegionID) : nullptr;
    if (!mRegion) return nullptr;
    mRegion->CountActStarted();
    // An act that already has completions when its region is first looked up, as one read from a
    // record may, is counted as succeeded here. Otherwise CompleteAct does it at the first
    // completion.
    if (mCompleted > 0) mRegion->CountActSucceeded();
    return mRegion;
}

// --- Modifiers ---

float TEntActOfInfamy::GetDuration() const {
    const TEntActOfInfamyDescription* description = GetActDescription();
    // The modifier is a percentage on top of 100: -20 on a duration of 60 gives 80 * 60 * 0.01 =
    // 48 seconds. While no region is known it counts as 0.
    int32_t modifier = mRegion ? mRegion->GetActTimeModifier() : 0;
    return description ? float(modifier + 100) * description->mDuration * 0.01f : 0.0f;
}

int32_t TEntActOfInfamy::GetHeatIncrease() const {
    const TEntActOfInfamyDescription* description = GetActDescription();
    int32_t modifier = mRegion ? mRegion->GetActHeatModifier() : 0;
    // Whole-number arithmetic that drops the fraction: a modifier of 10 on an increase of 5 gives
    // 110 * 5 / 100 = 5.
    return description ? (modifier + 100) * description->mHeatIncrease / 100 : 0;
}

// --- Availability and start ---

bool TEntActOfInfamy::IsAvailable() {
    if (DF_WorldDomShowAllActs) return true;
    // Only the wait after a success is refused by state here. An act that is running, finished or
    // waiting after a failure still passes, so a true result does not mean that it may start:
    // CanStart tests further.
    if (mState == WaitingAfterSuccess) return false;
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (mState == WaitingForThresholds && !DF_WorldDomIgnoreActThresholds) {
        TEntWorldRegion* region = FindRegion();
        // Without a region the plotting level counts as 0, which still meets a plot threshold of
        // 0.
        int32_t plotting = region ? region->GetPlottingLevel() : 0;
        if (!description || plotting < description->mPlotThreshold ||
            GetTotalNotoriety() < description->mNotorietyThreshold)
            return false;
        // This query changes the act: once the thresholds are met they are not tested again, even
        // if plotting or notoriety falls later. Unlocking a locked act is what brings the test
        // back.
        mState = Available;
    }
    return !mLocked;
}

bool TEntActOfInfamy::CanStart() {
    if (!IsAvailable()) return false;
    TEntWorldRegion* region = FindRegion();
    // A region runs one act at a time, so an act already running there also keeps this one from
    // starting.
    if (!region || region->HasCurrentAct() || mState == WaitingAfterFailure || mState == Finished) return false;
    if (region->GetMinions().empty()) return false;
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (!description) return false;
    const auto& exclusions = RunningExclusions();
    // An exclusion ID of 0 means that the act excludes no other and is never held back by one.
    if (description->mExclusionID != 0 &&
        std::find(exclusions.begin(), exclusions.end(), description->mExclusionID) != exclusions.end())
        return false;
    for (const auto& required : description->mMinionRequired)
        if (region->GetPresentCount(required.mID) < required.mCount) return false;
    return true;
}

// Needs only a description and a region. The other conditions of CanStart are not tested here, and
// CompleteAct calls this directly to restart an act.
void TEntActOfInfamy::BeginAct() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    TEntWorldRegion* region = FindRegion();
    if (!description || !region) return;
    mTotalTime = mTimeRemaining = GetDuration();
    // The region's risk changes the number of checks, rounded down: a modifier of 50 on 5 checks
    // gives 150 * 5 / 100 = 7.
    mRoundsRemaining = (region->GetActRiskModifier() + 100) * description->mNumberOfPerishChecks / 100;
    // The checks are spread evenly over the act: 6 checks in 60 seconds come 10 seconds apart. The
    // minimum of 1 avoids a division by zero and gives an act without checks a single interval as
    // long as the act, at whose end it succeeds without a roll.
    float interval = mTotalTime / float(std::max(mRoundsRemaining, 1));
    mAttrition.SetInterval(interval);
    mAttrition.SetTimeLeft(interval);
    ClearMinions();
    // A copy of the region's list, with a reference on each minion, so the pointers stay usable
    // until PruneMinions or ClearMinions drops them.
    for (TEntCharacter* minion : region->GetMinions()) {
        minion->AddRef();
        mMinions.push_back(minion);
    }
    mState = Running;
    CreateProgressDisplay();
    JoinExclusions();
    PostGameEvent(TGameEvent(EVENT_MISSION_BEGUN, this, nullptr));
    TracewellDebugPrintf("Act of infamy %u begun in region %u with %d minions\n", GetEntityID(),
                         DescriptionIDOf(region), int(mMinions.size()));
    // Last: a region that must go back into hiding aborts the act at once,
    // and the abort undoes the exclusion and the running count above.
    region->SetCurrentAct(this);
}

void TEntActOfInfamy::AbortAct() {
    // Posted before EndAct, while the act still has its minions and its region.
    PostGameEvent(TGameEvent(EVENT_MISSION_ABORTED, this, nullptr));
    EndAct();
}

// Unlocking waits for the thresholds again, but only an act that was
// locked: a running act its region holds is never reset under it (the
// region would hold it for good), and an act already free is left as it is.
void TEntActOfInfamy::SetLocked(bool locked) {
    if (!locked) {
        if (!mLocked) return;
        mLocked = false;
        if (mState != Running) mState = WaitingForThresholds;
        return;
    }
    mLocked = true;
    // The lock alone would not stop a running act, so it is ended here the way AbortAct does it.
    // The lock is set first and outlasts the wait that EndAct starts.
    if (mState == Running) {
        PostGameEvent(TGameEvent(EVENT_MISSION_ABORTED, this, nullptr));
        EndAct();
    }
}

void TEntActOfInfamy::PruneMinions() {
    for (auto it = mMinions.begin(); it != mMinions.end();) {
        TEntCharacter* minion = *it;
        if (!IsLostMinion(minion)) {
            ++it;
            continue;
        }
        minion->Release();
        // Erasing gives the next element, so the iterator is moved by hand only past minions that
        // stay.
        it = mMinions.erase(it);
    }
}

// --- The frame ---

void TEntActOfInfamy::Process() {
    if (!IsActive()) return;
    float seconds = GetGameTimer().GetFrameStepSeconds();
    // Called each frame but searching only the first time. It comes before the rest because the
    // figure, the checks and the modifiers read mRegion directly.
    FindRegion();
    ProcessFigure(seconds);
    switch (mState) {
    case WaitingAfterFailure:
    case WaitingAfterSuccess:
        mTimeRemaining -= seconds;
        // Both waits lead straight to Available, so the thresholds are not tested again after an
        // attempt.
        if (mTimeRemaining <= 0.0f) mState = Available;
        break;
    case Running: ProcessRunning(seconds); break;
    default: break;
    }
    UpdateProgressDisplay();
}

void TEntActOfInfamy::ProcessRunning(float seconds) {
    // A long frame can bring several ticks, and each of them is a check of its own in the loop
    // below.
    int32_t ticks = mAttrition.Tick(seconds);
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (int32_t i = 0; i < ticks; ++i) {
        // The count goes down with every tick, even when no roll follows. An act begun with 0
        // checks reaches -1 at its first tick and skips the roll.
        if (--mRoundsRemaining < 0 || !manager) continue;
        // A copy: a lost minion may be destroyed while the roll walks the list.
        std::vector<TEntCharacter*> minions = mMinions;
        if (!manager->RollAttrition(minions, 0, mRegion, mDeathList)) continue;
        // The region drops its lost minions, and this act's with them.
        if (mRegion) mRegion->RemoveLostMinions();
        PruneMinions();
    }
    // Failure is tested before success, so an act that loses its last minion in the final check
    // fails. The test runs every frame, not just after a roll.
    if (mMinions.empty()) {
        PostGameEvent(TGameEvent(EVENT_MISSION_FAILED, this, nullptr));
        EndAct();
        return;
    }
    // Success comes only in a frame with a tick. With one check left, the tick brings the count to
    // 0, the roll is made, and the survivors complete the act.
    if (ticks > 0 && mRoundsRemaining < 1) {
        CompleteAct();
        return;
    }
    // While the act runs this is only a countdown to show: the checks end the act, not the time
    // reaching 0.
    mTimeRemaining -= seconds;
}

// --- The end ---

void TEntActOfInfamy::PostOutcomeRecord(bool success) {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager || !mRegion || TableBlocksEventRecords()) return;
    // The record takes the minion states and the death list as they are now, so both EndAct and
    // CompleteAct call this before they clear the list, and CompleteAct before it takes minions
    // away.
    auto record = std::make_unique<TWorldActOutcomeEvent>(GetGameTimer().GetFrameTimeSeconds(), this, success, mRegion,
                                                          mRegion->GetMinionStates());
    record->SetDeathList(mDeathList);
    manager->PostWorldEvent(std::move(record));
}

void TEntActOfInfamy::EndAct() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    mState = WaitingAfterFailure;
    // The region is let go only if it still holds this act, so another act it may have taken up is
    // left alone.
    if (mRegion && mRegion->GetCurrentAct() == this) mRegion->SetCurrentAct(nullptr);
    LeaveExclusions();
    PostGameEvent(TGameEvent(EVENT_MISSION_ENDED, this, nullptr));
    mTimeRemaining = mTotalTime = description ? description->mDelayBetweenAttempts : 0.0f;
    // A delay under a tenth of a second counts as none, and the act can be tried again at once.
    if (mTimeRemaining < 0.1f) mState = Available;
    PostOutcomeRecord(false);
    CreateActOutcomeIndicator(this, false);
    mDeathList.clear();
    QueueActSound(description ? description->mFailSound : 0u, this, false);
    // Comes after the events and the record, so whoever handles them can still read the act's
    // minions.
    ClearMinions();
    RebuildFigure();
}

void TEntActOfInfamy::CompleteAct() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (!description) return;
    if (mRegion && mRegion->GetCurrentAct() == this) mRegion->SetCurrentAct(nullptr);
    LeaveExclusions();
    PostGameEvent(TGameEvent(EVENT_MISSION_ENDED, this, nullptr));
    TPlayer* player = GetPlayer();
    // An act that restarts by itself posts no success event and adds nothing to the empire
    // statistic, or each round would count as a new success.
    if (!description->mAutoRestart) {
        PostGameEvent(TGameEvent(EVENT_MISSION_SUCCEEDED, this, nullptr));
        if (player && player->GetEmpireStats()) player->GetEmpireStats()->AddToStat(kStatActsCompleted, 1);
    }
    PostOutcomeRecord(true);
    // An act that restarts by itself succeeds silently.
    if (!description->mAutoRestart) CreateActOutcomeIndicator(this, true);
    mDeathList.clear();
    // The information entity counts only while the local player's objectives
    // report it; the objective then leaves the act's player's list.
    uint32_t objective = const_cast<TEntActOfInfamyDescription*>(description)->GetInformationEntity();
    TObjectiveList* objectives = player ? player->GetObjectives() : nullptr;
    if (objective != 0 && objectives) objectives->SetStatus(objective, ObjectiveNone, 0);
    // Only the first completion counts in the region, however often the act is repeated.
    if (++mCompleted == 1 && mRegion) mRegion->CountActSucceeded();
    // A maximum below 1 means no limit. With 3, completions 1 and 2 lead to a wait and the third
    // finishes the act for good.
    if (description->mMaxNumberOfCompletions < 1 || mCompleted < description->mMaxNumberOfCompletions) {
        mState = WaitingAfterSuccess;
        mTimeRemaining = mTotalTime = description->mDelayBetweenCompletions;
    } else {
        mState = Finished;
    }
    // A finished act shows its flag.
    if (!description->mAutoRestart) RebuildFigure();
    TracewellDebugPrintf("Act of infamy %u succeeded (completion %d), reward $%d\n", GetEntityID(), mCompleted,
                         description->mCashReward);
    // Comes before the skill points are handed out, so minions taken here have left the list and
    // earn none.
    TakeMinionsOnCompletion();
    PayRewards();
    // The reward sound of an act that restarts by itself is heard only at its first completion.
    if (!description->mAutoRestart || mCompleted == 1) QueueActSound(description->mRewardSound, this, true);
    for (TEntCharacter* minion : mMinions)
        if (auto* henchman = dynamic_cast<TEntHenchman*>(minion))
            henchman->AddEvilPoints(description->mHenchmanSkillPointsReward);
    ClearMinions();
    // BeginAct puts Running over the waiting or finished state chosen above, so such an act skips
    // the delay between completions and goes on past its maximum. It gathers its minions from the
    // region anew, which is why the old list is cleared first.
    if (description->mAutoRestart) BeginAct();
}

void TEntActOfInfamy::TakeMinionsOnCompletion() {
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (!description || description->mTakeMinionOnCompletion.empty()) return;
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (const auto& taken : description->mTakeMinionOnCompletion) {
        // Takes the first matches in list order: a count of 2 with three matching minions takes
        // two, and with one it takes that one and reports nothing.
        int32_t left = taken.mCount;
        for (TEntCharacter* minion : mMinions) {
            if (left <= 0) break;
            // Destroyed minions stay in the list until the pruning below, so they are skipped
            // here. Otherwise a second entry with the same ID would count them again.
            if (DescriptionIDOf(minion) != taken.mID || minion->IsDestroyed()) continue;
            minion->Destroy();
            // Gone for good, as a minion the attrition takes.
            if (manager) manager->RemoveAway(taken.mID);
            --left;
        }
    }
    // The region drops its lost minions first, then the act prunes its own list, as after an
    // attrition roll.
    if (mRegion) mRegion->RemoveLostMinions();
    PruneMinions();
}

void TEntActOfInfamy::PayRewards() {
    // Not tested for null, because CompleteAct returns early when there is no description.
    const TEntActOfInfamyDescription* description = GetActDescription();
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // The cash is handed to the manager as money to return, not paid to the player here. Without a
    // manager it is left out.
    if (description->mCashReward > 0 && manager) manager->AddCashToReturn(description->mCashReward);
    TEntLawAgency* agency = mRegion ? mRegion->GetLawAgency() : nullptr;
    // Without a region or an agency, notoriety and heat stay unchanged, but the player's rewards
    // below are still given.
    if (agency) {
        agency->ChangeNotoriety(description->mNotorietyIncrease);
        // Heat goes through the region's modifier, while the notoriety above is the description's
        // plain value.
        agency->ChangeHeat(GetHeatIncrease());
    }
    TPlayer* player = GetPlayer();
    if (!player) return;
    for (uint32_t id : description->mRewardAvailable) player->SetEntityAvailable(id, true, true, true);
    for (const auto& reward : description->mRewardActual)
        AwardActualResource(player, agency, reward.mID, reward.mCount);
}

// --- Locking by description, the running count ---

void SetActLocked(uint32_t descriptionID, bool locked) {
    // Only the first act in creation order with this description is changed. Returning right after
    // it also means that the list is not walked on after the events an abort may post.
    for (TEntActOfInfamy* act : TEntActOfInfamy::GetAll()) {
        if (DescriptionIDOf(act) != descriptionID) continue;
        act->SetLocked(locked);
        return;
    }
}

int32_t GetRunningActCount() {
    const auto& acts = TEntActOfInfamy::GetAll();
    return int32_t(std::count_if(acts.begin(), acts.end(), [](const TEntActOfInfamy* act) {
        // A destroyed act stays in the list until it is deleted and can still read Running, so it
        // has to be left out by its own test.
        return act->GetState() == TEntActOfInfamy::Running && !act->IsDestroyed();
    }));
}
