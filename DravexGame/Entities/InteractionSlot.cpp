#include "DravexGame/Entities/InteractionSlot.h"

#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/ID.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kReasonNames[kInteractionReasonCount] = {
    "ScaleRecharging", "Working",    "Training",  "Trainer", "Torturing",   "Researching", "AccessibilityDummy",
    "BeingEvil",       "AreaEffect", "HavingFun", "Bored",   "UsingObject", "CaveSlave"};

// The local player's empire statistic of tortures started.
constexpr int32_t kStatTorturesStarted = 5;

// A researcher's network gets the card its research order carries and the
// time the card still needs at this kind of furniture, in thousandths of a
// second.
void AddResearchCard(TATNNetworkRef& network, TEntity* character, TEntObject* object) {
    auto* minion = dynamic_cast<TEntMinion*>(character);
    auto* order = minion ? dynamic_cast<TResearchOrder*>(minion->GetOrder()) : nullptr;
    TEntResearchCard* card = order ? order->GetCard() : nullptr;
    if (!card) return;
    network.AddObject(card->CreateATNResource());
    network.AddInt(int32_t(card->GetFurnitureProgress(object->GetDescription()->GetDescriptionID()) * 1000.0f));
}

} // namespace

// Objects that some character already uses rate this much better for scale
// recharging: characters like company.
TCVar<float> RechargeSuitabilityBonusForSlotInUse("RechargeSuitabilityBonusForSlotInUse", "", 25.0f);

int32_t InteractionReasonFromName(const char* name) {
    for (int32_t i = 0; i < kInteractionReasonCount; ++i)
        if (name && std::strcmp(name, kReasonNames[i]) == 0) return i;
    return ReasonNone;
}

TInteractionDescription::~TInteractionDescription() {
    for (TEntityFilterCriterion* filter : mFilters) delete filter;
}

void TInteractionDescription::Clear() {
    for (TEntityFilterCriterion* filter : mFilters) delete filter;
    mFilters.clear();
    mHotspotName = 0;
    mATNNetworkName = 0;
    mExclusionMask = 0;
    mInteractionReason = ReasonNone;
    mTrainingGiven.clear();
    mScaleAffected = -1;
    mScaleAffectPower = 0.0f;
    mStartPriority = INT32_MIN;
    mInterruptPriority = INT32_MIN;
    mNumCharactersRequired = 1;
    mRequired = true;
}

TError TInteractionDescription::ReadAscii(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "InteractionReason", "---");
        if (key < 0) break;
        if (key == 0) {
            TKeywordString name = KeywordValue();
            mInteractionReason = InteractionReasonFromName(name.GetData());
            if (mInteractionReason == ReasonNone)
                ReportKeywordError("unknown interaction reason \"%s\"", name.GetData());
        }
    }
    if (mInteractionReason == ReasonNone) return TError(long(kSlotReasonMissing));
    for (;;) {
        int key = MatchKeyword(&filter, 12, "HotspotName", "ATNNetworkName", "ExclusionMask", "TrainingGiven",
                               "ScaleAffected", "ScaleAffectPower", "StartPriority", "InterruptPriority",
                               "NumCharactersRequired", "Optional", "NumFilters", "---");
        if (key < 0 || key == 11) return TError(kErrOk);
        const TKeywordString& line = GetKeywordLine();
        switch (key) {
        case 0: mHotspotName = TID(KeywordValue().GetData()); break;
        case 1: mATNNetworkName = TID(KeywordValue().GetData()); break;
        case 2: mExclusionMask = KeywordValue().GetUnsignedInteger(); break;
        case 3: {
            uint32_t descriptionID = 0;
            int32_t entry = 0;
            int next = 0;
            if (line.ReadNextNumber(&descriptionID, &next, 0) && line.ReadNextNumber(&entry, nullptr, next))
                mTrainingGiven.emplace_back(descriptionID, entry);
            else
                ReportKeywordError("two numbers were expected");
            break;
        }
        case 4: mScaleAffected = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData()); break;
        case 5: ReadKeywordFloat(mScaleAffectPower); break;
        case 6: ReadKeywordInteger(mStartPriority); break;
        case 7: ReadKeywordInteger(mInterruptPriority); break;
        case 8: ReadKeywordInteger(mNumCharactersRequired); break;
        case 9: mRequired = false; break;
        case 10: {
            int32_t count = 0;
            ReadKeywordInteger(count);
            for (int32_t i = 0; i < count; ++i)
                if (TEntityFilterCriterion* criterion = ReadEntityFilter(filter)) mFilters.push_back(criterion);
            break;
        }
        default: break;
        }
    }
}

TInteractionSlot::TInteractionSlot(const TInteractionDescription* description, TEntObject* owner, int32_t index)
    : mDescription(description), mOwner(owner), mIndex(index) {}

TInteractionSlot::~TInteractionSlot() {
    CancelOrder();
    if (mAgent && !mAgent->IsDeleted()) mAgent->Terminate();
    ReleaseAgent();
}

void TInteractionSlot::CancelOrder() {
    CancelObjectOrder(mOrder);
    mOrder = nullptr;
}

void TInteractionSlot::SetAgent(TATNAgent* agent) {
    if (agent) agent->AddRef();
    ReleaseAgent();
    mAgent = agent;
}

void TInteractionSlot::ReleaseAgent() {
    if (mAgent) mAgent->Release();
    mAgent = nullptr;
    mStandInRunning = false;
}

// --- The hotspot on the grid ---

namespace {

// How far around a hotspot on a solid tile a free tile is looked for, and
// around a character for the tile it stands on.
constexpr int kHotspotFreeTileRadius = 2;
constexpr int kCharacterFreeTileRadius = 2;
constexpr int kDepotAccessLevel = 2;

bool PassesHotspotTest(const TGridTile* tile, bool strict) {
    return tile && (strict ? !tile->IsSolid() : tile->IsTraversable());
}

// The tile a character stands on, or the nearest free one when it stands on
// rock or a wall.
TGridTile* CharacterTile(TEntity* character) {
    const TVector3& position = character->GetPosition();
    TGridTile* tile = WorldToTile(position);
    if (tile && !tile->IsSolid()) return tile;
    return GetWorldGrid().FindNearestFreeTile(position, position, kCharacterFreeTileRadius);
}

bool AreConnectedFor(TEntity* character, const TGridTile* to) {
    if (!character || !to || to->IsSolid()) return false;
    TGridTile* from = CharacterTile(character);
    auto* walker = dynamic_cast<TEntCharacter*>(character);
    return from && GetWorldGrid().AreTilesConnected(from, to, walker ? walker->GetAccessLevel() : 0);
}

} // namespace

bool TInteractionSlot::GetHotspotPosition(TVector3& position) const {
    TEntityDescription* description = mOwner ? mOwner->GetDescription() : nullptr;
    // An unnamed slot has no place: the name ID 0 belongs to no hotspot.
    THotspot* hotspot =
        description && mDescription->mHotspotName ? description->FindHotspot(mDescription->mHotspotName) : nullptr;
    if (!hotspot) return false;
    position = EntityLocalToWorld(*hotspot, *mOwner);
    return WorldToTile(position) != nullptr;
}

TGridTile* TInteractionSlot::GetHotspotTile(bool strict) const {
    TVector3 position;
    if (!GetHotspotPosition(position)) return nullptr;
    TGridTile* tile = WorldToTile(position);
    if (PassesHotspotTest(tile, strict)) return tile;
    return GetWorldGrid().FindNearestFreeTileEx(position, position, kHotspotFreeTileRadius, strict);
}

bool TInteractionSlot::IsHotspotReachable() const {
    bool strict = !mOwner->IsBlueprint();
    return PassesHotspotTest(GetHotspotTile(strict), strict);
}

TGridTile* TInteractionSlot::GetHotspotStandTile(bool relaxedOnly) const {
    TVector3 position;
    if (!GetHotspotPosition(position)) return nullptr;
    TGridTile* tile = WorldToTile(position);
    if (!tile->IsSolid()) return tile;
    TWorldLayout& grid = GetWorldGrid();
    return relaxedOnly ? grid.FindNearestFreeTileEx(position, position, kHotspotFreeTileRadius, false)
                       : grid.FindNearestFreeTile(position, position, kHotspotFreeTileRadius);
}

bool TInteractionSlot::IsReachableFrom(TEntity* character) const {
    return AreConnectedFor(character, GetHotspotStandTile(false));
}

bool TInteractionSlot::IsStrictlyReachableFrom(TEntity* character) const {
    return AreConnectedFor(character, GetHotspotTile(true));
}

bool TInteractionSlot::IsDepotReachable() const {
    TGridTile* tile = GetHotspotStandTile(true);
    return tile && !tile->IsSolid() && GetWorldGrid().IsAnyDepotReachable(tile->mCentre, kDepotAccessLevel);
}

bool TInteractionSlot::IsUsable() const { return !mCharacter && !mBlocked && !mExcluded && IsHotspotReachable(); }

bool TInteractionSlot::CanTrain(TEntity* minion) const {
    if (GetReason() != Training || !minion || minion->IsKindOf(ET_Henchman)) return false;
    // The pair is the minion's description and the entry of its route at
    // the scheme it follows now; a minion on no scheme is not trained.
    auto* trainee = dynamic_cast<TEntMinion*>(minion);
    const TEntMinionDescription* description = trainee ? trainee->GetMinionDescription() : nullptr;
    int32_t scheme = trainee ? trainee->GetAdvancementScheme() : -1;
    if (!description || scheme < 0 || size_t(scheme) >= description->mAdvancementRoute.size()) return false;
    uint32_t descriptionID = description->GetDescriptionID();
    int32_t entry = int32_t(description->mAdvancementRoute[size_t(scheme)]);
    for (const auto& pair : mDescription->mTrainingGiven)
        if (pair.first == descriptionID && pair.second == entry) return true;
    return false;
}

bool TInteractionSlot::CanBeUsedBy(TEntity* character, bool flag) const {
    for (TEntityFilterCriterion* filter : mDescription->mFilters)
        if (!filter->Test(character, flag)) return false;
    return GetReason() != Training || CanTrain(character);
}

void TInteractionSlot::StartInteraction(TEntity* character, TEntObject* object) {
    mCharacter = character;
    int32_t waiting = 0;
    for (int32_t i = 0; i < object->GetSlotCount(); ++i) {
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        if (slot->mCharacter && !slot->mAgent) ++waiting;
    }
    if (waiting != mDescription->mNumCharactersRequired) return;

    auto* agent = new TATNAgent(character);
    TATNNetworkRef network(mDescription->mATNNetworkName);
    TLibVector<TInteractionSlot*> joined;
    for (int32_t i = 0; i < object->GetSlotCount(); ++i) {
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        if (!slot->mCharacter || slot->mAgent) continue;
        slot->SetAgent(agent);
        joined.push_back(slot);
        network.AddObject(slot->mCharacter->CreateATNResource());
    }
    network.AddObject(object->CreateATNResource());

    int32_t reason = GetReason();
    const TEventID& event = reason == Training    ? EVENT_TRAINING_BEGINS
                            : reason == Torturing ? EVENT_TORTURE_BEGINS
                                                  : EVENT_INTERACTION_BEGINS;
    PostGameEvent(TGameEvent(event, character, object));
    if (reason == Researching) AddResearchCard(network, character, object);
    // Every torture started counts in the local player's statistics.
    if (reason == Torturing)
        if (TPlayer* local = GetGameSession()->GetLocalPlayer(); local && local->GetEmpireStats())
            local->GetEmpireStats()->AddToStat(kStatTorturesStarted, 1);
    // The running network holds the creator's reference from here on.
    agent->StartNetwork(network);
    if (!agent->GetCursor())
        for (TInteractionSlot* slot : joined) slot->RunStandInNetworkFor(kStandInSlotNetworkRun);
}

const TTime kStandInSlotNetworkRun = TTime::MakeSecondsFromInt(2);

void TInteractionSlot::RunStandInNetworkFor(TTime length) {
    mStandInNetworkEnd = TTime(GetGameTimer().GetFrameTime().GetValue() + length.GetValue());
    mStandInRunning = true;
}

void TInteractionSlot::EndStandInNetwork() {
    mStandInNetworkEnd = GetGameTimer().GetFrameTime();
    mStandInRunning = true;
}

void TInteractionSlot::EndInteraction() {
    int32_t reason = GetReason();
    if (reason == Training)
        PostGameEvent(TGameEvent(EVENT_TRAINING_ENDS, mCharacter, nullptr));
    else if (reason == Torturing)
        PostGameEvent(TGameEvent(EVENT_TORTURE_ENDS, mCharacter, mOwner));
    else
        PostGameEvent(TGameEvent(EVENT_INTERACTION_ENDS, mCharacter, mOwner));
    // A shared agent is terminated once, by the first slot that ends.
    if (mAgent && !mAgent->IsDeleted()) mAgent->Terminate();
    ReleaseAgent();
    mCharacter = nullptr;
}

bool TInteractionSlot::IsAgentTerminated() const {
    // A slot of a group interaction that holds its character while the
    // partners come has no agent yet: its use has not even begun.
    if (!mAgent) return !(mCharacter && mDescription && mDescription->mNumCharactersRequired >= 2);
    if (mAgent->IsDeleted() || mAgent->IsTerminated()) return true;
    return mStandInRunning && GetGameTimer().GetFrameTime() >= mStandInNetworkEnd;
}

void TInteractionSlot::Save(TAsciiOutFilter& filter) const {
    if (mCharacter) filter << "Character=" << mCharacter->GetEntityID() << "\n";
    if (mAgent) {
        // Where the agent's cursor lives, so that the slots sharing the
        // agent find it again when they are read back.
        TCATNCursor* cursor = mAgent->GetCursor();
        TRootContainer* container = cursor ? cursor->GetContainer() : nullptr;
        filter << "AgentObject\n";
        filter << "ContainerID=" << (container ? container->GetIdentifier().GetData() : "NULL") << "\n";
        filter << "AssociatedCursor=" << (container ? container->ObjectToID(cursor) : -2) << "\n";
        mAgent->WriteAscii(filter);
        // The time left, not the end: the game timer of the next session
        // starts afresh. Milliseconds to the microsecond, so that the loaded
        // run ends in the frame the saved one would have; a whole number of
        // them is written without a fraction.
        if (mStandInRunning) {
            int64_t left =
                std::max<int64_t>(mStandInNetworkEnd.GetValue() - GetGameTimer().GetFrameTime().GetValue(), 0);
            if (left % 1000 == 0)
                filter.SPrintf("NetworkTimeLeft=%lld\n", (long long)(left / 1000));
            else
                filter.SPrintf("NetworkTimeLeft=%lld.%03lld\n", (long long)(left / 1000), (long long)(left % 1000));
        }
    }
    if (mOrder) filter << "InteractionOrderID=" << mOrder->mOrderID << "\n";
    filter << "Blocked=" << (mBlocked ? "true" : "false") << "\n";
    filter << "EndInteractionSlot\n";
}

TError TInteractionSlot::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 6, "EndInteractionSlot", "Character", "AgentObject", "Blocked",
                               "InteractionOrderID", "NetworkTimeLeft");
        if (key < 0) return ReportKeywordBlockNotClosed("interaction slot") ? TError(kErrOk) : TError(kErrFail);
        switch (key) {
        case 0: return TError(kErrOk);
        case 1: mLoadedCharacterID = KeywordValue().GetUnsignedInteger(); break;
        case 2: {
            // A cursor another slot's agent already runs means the slots
            // share that agent; otherwise the slot gets a new agent with no
            // entity. The agent's record is read either way.
            TATNAgent* shared = FindCursorAgent(filter);
            if (shared) {
                SetAgent(shared);
                shared->ReadAscii(filter);
                break;
            }
            auto* agent = new TATNAgent(nullptr);
            agent->ReadAscii(filter);
            ReleaseAgent();
            mAgent = agent;
            // An agent not yet stopped holds its owner's reference, which the
            // first slot to end the interaction gives up with Terminate
            // (whether or not its network started).
            if (!agent->IsDeleted()) agent->AddRef();
            break;
        }
        case 3: mBlocked = KeywordValue().Compare("true") == 0; break;
        case 4:
            // A repeated line keeps the order the first one claimed: letting
            // that go here would free it while the minions read before the
            // slot still name it, before the load has told them of it.
            if (mOrder)
                ReportKeywordError("the slot holds its order already; the line is ignored");
            else
                mOrder = FindObjectOrder(KeywordValue().GetUnsignedInteger());
            break;
        case 5: {
            // Only an agent's run has time left; a broken number is reported
            // and the run ends at once. The run is at most a few seconds: a
            // float holds its milliseconds to well under a microsecond.
            float left = 0.0f;
            if (!mAgent)
                ReportKeywordError("a network's time left without an agent is ignored");
            else if (ReadKeywordFloat(left))
                RunStandInNetworkFor(
                    TTime::MakeMicroSecondsFromInt64(std::llround(std::max(double(left), 0.0) * 1000.0)));
            else
                EndStandInNetwork();
            break;
        }
        }
    }
}

TATNAgent* TInteractionSlot::FindCursorAgent(TAsciiInFilter& filter) {
    TString name;
    int32_t id = -1;
    bool readName = false, readID = false;
    for (;;) {
        int field = MatchKeyword(&filter, 2, "ContainerID", "AssociatedCursor");
        if (field < 0) break;
        if (field == 0) {
            name = GetKeywordLine().ReadValue();
            readName = true;
        } else {
            readID = ReadKeywordInteger(id);
        }
    }
    if (!readName || !readID || name == "NULL" || id < 0) return nullptr;
    TRootContainerBank* bank = TRootContainerBank::GetBank();
    TRootContainer* container = bank ? bank->GetContainer(TResource::StrToID(name.GetData())) : nullptr;
    auto* cursor = container ? dynamic_cast<TCATNCursor*>(container->IDToObject(id)) : nullptr;
    if (!cursor) return nullptr;
    if (ReadPtrCallback) ReadPtrCallback(cursor);
    return cursor->GetOwner();
}

bool TInteractionSlot::HoldsAfterLoad(const TEntity* character) const {
    if (!character) return false;
    return mCharacter == character || (mLoadedCharacterID != 0 && mLoadedCharacterID == character->GetEntityID());
}

void TInteractionSlot::PostLoad() {
    if (mAgent) mAgent->ResolveAssociatedEntity();
    // Only a character can stand in a slot.
    TEntity* entity = mLoadedCharacterID ? FindEntity(mLoadedCharacterID) : nullptr;
    if (entity && entity->IsKindOf(ET_Character)) mCharacter = entity;
    mLoadedCharacterID = 0;
}

namespace {

// Rates one object for recharging an attribute, raising best and answer.
void RateScaleRechargeSlot(TEntObject* object, TEntity* character, int32_t attribute, float& best,
                           TInteractionSlot*& answer) {
    auto* block = dynamic_cast<TEntBuildingBlock*>(character);
    bool urgent = block && block->GetScale(attribute) <= 3.0f;
    int32_t index = 0;
    if (!object->IsActive() || !object->FindFreeInteractionSlot(ScaleRecharging, index) || !object->CanBeUsed() ||
        !object->GetClump())
        return;
    float factor = 1.0f;
    for (int32_t i = 0; i < object->GetSlotCount(); ++i) {
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        bool suits = slot->GetReason() == ScaleRecharging && !slot->IsInUse() && !slot->mBlocked && !slot->mExcluded &&
                     slot->GetDescription()->mScaleAffected == attribute;
        if (!suits) {
            factor = RechargeSuitabilityBonusForSlotInUse.Value();
            break;
        }
    }
    for (int32_t i = 0; i < object->GetSlotCount(); ++i) {
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        if (slot->GetReason() != ScaleRecharging || slot->IsInUse() || slot->mBlocked || slot->mExcluded ||
            slot->GetDescription()->mScaleAffected != attribute)
            continue;
        if (!slot->CanBeUsedBy(character, urgent)) continue;
        if (!slot->IsStrictlyReachableFrom(character)) continue;
        float dx = character->GetPosition().x - object->GetPosition().x;
        float dy = character->GetPosition().y - object->GetPosition().y;
        float d = std::sqrt(dx * dx + dy * dy);
        float u = float(GetGameRandom().iRand32()) * (1.0f / 2147483648.0f);
        float w = std::fabs(15.0f * (1.0f - u) + d);
        // A zero weight would divide by zero: such a slot is taken as the
        // best there can be.
        float score = w > 0.0f ? slot->GetDescription()->mScaleAffectPower / (w * w) * factor : HUGE_VALF;
        if (score >= best) {
            best = score;
            answer = slot;
        }
    }
}

} // namespace

TInteractionSlot* FindBestScaleRechargeSlot(TEntity* character, int32_t attribute) {
    float best = 0.0f;
    TInteractionSlot* answer = nullptr;
    TEntObject::GetObjectTable().ForEach(
        [&](TEntObject* object) { RateScaleRechargeSlot(object, character, attribute, best, answer); });
    return answer;
}
