/*
 * Runs the agencies that answer the player's heat and notoriety: it reads their tuning values,
 * decides when a group goes out, and saves and restores their state. In each frame Process sees to
 * tourists and the super-agent piece, lets heat decay, waits out any investigation delay and then
 * asks ProcessResponse whether SendResponse should pick a group and dispatch it. ChangeHeat feeds
 * that path by granting extra random checks, ChangeNotoriety by moving the regular countdown.
 * Groups and the piece are held through counted references; Load only notes their entity IDs and
 * PostLoad turns them into pointers, so it must run after the entities exist. Every agency
 * registers in one shared table, through which the free functions find, total and switch them.
 */
#include "DravexGame/WorldMap/LawAgency.h"

#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kFirstAgencyDescription = 1550;
// While at least one entity of this description is counted, GetResponseTime adds the description's
// mAgencyResponseTimeIncrease, once however many there are.
constexpr uint32_t kResponseBonusObject = 13110;
// Bounds the group lines a record may give.
constexpr size_t kMaxLoadedGroups = 1024;

// Bit n stands for purpose number n, which is how SelectAgentEntries tests it. Other characters
// are skipped, so "I,S" gives 1 | 4 = 5. The end pointer is exclusive.
uint32_t PurposeBitsOfLetters(const char* begin, const char* end) {
    uint32_t bits = 0;
    for (const char* at = begin; at < end; ++at) {
        switch (*at) {
        case 'I': bits |= 1u; break;
        case 'R': bits |= 2u; break;
        case 'S': bits |= 4u; break;
        case 'A': bits |= 8u; break;
        default: break;
        }
    }
    return bits;
}

// "<id> <min heat> <min notoriety> "<letters>" <base> <step> <least> <greatest> <largest>"
bool ParseAgentEntry(const char* text, TLawAgentEntry& entry) {
    // The quotes split the line: three numbers are scanned before them and five after. Without a
    // closing quote the entry is refused. On a later failure the entry may be partly filled, so
    // the caller must use it only when this returns true.
    const char* open = std::strchr(text, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) return false;
    if (std::sscanf(text, "%u %d %d", &entry.mAgentID, &entry.mMinHeat, &entry.mMinNotoriety) != 3) return false;
    entry.mPurposes = PurposeBitsOfLetters(open + 1, close);
    return std::sscanf(close + 1, "%d %d %d %d %d", &entry.mBaseSize, &entry.mSizeStep, &entry.mLeastIncrease,
                       &entry.mGreatestIncrease, &entry.mLargestSize) == 5;
}

// "<heat> <weight> <threshold>" for the four purposes; commas count as blanks.
bool ParseMissionEntry(const char* text, TLawMissionEntry& entry) {
    std::string line(text);
    std::replace(line.begin(), line.end(), ',', ' ');
    int32_t* w = entry.mWeights;
    float* t = entry.mThresholds;
    // All nine values must convert, the heat and four weight and threshold pairs; a shorter line
    // is refused as a whole.
    return std::sscanf(line.c_str(), "%d %d %f %d %f %d %f %d %f", &entry.mHeatThreshold, &w[0], &t[0], &w[1], &t[1],
                       &w[2], &t[2], &w[3], &t[3]) == 9;
}

bool ReadFourFloats(float values[4], const char* key) {
    std::string line(GetKeywordLine().ReadValue().GetData());
    std::replace(line.begin(), line.end(), ',', ' ');
    // The numbers go into a local array first, so a line with fewer than four leaves the earlier
    // values whole instead of half replaced.
    float read[4];
    if (std::sscanf(line.c_str(), "%f %f %f %f", &read[0], &read[1], &read[2], &read[3]) != 4) {
        ReportKeywordError("%s needs four numbers", key);
        return false;
    }
    std::copy(read, read + 4, values);
    return true;
}

// Words separated by blanks, commas or tabs; each a purpose letter, as the
// agent groups name them.
uint32_t ParseOperationWords(const char* text) {
    uint32_t bits = 0;
    std::string line(text);
    for (char& c : line)
        if (c == ',' || c == '\t' || c == '\r' || c == '\n') c = ' ';
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(at, end - at);
        // A negative result means the word names no purpose, and the word is dropped without an
        // error. Two separators in a row produce an empty word, which takes the same path.
        const int32_t purpose = TEntAgentGroup::ParsePurposeLetter(word.c_str());
        if (purpose >= 0) bits |= 1u << purpose;
        // Steps over the blank. After the last word end equals the line's size, so this goes one
        // past it and ends the loop.
        at = end + 1;
    }
    return bits;
}

// The first number on the line, else the value stays.
template <class T>
void ReadFirstNumber(T& value) {
    TKeywordString line = GetKeywordLine().ReadValue();
    // Scanning starts at the front of the line and fills a local, so a failed read reports an
    // error and leaves the caller's default standing.
    int at = 0;
    T read{};
    if (line.ReadNextNumber(&read, &at, 0))
        value = read;
    else
        ReportKeywordError("a number is needed");
}

// Only "true", in upper or lower case, counts as true. Any other text, an empty value included,
// reads as false without an error.
bool ReadFlag() {
    TString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return strcasecmp(value.GetData() ? value.GetData() : "", "true") == 0;
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// Save asks this to leave out heat, countdowns and groups while an island transfer is being
// written.
bool IsTransferSaving() { return GetIslandTransfer().IsTransferring(); }

} // namespace

// --- Description ---

TError TEntLawAgencyDescription::ReadAscii(TAsciiInFilter& filter) {
    // The base class reads its own part first, and its result is the one returned. Errors in the
    // keywords below are reported but do not change it.
    TError result = TEntityDescription::ReadAscii(filter);
    for (;;) {
        int key = MatchKeyword(
            &filter, 32, "---", "BaseResponseTime", "HeatToTimeRatio", "HyperMultiplier", "HyperCheckInterval",
            "TimePerHeatDecrease", "AgentEntry", "MissionEntry", "BodyBagID", "TouristPopulation", "MaxTouristStayDays",
            "TouristThresholds", "HeatPerPanickedTourist", "SwagBagID", "InvestigationTime", "TemporaryHeatForAttack",
            "TemporaryHeatLasts", "IncreaseThreatModPerAttack", "NotorietyDecreasePerObjectRetrieved",
            "HeatDecreaseForNothingFound", "SuperAgentID", "SuperAgentChance", "SuperAgentThresholds",
            "SuperAgentOperationType", "AttritionPieceID", "SuperAgentAttritionPieceID", "WorldDominationHeatInterval",
            "WorldDominationHeatDecay", "AgencyLogo", "MaleTouristID", "FemaleTouristID");
        if (key < 0) break;
        // Each case number is the keyword's position in the list above, counting "---" as 0. A
        // keyword put in the middle shifts every case after it.
        switch (key) {
        case 1: ReadKeywordFloat(mBaseResponseTime); break;
        case 2: ReadKeywordFloat(mHeatToTimeRatio); break;
        case 3: ReadKeywordFloat(mHyperMultiplier); break;
        case 4: ReadKeywordFloat(mHyperCheckInterval); break;
        case 5: ReadKeywordFloat(mTimePerHeatDecrease); break;
        case 6: {
            // The first AgentEntry line replaces whatever entries were there, and later lines
            // append. The list is emptied before the line is parsed, so a malformed first line
            // still clears it. Without such a line the existing entries stay.
            if (!mAgentEntriesRead) mAgentEntries.clear();
            mAgentEntriesRead = true;
            TLawAgentEntry entry;
            if (ParseAgentEntry(GetKeywordLine().ReadValue().GetData(), entry))
                mAgentEntries.push_back(entry);
            else
                ReportKeywordError("AgentEntry needs an ID, two minimums, quoted purposes and five sizes");
            break;
        }
        case 7: {
            // Same rule as for agent entries: the first line replaces the list, the following ones
            // add to it.
            if (!mMissionEntriesRead) mMissionEntries.clear();
            mMissionEntriesRead = true;
            TLawMissionEntry entry;
            if (ParseMissionEntry(GetKeywordLine().ReadValue().GetData(), entry))
                mMissionEntries.push_back(entry);
            else
                ReportKeywordError("MissionEntry needs a heat and four weight and threshold pairs");
            break;
        }
        case 8: ReadFirstNumber(mBodyBagID); break;
        case 9: ReadKeywordInteger(mTouristPopulation); break;
        case 10: ReadKeywordInteger(mMaxTouristStayDays); break;
        case 11: ReadFourFloats(mTouristThresholds, "TouristThresholds"); break;
        case 12: ReadKeywordFloat(mHeatPerPanickedTourist); break;
        case 13: ReadFirstNumber(mSwagBagID); break;
        case 14: ReadKeywordFloat(mInvestigationTime); break;
        case 15: ReadKeywordFloat(mTemporaryHeatForAttack); break;
        case 16: ReadKeywordFloat(mTemporaryHeatLasts); break;
        case 17: ReadKeywordFloat(mIncreaseThreatModPerAttack); break;
        case 18: ReadKeywordFloat(mNotorietyDecreasePerObjectRetrieved); break;
        case 19: ReadKeywordFloat(mHeatDecreaseForNothingFound); break;
        case 20: ReadFirstNumber(mSuperAgentID); break;
        case 21: ReadKeywordFloat(mSuperAgentChance); break;
        case 22: ReadFourFloats(mSuperAgentThresholds, "SuperAgentThresholds"); break;
        // Unlike the quoted letters of an AgentEntry, these words are translated by the agent
        // group's own parser, yet they end up in the same one-bit-per-purpose form.
        case 23: mSuperAgentOperationType = ParseOperationWords(GetKeywordLine().ReadValue().GetData()); break;
        case 24: ReadFirstNumber(mAttritionPieceID); break;
        case 25: ReadFirstNumber(mSuperAgentAttritionPieceID); break;
        case 26: ReadFirstNumber(mWorldDominationHeatInterval); break;
        case 27: ReadFirstNumber(mWorldDominationHeatDecay); break;
        case 28:
            mAgencyLogo = GetKeywordLine().ReadValue();
            mAgencyLogo.TrimLeft(" \t").TrimRight(" \t\r\n");
            break;
        case 29: ReadFirstNumber(mMaleTouristID); break;
        case 30: ReadFirstNumber(mFemaleTouristID); break;
        default: break;
        }
    }
    return result;
}

void TEntLawAgencyDescription::SelectAgentEntries(int32_t level, int32_t notoriety, int32_t purpose,
                                                  std::vector<const TLawAgentEntry*>& out) const {
    // Works in two passes: the first finds the highest sum of minimums among the open entries, the
    // second keeps the open entries within 30 of it. With open sums of 10, 45 and 70 the best is
    // 70, the floor is 40, and 45 and 70 are kept. The results point into mAgentEntries, so they
    // hold only while that vector is unchanged.
    out.clear();
    // A purpose outside 0 to 3 gives an empty mask, so no entry is open and the result is empty.
    uint32_t bit = purpose >= 0 && purpose < 4 ? 1u << purpose : 0u;
    int32_t best = 0;
    auto open = [&](const TLawAgentEntry& e) {
        return e.mMinHeat <= level && e.mMinNotoriety <= notoriety && (e.mPurposes & bit) != 0;
    };
    for (const TLawAgentEntry& entry : mAgentEntries)
        if (open(entry)) best = std::max(best, entry.mMinHeat + entry.mMinNotoriety);
    for (const TLawAgentEntry& entry : mAgentEntries) {
        int32_t sum = entry.mMinHeat + entry.mMinNotoriety;
        if (open(entry) && sum >= best - 30 && sum <= best) out.push_back(&entry);
    }
}

// --- Life ---

TIDHashTable<TEntLawAgency>& TEntLawAgency::GetInstances() {
    // As a function-local static the table is built on first use, so it exists before the first
    // agency inserts itself, whatever the order of static initialisation.
    static TIDHashTable<TEntLawAgency> table(4, 4, 4);
    return table;
}

TEntLawAgency::TEntLawAgency(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t id)
    : TEntity(position, orientation, description, id) {
    // Registration happens here, not in AddToGame, so the agency is in the table while its region
    // is still -1. The destructor takes it out again.
    GetInstances().Insert(this);
    // With a description of another type the cast gives null and the member defaults remain. The
    // first countdown is the plain base time, without the notoriety or bonus terms of
    // GetResponseTime.
    if (const TEntLawAgencyDescription* values = GetAgencyDescription()) {
        mTimeUntilResponse = values->mBaseResponseTime;
        mDesiredTouristPopulation = values->mTouristPopulation;
        mSuperAgentChance = values->mSuperAgentChance;
    }
}

TEntLawAgency::~TEntLawAgency() {
    GetInstances().Remove(this);
    for (TEntAgentGroup* group : mAgentGroups) {
        // Release need not drop the last reference, so a group that lives on must first lose its
        // pointer to this agency, or it would be left pointing at freed memory.
        group->SetAgency(nullptr);
        group->Release();
    }
    mAgentGroups.clear();
    ReleasePiece();
}

const TEntLawAgencyDescription* TEntLawAgency::GetAgencyDescription() const {
    return dynamic_cast<const TEntLawAgencyDescription*>(GetDescription());
}

void TEntLawAgency::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    // Puts the agency on the process list. Destroy takes it off again.
    LinkProcessList(this);
}

void TEntLawAgency::ReleasePiece() {
    if (mSuperAgentPiece) mSuperAgentPiece->Release();
    // Clearing the pointer makes a second call do nothing, which matters because both Destroy and
    // the destructor call this.
    mSuperAgentPiece = nullptr;
}

void TEntLawAgency::Destroy() {
    // The guard lets the cleanup run once even if Destroy is called again. The loop over the
    // groups relies on RemoveAgentGroup shrinking mAgentGroups at each call; otherwise it would
    // not end.
    if (!IsDestroyed()) {
        while (!mAgentGroups.empty()) RemoveAgentGroup(mAgentGroups.back());
        ReleasePiece();
        UnlinkProcessList(this);
    }
    TEntity::Destroy();
}

uint32_t TEntLawAgency::GetSwagBagID() const {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    return values ? values->mSwagBagID : 0;
}

uint32_t TEntLawAgency::GetBodyBagID() const {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    return values ? values->mBodyBagID : 0;
}

// --- Heat and notoriety ---

int32_t TEntLawAgency::GetHeat() const { return std::min(mHeatLevel + mWorldHeat, 100); }

// Notoriety shortens the wait. With a base of 600, a ratio of 2 and notoriety 50 the result is 600
// - 100 = 500, plus the bonus if it applies. The result is not clamped, so a high ratio can bring
// it to zero or below.
float TEntLawAgency::GetResponseTime(int32_t notoriety) const {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (!values) return 0.0f;
    float bonus = 0.0f;
    if (GetGlobalTypeCounts().GetCountByDescriptionID(kResponseBonusObject) > 0)
        if (auto* object = dynamic_cast<TEntObjectDescription*>(FindEntityDescription(kResponseBonusObject)))
            bonus = object->mAgencyResponseTimeIncrease;
    return values->mBaseResponseTime - float(notoriety) * values->mHeatToTimeRatio + bonus;
}

void TEntLawAgency::ChangeHeat(int32_t delta) {
    int32_t old = mHeatLevel;
    // The change that counts is the one left after clamping: at heat 95 a delta of 10 is a rise of
    // 5, and the hyper checks below are computed from that 5.
    int32_t now = std::clamp(old + delta, 0, 100);
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (now > old && values) {
        // A rise restarts the investigation delay instead of adding to it. While it runs, Process
        // returns before ProcessResponse, so the countdown and the hyper checks both stand still.
        mInvestigateTimer = values->mInvestigationTime;
        // A zero interval would divide by nothing: it adds no hyper checks.
        if (values->mHyperCheckInterval > 0.0f)
            mHyperChecksLeft +=
                int32_t(std::nearbyint(float(now - old) * values->mHyperMultiplier / values->mHyperCheckInterval));
        // The first new check comes one full interval after the latest rise, since each rise
        // restarts this timer. Checks left from earlier rises are kept and added to. The count is
        // rounded to the nearest whole number: a rise of 5 with multiplier 4 and interval 10 adds
        // 2.
        mHyperTimer = values->mHyperCheckInterval;
    }
    mHeatLevel = now;
    // Posted once the new level is stored, and also when clamping left the heat as it was.
    PostGameEvent(TGameEvent(EVENT_HEAT_CHANGE, this, nullptr));
}

void TEntLawAgency::ChangeNotoriety(int32_t delta) {
    int32_t now = std::clamp(mNotorietyLevel + delta, 0, 100);
    // Keeps the time already waited across the change. With base 600, ratio 2 and no bonus,
    // notoriety 10 means 580 seconds; with 400 left, 180 have passed. At notoriety 20 the full
    // time is 560, so 380 remain. It must be computed before mNotorietyLevel changes, because it
    // needs the old response time.
    float elapsed = GetResponseTime(mNotorietyLevel) - mTimeUntilResponse;
    mNotorietyLevel = now;
    mTimeUntilResponse = GetResponseTime(now) - elapsed;
    PostGameEvent(TGameEvent(EVENT_NOTORIETY_CHANGE, this, nullptr));
}

// World heat is kept apart from the agency's own level and is not clamped here; GetHeat caps the
// sum. Changing it starts no investigation and adds no hyper checks, unlike ChangeHeat. Setting
// the same value again posts no event.
void TEntLawAgency::SetWorldHeat(int32_t heat) {
    if (heat != mWorldHeat) {
        PostGameEvent(TGameEvent(EVENT_HEAT_CHANGE, this, nullptr));
        TracewellDebugPrintf("Law agency %u: world heat %d\n", GetEntityID(), heat);
    }
    mWorldHeat = heat;
}

// --- Super agent ---

bool TEntLawAgency::CanSendSuperAgent() const {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    uint32_t superAgentID = values ? values->mSuperAgentID : 0;
    // An agent ID of 0 means the agency has no super agent.
    if (mSuperAgentLocked || mSuperAgentDefeated || superAgentID == 0) return false;
    for (const TEntAgentGroup* group : mAgentGroups) {
        // A super agent travels alone, so only an agent group of exactly one member can be one.
        // The size test also keeps front() below from being called on an empty list.
        if (!group->IsAgentType() || group->GetMembers().size() != 1) continue;
        const TEntityDescription* member = group->GetMembers().front()->GetDescription();
        // One super agent already out bars a second from this agency.
        if (member && member->GetDescriptionID() == superAgentID) return false;
    }
    return true;
}

void TEntLawAgency::CallSuperAgent() {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    // A direct call resets the growing chance to its base, as a successful roll in SendResponse
    // does. It checks neither CanSendSuperAgent nor the limit of two groups.
    if (values) mSuperAgentChance = values->mSuperAgentChance;
    if (TEntAgentGroup* group = CreateSuperAgentGroup()) DispatchGroup(group, -1, false, false, nullptr);
}

void TEntLawAgency::ProcessSuperAgentPiece() {
    // The order matters: an unwanted piece is destroyed first, then a piece that is no longer
    // active is released, and only then may a new one be made. A piece that ended elsewhere can
    // thus be replaced in the same frame if sending is still allowed.
    bool canSend = CanSendSuperAgent();
    if (mSuperAgentPiece && !canSend && !mSuperAgentPiece->IsDestroyed()) mSuperAgentPiece->Destroy();
    if (mSuperAgentPiece && !mSuperAgentPiece->IsActive()) ReleasePiece();
    if (mSuperAgentPiece || !canSend) return;
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // Nothing is recorded when the manager is absent or creates no piece, so the next frame simply
    // tries again.
    if (!values || !manager) return;
    mSuperAgentPiece = manager->CreateAttritionInAgencyRegion(mRegion, values->mSuperAgentAttritionPieceID);
    // This reference is the one ReleasePiece gives back.
    if (mSuperAgentPiece) mSuperAgentPiece->AddRef();
}

// --- Per frame ---

void TEntLawAgency::Process() {
    // A disabled agency freezes as a whole: its timers stop and neither tourists nor agents are
    // sent.
    if (!mEnabled || !IsActive()) return;
    float dt = GetGameTimer().GetFrameStepSeconds();
    SpawnTourists();
    ProcessSuperAgentPiece();
    // Only the agency's own heat decays here, not world heat. At zero the timer stops and keeps
    // what was left of it.
    if (mHeatLevel > 0) {
        mHeatDecreaseTimer -= dt;
        if (mHeatDecreaseTimer <= 0.0f) {
            // Goes through ChangeHeat so that the heat event is posted. Being a drop, it restarts
            // no investigation and adds no hyper checks.
            ChangeHeat(-1);
            const TEntLawAgencyDescription* values = GetAgencyDescription();
            mHeatDecreaseTimer = values ? values->mTimePerHeatDecrease : 0.0f;
        }
    }
    if (mInvestigateTimer > 0.0f) {
        mInvestigateTimer -= dt;
        // In the frame where the delay runs out, control falls through and the response is
        // processed at once.
        if (mInvestigateTimer > 0.0f) return;
    }
    if (ProcessResponse(dt)) SendResponse();
}

// Two triggers share one answer: the regular countdown and the hyper checks. If both fire in one
// frame, a single group is sent.
bool TEntLawAgency::ProcessResponse(float dt) {
    bool send = false;
    if (mTimeUntilResponse > 0.0f) mTimeUntilResponse -= dt;
    // Without a free spawn the timer stays at or below zero, so the response is held back until
    // one is free and not lost. On firing it restarts from the present notoriety.
    if (mTimeUntilResponse <= 0.0f && GetEntityPool().HasFreeSpawn()) {
        send = true;
        mTimeUntilResponse = GetResponseTime(mNotorietyLevel);
    }
    if (mHyperChecksLeft <= 0) return send;
    mHyperTimer -= dt;
    // A check that falls due without a free spawn is not used up; it is made in the first frame
    // that has one.
    if (mHyperTimer > 0.0f || !GetEntityPool().HasFreeSpawn()) return send;
    // Scales the low 16 random bits to 0 to 99: 32768 * 100 >> 16 is 50, and 65535 gives 99. With
    // the comparison below, a heat of 30 succeeds about 30 times in 100, 0 cannot succeed and 100
    // cannot fail.
    int32_t roll = int32_t(((GetGameRandom().iRand32() & 0xFFFFu) * 100u) >> 16);
    if (roll < GetHeat()) {
        send = true;
        // Once a group is to be sent, by either trigger, the remaining checks are dropped. Only a
        // miss uses up just one.
        mHyperChecksLeft = 0;
    } else if (send) {
        mHyperChecksLeft = 0;
    } else {
        --mHyperChecksLeft;
    }
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    mHyperTimer = values ? values->mHyperCheckInterval : 0.0f;
    return send;
}

int32_t TEntLawAgency::CountAgentTypeGroups() const {
    return int32_t(std::count_if(mAgentGroups.begin(), mAgentGroups.end(),
                                 [](const TEntAgentGroup* group) { return group->IsAgentType(); }));
}

void TEntLawAgency::SendResponse() {
    // At most two agent-type groups are out through this path. ProcessResponse has already
    // restarted its timers, so a response refused here is forfeited, not postponed. Groups of
    // other types do not count.
    if (CountAgentTypeGroups() >= 2) return;
    TEntAgentGroup* group = nullptr;
    // While the super agent is locked or defeated no roll is made, so the chance does not grow
    // either.
    if (mSuperAgentLocked || mSuperAgentDefeated) {
        group = CreateAgentGroup();
    } else {
        const TEntLawAgencyDescription* values = GetAgencyDescription();
        float base = values ? values->mSuperAgentChance : 0.0f;
        float u = float(double(GetGameRandom().iRand32()) / 4294967296.0);
        // The chance builds up with each miss. From a base of 0.05 it goes to 0.10, then 0.15,
        // until a roll succeeds and puts it back to 0.05.
        bool success = u <= mSuperAgentChance;
        mSuperAgentChance = success ? base : mSuperAgentChance + base;
        // The roll is spent even if the super agent cannot go, for instance because one is already
        // out: the chance has been reset and an ordinary group goes instead.
        group = CanSendSuperAgent() && success ? CreateSuperAgentGroup() : CreateAgentGroup();
    }
    // Creating a group may yield none; this response then ends without a dispatch.
    if (!group) return;
    // Tells a response to heat from the groups that scripts and the console
    // send, which dispatch the same way.
    TracewellDebugPrintf("Law agency %u: responds at heat %d (world heat %d)\n", GetEntityID(), GetHeat(), mWorldHeat);
    DispatchGroup(group, -1, false, false, nullptr);
}

// --- Record ---

TError TEntLawAgency::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    // World heat is not part of the record, and Load does not restore it.
    filter.SPrintf("Region=%d\nNotorietyLevel=%d\n", mRegion, mNotorietyLevel);
    // In a transfer these lines are absent, so an agency built from that record keeps its
    // constructor values for them and starts without groups.
    if (!IsTransferSaving()) {
        filter.SPrintf("HeatLevel=%d\nTimeUntilResponse=%s\nHyperChecksLeft=%d\nHyperTimer=%s\n", mHeatLevel,
                       ExactFloatText(mTimeUntilResponse).text, mHyperChecksLeft, ExactFloatText(mHyperTimer).text);
        // Groups are written as entity IDs only; PostLoad ties them back to this agency.
        for (TEntAgentGroup* group : mAgentGroups) filter.SPrintf("AgentGroup=%u\n", group->GetEntityID());
    }
    filter.SPrintf("HeatDecreaseTimer=%s\nDesiredTouristPopulation=%d\nInvestigateTimer=%s\n",
                   ExactFloatText(mHeatDecreaseTimer).text, mDesiredTouristPopulation,
                   ExactFloatText(mInvestigateTimer).text);
    filter.SPrintf("Enabled=%s\nSuperAgentLocked=%s\nSuperAgentDefeated=%s\nSuperAgentDefeatable=%s\n",
                   TrueFalse(mEnabled), TrueFalse(mSuperAgentLocked), TrueFalse(mSuperAgentDefeated),
                   TrueFalse(mSuperAgentDefeatable));
    filter.SPrintf("SuperAgentChance=%s\n", ExactFloatText(mSuperAgentChance).text);
    if (mSuperAgentPiece) WriteEntityReference(filter, "SuperAgentAttritionPiece", mSuperAgentPiece);
    filter.SPrintf("GoneMad=%s\n---\n", TrueFalse(mGoneMad));
    return result;
}

TError TEntLawAgency::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    // Drops IDs left from an earlier Load, so that PostLoad does not attach groups from two
    // records.
    mLoadedGroupIDs.clear();
    for (;;) {
        int key = MatchKeyword(&filter, 19, "---", "Region", "HeatLevel", "NotorietyLevel", "StolenItemID",
                               "AgentGroup", "TimeUntilResponse", "HyperChecksLeft", "HyperTimer", "HeatDecreaseTimer",
                               "DesiredTouristPopulation", "InvestigateTimer", "Enabled", "SuperAgentLocked",
                               "SuperAgentDefeated", "SuperAgentChance", "SuperAgentAttritionPiece", "GoneMad",
                               "SuperAgentDefeatable");
        // Both the closing "---", which is 0, and a failed match end the block.
        if (key <= 0) break;
        // StolenItemID, number 4, has no case: its line is accepted and ignored. Values go
        // straight into the members without ChangeHeat or ChangeNotoriety, so loading starts no
        // investigation and posts no events.
        switch (key) {
        case 1: ReadKeywordInteger(mRegion); break;
        case 2: ReadKeywordInteger(mHeatLevel); break;
        case 3: ReadKeywordInteger(mNotorietyLevel); break;
        case 5: {
            int32_t id = 0;
            if (!ReadKeywordInteger(id)) break;
            // Lines beyond the limit are reported and dropped, while the rest of the record is
            // still read.
            if (mLoadedGroupIDs.size() < kMaxLoadedGroups)
                mLoadedGroupIDs.push_back(uint32_t(id));
            else
                ReportKeywordError("more than %d AgentGroup lines", int(kMaxLoadedGroups));
            break;
        }
        case 6: ReadKeywordFloat(mTimeUntilResponse); break;
        case 7: ReadKeywordInteger(mHyperChecksLeft); break;
        case 8: ReadKeywordFloat(mHyperTimer); break;
        case 9: ReadKeywordFloat(mHeatDecreaseTimer); break;
        case 10: ReadKeywordInteger(mDesiredTouristPopulation); break;
        case 11: ReadKeywordFloat(mInvestigateTimer); break;
        case 12: mEnabled = ReadFlag(); break;
        case 13: mSuperAgentLocked = ReadFlag(); break;
        case 14: mSuperAgentDefeated = ReadFlag(); break;
        case 15: ReadKeywordFloat(mSuperAgentChance); break;
        case 16: {
            int32_t id = 0;
            // Only the ID is kept, since the piece itself may not have been read yet. PostLoad
            // looks it up.
            if (ReadKeywordInteger(id)) mLoadedPieceID = uint32_t(id);
            break;
        }
        case 17: mGoneMad = ReadFlag(); break;
        case 18: mSuperAgentDefeatable = ReadFlag(); break;
        default: break;
        }
    }
    return result;
}

TError TEntLawAgency::PostLoad() {
    // An ID that finds no agent group is skipped, and so is one already in the list, since a
    // second entry would take a second reference and be released twice.
    for (uint32_t id : mLoadedGroupIDs) {
        auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(id));
        if (!group || std::find(mAgentGroups.begin(), mAgentGroups.end(), group) != mAgentGroups.end()) continue;
        // The list owns this reference, and the destructor's Release matches it. SetAgency
        // restores the back pointer, which the agency's record does not hold.
        group->AddRef();
        group->SetAgency(this);
        mAgentGroups.push_back(group);
    }
    mLoadedGroupIDs.clear();
    // An ID of 0 means that no piece was saved. If the lookup finds nothing, the pointer stays
    // null and ProcessSuperAgentPiece makes a new piece when sending is allowed.
    if (mLoadedPieceID && !mSuperAgentPiece) {
        TEntityReference piece;
        piece.mID = mLoadedPieceID;
        ResolveEntityReference(piece);
        mSuperAgentPiece = piece.mEntity;
        if (mSuperAgentPiece) mSuperAgentPiece->AddRef();
    }
    mLoadedPieceID = 0;
    return TEntity::PostLoad();
}

// --- Class-wide ---

TEntLawAgency* FindLawAgency(int32_t region) {
    TEntLawAgency* found = nullptr;
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency* agency) {
        // ForEach has no early exit here, so the found test keeps the first match. Destroyed
        // agencies are passed over because they stay in the table until their destructor runs.
        if (!found && agency->GetRegion() == region && !agency->IsDestroyed()) found = agency;
    });
    return found;
}

// Just a type test: null for a null pointer or an entity of another class.
TEntLawAgency* AsLawAgency(TEntity* entity) { return dynamic_cast<TEntLawAgency*>(entity); }

int32_t GetTotalNotoriety() {
    int32_t total = 0;
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency* agency) { total += agency->GetNotorietyLevel(); });
    return total;
}

int32_t GetTotalHeat() {
    int32_t total = 0;
    // World heat counts once per agency, within each one's cap: 60 of its own plus 50 of world
    // heat adds 100, not 110. Disabled agencies are included.
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency* agency) { total += agency->GetHeat(); });
    return total;
}

void SetAllLawAgenciesEnabled(bool enabled) {
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency* agency) { agency->SetEnabled(enabled); });
}

namespace {

// The agencies' flag, and the evidence rating of every active agent of an
// Agent-type group: 1000 while mad, else the description's.
void SetMadness(bool mad) {
    // The flag on the agencies is saved with them. The ratings are changed once, on the members
    // active at this moment; an agent that becomes active later is not reached by this call.
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency* agency) { agency->SetGoneMad(mad); });
    TEntAgentGroup::GetInstances().ForEach([&](TEntAgentGroup* group) {
        if (!group->IsAgentType()) return;
        for (TEntAgent* member : group->GetMembers()) {
            if (!member->IsActive()) continue;
            if (mad)
                member->SetRating(2, 1000.0f);
            else
                member->ResetRating(2);
        }
    });
}

} // namespace

void StartGlobalMadness() { SetMadness(true); }
void StopGlobalMadness() { SetMadness(false); }

void CreateLawAgenciesIfNone() {
    bool any = false;
    TEntLawAgency::GetInstances().ForEach([&](TEntLawAgency*) { any = true; });
    // A single existing agency, whatever its region, is enough to stop the creation; missing
    // regions are not filled in.
    if (any) return;
    TGameSession* session = GetGameSession();
    for (int32_t region = 0; region < TEntLawAgency::kAgencyCount; ++region) {
        auto* agency =
            dynamic_cast<TEntLawAgency*>(CreateEntity(kFirstAgencyDescription + uint32_t(region),
                                                      TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        // A region whose entity cannot be created as a law agency is left out, and the loop goes
        // on with the others.
        if (!agency) continue;
        // Regions 0 and 1 belong to player 1002, regions 2 to 4 to player 1001.
        agency->AddToGame(session->FindPlayer(region < 2 ? 1002 : 1001));
        // Until this line the agency still has region -1, so code that runs inside AddToGame
        // cannot find it by its number.
        agency->SetRegion(region);
    }
}
