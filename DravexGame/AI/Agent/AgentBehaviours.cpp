/*
 * Picks what an agent does next by scoring its possible actions, and carries that choice through
 * saves. A shared table is filled from a text file, and an instance gets its actions from the
 * entry of the requested name. Update then drives the instance: it ends a finished action, lets
 * the others compete with the running one and starts a winner. The action list owns its actions,
 * while the running and the loaded action are plain pointers into it. After Load,
 * AddBehaviourActions completes the instance and uses up the markers that loading left.
 */
#include "DravexGame/AI/Agent/AgentBehaviours.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// The value's first word and the two numbers after it.
TAgentActionRecord ReadActionRecord() {
    const char* value = RecordValueText();
    while (*value == ' ' || *value == '\t') ++value;
    // The name has no terminator of its own inside the value, so it is copied before the lookup.
    // For "Name 0.2 0.8" the length is 4 and the numbers are read from there on.
    size_t length = std::strcspn(value, " \t\r\n");
    std::string name(value, length);
    TAgentActionRecord record;
    record.mType = FindAgentActionType(name.c_str());
    char* end = nullptr;
    // A missing number reads as 0, so "Name 0.5" gives a minimum of 0.5 and a maximum of 0.
    record.mMinimum = std::strtof(value + length, &end);
    record.mMaximum = std::strtof(end, nullptr);
    return record;
}

} // namespace

// Works on the squared distance and ignores height. At 50 units the result is (10000 - 2500) /
// 10000 = 0.75; at exactly 100 it is 0, and just beyond that it jumps back to 1.
float AgentActionDistanceFactor(const TVector3& agent, const TVector3& target) {
    float dx = target.x - agent.x;
    float dy = target.y - agent.y;
    float squared = dx * dx + dy * dy;
    return squared <= 10000.0f ? (10000.0f - squared) / 10000.0f : 1.0f;
}

// --- TAgentBehaviour ---

TAgentBehaviour::~TAgentBehaviour() {
    // Walking the list frees everything: mCurrent and mLoadedAction point at members of it and
    // must not be deleted as well.
    for (TAgentAction* action : mActions) delete action;
}

// Takes ownership of the action. Null is dropped, so a result of CreateAgentAction can be passed
// in unchecked. A type that is already held is added a second time.
void TAgentBehaviour::AddAction(TAgentAction* action, float minimum, float maximum) {
    if (!action) return;
    action->SetPriorities(minimum, maximum);
    mActions.push_back(action);
}

// Where a type is held more than once, the first in list order is returned.
TAgentAction* TAgentBehaviour::FindAction(int32_t type) const {
    for (TAgentAction* action : mActions)
        if (action->GetType() == type) return action;
    return nullptr;
}

void TAgentBehaviour::RemoveAction(int32_t type) {
    for (auto it = mActions.begin(); it != mActions.end(); ++it) {
        if ((*it)->GetType() != type) continue;
        // Both pointers are cleared before the delete, or they would be left pointing at freed
        // memory.
        if (*it == mCurrent) mCurrent = nullptr;
        if (*it == mLoadedAction) mLoadedAction = nullptr;
        delete *it;
        // The erase invalidates the iterator, so the search has to end here. A second action of
        // the same type stays in the list.
        mActions.erase(it);
        return;
    }
}

void TAgentBehaviour::MoveActionToBack(TAgentAction* action) {
    auto it = std::find(mActions.begin(), mActions.end(), action);
    // Rotating keeps the order of the others: moving A in A, B, C gives B, C, A. An action that is
    // not held changes nothing.
    if (it != mActions.end()) std::rotate(it, it + 1, mActions.end());
}

void TAgentBehaviour::RenewIdleActions() {
    // The reference lets the new action take the old one's slot, so the order of the list is
    // unchanged.
    for (TAgentAction*& action : mActions) {
        if (action == mCurrent) continue;
        TAgentAction* fresh = CreateAgentAction(action->GetType());
        // Without a replacement the old action is kept, so the list never receives a null.
        if (!fresh) continue;
        fresh->SetPriorities(action->GetMinPriority(), action->GetMaxPriority());
        if (action == mLoadedAction) mLoadedAction = nullptr;
        delete action;
        action = fresh;
    }
}

TAgentAction* TAgentBehaviour::TakeLoadedAction() { return std::exchange(mLoadedAction, nullptr); }

// Aborts the running action and forgets its evaluation, so the next Update starts from a score of
// 0. Unlike a switch in Update, it does not itself clear the agent's queued actions.
int32_t TAgentBehaviour::StopCurrent(TEntAgent* agent) {
    if (!mCurrent) return 0;
    mCurrent->Abort(agent);
    mCurrent = nullptr;
    mCurrentBest = 0.0f;
    return 0;
}

// Scales the evaluation by the root of the distance factor and lets the action turn that into a
// priority. With the target 50 units away the factor is 0.75, its root about 0.87, and an
// evaluation of 0.5 enters GetPriority as about 0.43.
float TAgentBehaviour::ScoreOf(TAgentAction* action, TEntAgent* agent, float evaluation) const {
    TVector3 target;
    action->GetTargetPosition(target, agent);
    float factor = AgentActionDistanceFactor(agent->GetPosition(), target);
    return action->GetPriority(std::sqrt(factor) * evaluation);
}

float TAgentBehaviour::GetCurrentScore(TEntAgent* agent) const {
    return mCurrent ? ScoreOf(mCurrent, agent, mCurrentBest) : 0.0f;
}

void TAgentBehaviour::Update(TEntAgent* agent) {
    // Finishing comes before the checks below, so an action can end even while the agent is out of
    // the game or its behaviour is disabled.
    if (mCurrent && mCurrent->IsFinished(agent)) {
        mCurrent->Finish(agent);
        agent->ClearActions(0);
        mCurrent = nullptr;
        mCurrentBest = 0.0f;
    }
    if (!agent->IsInGame() || !agent->IsBehaviourEnabled()) return;
    // The running action defends its place with the evaluation it won with, not a new one. Only
    // its target distance and whatever GetPriority adds can change its score between steps.
    float best = mCurrent ? ScoreOf(mCurrent, agent, mCurrentBest) : 0.0f;
    TAgentAction* candidate = nullptr;
    float candidateEvaluation = 0.0f;
    for (TAgentAction* action : mActions) {
        // While the agent is interacting every action is passed over, so the running one continues
        // unchallenged.
        if (action == mCurrent || agent->IsInteracting()) continue;
        // An action whose maximum does not exceed the best score so far is skipped before Evaluate
        // is called. As the best score rises during the loop, list order affects which actions are
        // evaluated at all.
        if (action->GetMaxPriority() <= best) continue;
        float evaluation = action->Evaluate(agent);
        if (evaluation <= 0.0f) continue;
        float score = ScoreOf(action, agent, evaluation);
        // A tie is not enough: the running action, or the earlier one in the list, keeps its lead.
        if (score <= best) continue;
        candidate = action;
        best = score;
        candidateEvaluation = evaluation;
    }
    if (!candidate) return;
    if (mCurrent) mCurrent->Abort(agent);
    // The queue is emptied before ArmForAction and Start, because a later clear would also remove
    // what those two have queued.
    agent->ClearActions(0);
    mCurrent = candidate;
    mCurrentBest = candidateEvaluation;
    // Arming comes first so that its weapon changes are queued ahead of anything Start queues.
    ArmForAction(agent, candidate);
    candidate->Start(agent);
}

// Queues the weapon changes the action's stance asks for: stance 1 puts weapons away, stance 2
// follows the group's state, and other values change nothing.
void TAgentBehaviour::ArmForAction(TEntAgent* agent, TAgentAction* action) {
    constexpr int32_t kPassive = 0;
    constexpr int32_t kAlert = 1;
    constexpr int32_t kAttacking = 2;
    // The weapon of choice for a long-range weapon: whatever reaches farthest.
    constexpr float kLongestRange = 9999.9f;
    int32_t mode = action->GetWeaponStance();
    if (mode == 1) {
        if (agent->GetCombatState() != kPassive)
            agent->QueueAction(new TCEntityActionSetCombatState(kPassive), 0);
        else
            agent->PutAwayHeldItems(false, false, 23);
        return;
    }
    if (mode != 2) return;
    TEntAgentGroup* group = agent->GetGroup();
    // An agent without a group is treated like one whose group state is 0.
    int32_t groupState = group ? group->GetGroupState() : 0;
    // Read once before anything is queued, so the decisions below rest on the state at entry and
    // not on the changes queued here.
    int32_t combatState = agent->GetCombatState();
    TEntItem* held = agent->GetCurrentWeapon();
    if (!agent->FindLongRangeWeapon() || agent->FindInventoryItem(ItemCharacter)) {
        // Nothing to draw, or the hands are full with a carried body.
        if (held && combatState == kAttacking) agent->QueueAction(new TCEntityActionSetCombatState(groupState), 0);
        return;
    }
    TEntItem* chosen = agent->ChooseWeaponForRange(kLongestRange, nullptr);
    // The agent is made passive before the weapon is exchanged. This applies only when another
    // weapon is in hand; empty hands are handled by the next step.
    if (held && held != chosen) {
        agent->QueueAction(new TCEntityActionSetCombatState(kPassive), 0);
        agent->QueueAction(new TCEntityActionSetWeapon(chosen), 0);
    }
    // A passive agent is raised only to alert, even when the group state is 2.
    if (groupState > 0 && combatState == kPassive) {
        agent->QueueAction(new TCEntityActionSetWeapon(chosen), 0);
        agent->QueueAction(new TCEntityActionSetCombatState(kAlert), 0);
    } else if (groupState == 0 && combatState != kPassive) {
        agent->QueueAction(new TCEntityActionSetCombatState(kPassive), 0);
    } else if (groupState == 1 && combatState == kAttacking) {
        agent->QueueAction(new TCEntityActionSetCombatState(kAlert), 0);
    }
}

TError TAgentBehaviour::Save(TAsciiOutFilter& out) {
    TError result = kErrOk;
    if (mCurrent) {
        // The priorities are written as exact text because LoadActionList finds the running action
        // by comparing these floats for equality.
        out.SPrintf("StartAction=%d,%s,%s\n", mCurrent->GetType(), ExactFloatText(mCurrent->GetMinPriority()).text,
                    ExactFloatText(mCurrent->GetMaxPriority()).text);
        result = mCurrent->Save(out);
        // Written only with a running action, since the value has no meaning without one.
        out.SPrintf("CurrentBest=%s\n", ExactFloatText(mCurrentBest).text);
    }
    // The actions as the game left them: an ability's effect adds and
    // removes actions, which the behaviour's entry cannot tell again.
    out.SPrintf("ActionList=");
    for (size_t index = 0; index < mActions.size(); ++index) {
        const TAgentAction* action = mActions[index];
        out.SPrintf("%s%d,%s,%s", index ? ";" : "", action->GetType(), ExactFloatText(action->GetMinPriority()).text,
                    ExactFloatText(action->GetMaxPriority()).text);
    }
    out.SPrintf("\n");
    return result;
}

namespace {

// "type,minimum,maximum" from text, which then points past it; false when
// the text holds no such triple or the type is no agent action's.
bool ParseActionTriple(const char*& text, int32_t& type, float& minimum, float& maximum) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // An end pointer that has not moved means that no number was read, which tells a missing
    // number from a real 0.
    if (end == text || *end != ',') return false;
    const char* next = end + 1;
    minimum = std::strtof(next, &end);
    if (end == next || *end != ',') return false;
    next = end + 1;
    maximum = std::strtof(next, &end);
    if (end == next) return false;
    // The position moves on before the type is checked, so a false result can leave text either at
    // the start or behind the triple. The caller gives up in both cases.
    text = end;
    type = int32_t(value);
    return value >= kAgentActionFirst && value <= kAgentActionLast;
}

bool AtLineEnd(const char* text) { return *text == '\0' || *text == '\r' || *text == '\n'; }

} // namespace

// The saved list takes the place of the actions read so far (the running
// one, read before it, keeps its place in it).
TError TAgentBehaviour::LoadActionList() {
    if (mActionsFromSave) {
        ReportKeywordError("a second ActionList");
        return kErrFail;
    }
    // The new list is built apart from mActions. A bad entry therefore returns with the present
    // actions untouched, and the ones made so far are freed with the vector.
    std::vector<std::unique_ptr<TAgentAction>> list;
    bool currentPlaced = false;
    const char* text = RecordValueText();
    while (*text == ' ') ++text;
    while (!AtLineEnd(text)) {
        int32_t type = 0;
        float minimum = 0.0f;
        float maximum = 0.0f;
        // After a triple only a semicolon or the line's end may follow. "13,0.1,0.9;24,0.5,1"
        // yields two entries, and one trailing semicolon is accepted.
        if (!ParseActionTriple(text, type, minimum, maximum) || (*text != ';' && !AtLineEnd(text))) {
            ReportKeywordError("ActionList entry %d is not an agent action \"type,minimum,maximum\"",
                               int32_t(list.size()) + 1);
            return kErrFail;
        }
        if (*text == ';') ++text;
        // Only the first entry with the same type and priorities stands for the running action;
        // further equal entries become new actions.
        bool isCurrent = mCurrent && !currentPlaced && mCurrent->GetType() == type &&
                         mCurrent->GetMinPriority() == minimum && mCurrent->GetMaxPriority() == maximum;
        std::unique_ptr<TAgentAction> action(isCurrent ? nullptr : CreateAgentAction(type));
        if (!isCurrent && !action) {
            ReportKeywordError("ActionList entry %d: agent action type %d has no action", int32_t(list.size()) + 1,
                               type);
            return kErrFail;
        }
        if (action) action->SetPriorities(minimum, maximum);
        currentPlaced = currentPlaced || isCurrent;
        list.push_back(std::move(action)); // null: the running action's place
    }
    // Without this check the running action would be missing from the new list, and with it from
    // the list's ownership.
    if (mCurrent && !currentPlaced) {
        ReportKeywordError("ActionList holds no action %d, the running one", mCurrent->GetType());
        return kErrFail;
    }
    // The running action is spared because it moves into the new list, where the null entry marks
    // its place.
    for (TAgentAction* action : mActions)
        if (action != mCurrent) delete action;
    mActions.clear();
    for (auto& action : list) mActions.push_back(action ? action.release() : mCurrent);
    // The action already has its place, so AddBehaviourActions must not look for it; the flag
    // below tells that method to add nothing.
    mLoadedAction = nullptr;
    mActionsFromSave = true;
    return kErrOk;
}

TError TAgentBehaviour::Load(TAsciiInFilter& filter) {
    TError result = 0;
    for (;;) {
        int key = MatchKeyword(&filter, 3, "StartAction", "CurrentBest", "ActionList");
        if (key < 0) break;
        if (key == 1) {
            ReadKeywordFloat(mCurrentBest);
            continue;
        }
        if (key == 2) {
            result = LoadActionList();
            if (!result) return result;
            continue;
        }
        char* end = nullptr;
        const char* value = RecordValueText();
        int32_t type = int32_t(std::strtol(value, &end, 10));
        // The commas are optional here, and missing priorities read as 0.
        if (*end == ',') ++end;
        float minimum = std::strtof(end, &end);
        if (*end == ',') ++end;
        float maximum = std::strtof(end, nullptr);
        TAgentAction* action = CreateAgentAction(type);
        if (!action) {
            ReportKeywordError("agent action type %d has no action", type);
            return kErrFail;
        }
        // The list takes ownership before the action reads its own record, so a failure there does
        // not leak it.
        AddAction(action, minimum, maximum);
        mCurrent = action;
        // Marks the action for AddBehaviourActions, which later moves it to its record's position.
        mLoadedAction = action;
        result = action->Load(filter);
        if (!result) return result;
    }
    return result;
}

bool TAgentBehaviour::TakeActionsFromSave() { return std::exchange(mActionsFromSave, false); }

// Only the running action has read a record of its own; the others were created afresh and have no
// loaded references to resolve.
TError TAgentBehaviour::PostLoad() { return mCurrent ? mCurrent->ResolveReferences() : 0; }

// --- TAgentBehaviours ---

TAgentBehaviours& GetAgentBehaviours() {
    static TAgentBehaviours behaviours;
    return behaviours;
}

// Destroys the entries that behaviour instances point to without owning, so no instance may be
// asked for its entry's name afterwards.
void TAgentBehaviours::Reset() {
    mLoaded = false;
    mEntries.clear();
}

void TAgentBehaviours::Load() {
    if (mLoaded) return;
    // Set before the file is opened, so a file that cannot be opened is not tried again until
    // Reset.
    mLoaded = true;
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(kFileName, source, file, &filter)) return;
    ResetKeywordLine();
    ReadFrom(filter);
    CloseResourceFile(source, file, &filter);
}

void TAgentBehaviours::ReadFrom(TAsciiInFilter& filter) {
    while (MatchKeyword(&filter, 1, "BehaviourEntry") == 0) ReadEntry(filter);
    if (!KeywordAtEndOfInput())
        ReportKeywordError("\"%.200s\" is not a behaviour entry; the rest is ignored", GetKeywordText());
}

// Reads until a keyword that is not its own, normally the next "BehaviourEntry", which ReadFrom
// then matches. A "---" line is accepted and skipped.
void TAgentBehaviours::ReadEntry(TAsciiInFilter& filter) {
    auto entry = std::make_unique<TAgentBehaviourEntry>();
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "BehaviourName", "StandardAction", "BackupAction");
        if (key < 0) break;
        if (key == 1) entry->mBehaviourName = RecordValueText();
        if (key == 2) entry->mStandardActions.push_back(ReadActionRecord());
        if (key == 3) entry->mBackupActions.push_back(ReadActionRecord());
    }
    // Entries are held by pointer, so their addresses stay valid for the behaviours when the
    // vector grows.
    mEntries.push_back(std::move(entry));
}

const TAgentBehaviourEntry* TAgentBehaviours::FindEntry(const char* name) const {
    for (const auto& entry : mEntries)
        if (strcasecmp(entry->mBehaviourName.GetData(), name) == 0) return entry.get();
    return nullptr;
}

// The caller owns the result. Duplicates are allowed here, so an entry that lists a type twice
// gives the instance two actions of it.
TAgentBehaviour* TAgentBehaviours::CreateBehaviour(const char* name, bool backup) const {
    TAgentBehaviour* behaviour = new TAgentBehaviour;
    AddBehaviourActions(behaviour, name, backup, true);
    return behaviour;
}

void TAgentBehaviours::AddBehaviourActions(TAgentBehaviour* behaviour, const char* name, bool backup,
                                           bool allowDuplicates) const {
    const TAgentBehaviourEntry* entry = FindEntry(name);
    // Set even when null, in which case the behaviour's name becomes empty.
    behaviour->SetEntry(entry);
    // A loaded instance holds only the action it was running; its other
    // actions come here. That action takes its own record's place among
    // them, so that the actions are scored (and draw their random numbers)
    // in the order of the saved game.
    TAgentAction* loaded = behaviour->TakeLoadedAction();
    // A save's list is the whole of it, the actions the game removed left out.
    if (behaviour->TakeActionsFromSave() || !entry) return;
    for (const TAgentActionRecord& record : backup ? entry->mBackupActions : entry->mStandardActions) {
        // With duplicates allowed no search is made and every record adds an action. Otherwise a
        // held action stays as it is, with its own priorities and not the record's.
        if (TAgentAction* held = allowDuplicates ? nullptr : behaviour->FindAction(record.mType)) {
            if (held == loaded) {
                // The earlier records were appended behind the loaded action, so moving it to the
                // back restores its place. With B loaded and records A, B, C the list goes B; B,
                // A; A, B; A, B, C.
                behaviour->MoveActionToBack(held);
                loaded = nullptr;
            }
            continue;
        }
        behaviour->AddAction(CreateAgentAction(record.mType), record.mMinimum, record.mMaximum);
    }
}
