/*
 * Decides how a minion reacts to hostile characters it sees, using weaken records read from a text
 * file. LoadWeakenData fills one shared list, SelectWeakenData draws a record from it and
 * CanBeWeakened tests a target against that record. The briefcase response depends on both, while
 * the attack response takes its rating from TAttackOrder. ChooseThreatResponse compares the
 * responses for the characters in view and turns the best one into an order. Records have to be
 * loaded before the briefcase response can win.
 */
#include "DravexGame/AI/Minion/WeakenData.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/ShowBriefcaseOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/NameHash.h"

#include <algorithm>
#include <memory>
#include <strings.h>
#include <string>

namespace {

const char* const kWeakenFileName = "weaken.ini";
constexpr float kSightRadius = 7.5f;
constexpr float kShowBriefcasePriority = 1250;
constexpr float kShowBriefcaseEnduranceShare = 0.5f;

// Owns its records through raw pointers and deletes them in Clear, so pointers handed out by
// SelectWeakenData die with it. Clear leaves mLoaded alone, which is why ResetWeakenData sets that
// separately.
struct TWeakenList {
    ~TWeakenList() { Clear(); }
    void Clear() {
        for (TWeakenData* data : mRecords) delete data;
        mRecords.clear();
    }
    std::vector<TWeakenData*> mRecords;
    bool mLoaded = false;
};

TWeakenList& WeakenList() {
    static TWeakenList list;
    return list;
}

// Case does not matter, but any other text, such as "1" or "yes", counts as false.
bool ValueIsTrue() { return strcasecmp(RecordValueText(), "true") == 0; }

// "<attack name> <response name>": the first word and the rest.
void ReadAttackResponsePair(TWeakenData& data) {
    std::string value = RecordValueText();
    // Splits at the first space only: "punch fall back" gives the attack "punch" and the response
    // "fall back". With no space the whole value is the attack and the response is empty, yet both
    // lists still grow by one, so equal indexes stay a pair.
    size_t space = value.find(' ');
    std::string attack = value.substr(0, space);
    std::string response = space == std::string::npos ? std::string() : value.substr(space + 1);
    data.mAttackAnims.push_back(StrToID(attack.c_str()));
    data.mResponseAnims.push_back(StrToID(response.c_str()));
}

// Fills one record until a line matches none of the nine keywords. The next "WeakenData" is such a
// line, which returns control to the loop in ReadWeakenData.
void ReadRecord(TAsciiInFilter& filter, TWeakenData& data) {
    for (;;) {
        int key = MatchKeyword(&filter, 9, "MinionClass", "AttackScale", "AttackDamage", "AttacksMustMatch",
                               "RequiredItem", "IntoAni", "OutofAni", "AttackResponsePair", "WomenOnly");
        if (key < 0) return;
        switch (key) {
        case 0: data.mMinionClass = GetMinionTypeIndexByName(RecordValueText()); break;
        case 1: {
            int attribute = TEntBuildingBlock::AttributeFromName(RecordValueText());
            // Repeated lines add up: attributes 1 and 3 give 2 + 8 = 10. The range test drops
            // unknown names and keeps the shift within the bits CanBeWeakened looks at.
            if (attribute >= 0 && attribute < kScaleCount) data.mAttackScale |= 1u << attribute;
            break;
        }
        case 2: ReadKeywordFloat(data.mAttackDamage); break;
        case 3: data.mAttacksMustMatch = ValueIsTrue(); break;
        case 4: data.mRequiredItem = ReadRecordUnsigned(); break;
        case 5: data.mIntoAni = StrToID(RecordValueText()); break;
        case 6: data.mOutofAni = StrToID(RecordValueText()); break;
        case 7: ReadAttackResponsePair(data); break;
        case 8: data.mWomenOnly = ValueIsTrue(); break;
        default: break;
        }
    }
}

// Either test is enough: a clear line within kSightRadius, whatever CanSee would say, or the
// minion's own CanSee at any distance.
bool SeesCharacter(TEntMinion* minion, TEntCharacter* character) {
    if (minion->IsWithinRadius2D(character->GetPosition(), kSightRadius) &&
        GetWorldGrid().HasLineOfSight(minion->GetPosition(), character->GetPosition()))
        return true;
    return minion->CanSee(character);
}

} // namespace

bool IsFemaleCharacter(const TEntCharacter* character) {
    const TEntCharacterDescription* description = character->GetCharacterDescription();
    return description && description->mIsFemale;
}

float GetEnduranceRatio(const TEntCharacter* character) {
    float max = character->GetMaxScale(kScaleEndurance);
    // Returning 0 avoids a division by zero and also puts such a minion below the briefcase
    // response's endurance share.
    return max > 0.0f ? character->GetScale(kScaleEndurance) / max : 0.0f;
}

// --- Weaken data ---

void ReadWeakenData(TAsciiInFilter& filter) {
    while (MatchKeyword(&filter, 1, "WeakenData") == 0) {
        auto data = std::make_unique<TWeakenData>();
        ReadRecord(filter, *data);
        // Ownership passes from the unique_ptr to the list. Records are appended, so reading the
        // same input twice without a reset doubles them.
        WeakenList().mRecords.push_back(data.release());
    }
}

void LoadWeakenData() {
    TWeakenList& list = WeakenList();
    if (list.mLoaded) return;
    // Set before the file is opened, so a missing file is not tried again until ResetWeakenData is
    // called.
    list.mLoaded = true;
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(kWeakenFileName, source, file, &filter)) return;
    ResetKeywordLine();
    ReadWeakenData(filter);
    CloseResourceFile(source, file, &filter);
}

// Gives out the live list, not a copy. It still owns its records, so a pointer taken out by hand
// has to be deleted by whoever removes it.
std::vector<TWeakenData*>& GetWeakenDataList() { return WeakenList().mRecords; }

void ResetWeakenData() {
    WeakenList().Clear();
    WeakenList().mLoaded = false;
}

// Collects the matching records first and then draws one, so two calls with the same arguments can
// return different records. With three records for a type, one of them WomenOnly, a male target
// leaves two to draw from.
const TWeakenData* SelectWeakenData(int32_t minionTypeIndex, bool femaleTarget) {
    std::vector<const TWeakenData*> candidates;
    for (const TWeakenData* data : GetWeakenDataList())
        if (data->mMinionClass == minionTypeIndex && (!data->mWomenOnly || femaleTarget)) candidates.push_back(data);
    // Has to come before the draw, since an empty list has no valid index.
    if (candidates.empty()) return nullptr;
    return candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
}

// The general conditions come first, and without a record they decide alone. With one, a single
// drained attribute above zero is enough: for mask 10, attribute 1 at 0 and attribute 3 at 25 give
// true. A record with an empty mask matches nothing.
bool CanBeWeakened(const TEntCharacter* target, const TWeakenData* data) {
    if (!target || target->IsIncapacitated() || !target->IsInGame() || target->IsCaptured() ||
        target->GetCharacterTag() != kTagWeaken)
        return false;
    if (!data) return true;
    for (int i = 0; i < kScaleCount; ++i)
        if ((data->mAttackScale & (1u << i)) && target->GetScale(i) > 0.0f) return true;
    return false;
}

// --- Threat responses ---

int32_t TAttackResponse::GetResponsePriority(TEntMinion* minion, TEntCharacter* target) {
    return TAttackOrder::RateTarget(minion, target);
}

TMinionOrder* TAttackResponse::CreateResponseOrder(TEntCharacter* target) {
    return CreateTargetCharacterOrder(kOrderAttack, target);
}

int32_t TShowBriefcaseResponse::GetResponsePriority(TEntMinion* minion, TEntCharacter* target) {
    return GetShowBriefcaseResponsePriority(minion, target);
}

TMinionOrder* TShowBriefcaseResponse::CreateResponseOrder(TEntCharacter* target) {
    return new TShowBriefcaseOrder(target);
}

// The responses are static objects shared by all minions, so they must hold no state about one
// minion and must not be deleted. Their order settles ties in ChooseThreatResponse, where the
// earlier one wins.
const std::vector<TThreatResponse*>& GetThreatResponses() {
    static TAttackResponse attack;
    static TShowBriefcaseResponse showBriefcase;
    static const std::vector<TThreatResponse*> responses = {&attack, &showBriefcase};
    return responses;
}

// Offers a fixed priority or none at all. The class test comes first, so other minions use up no
// random draw. The drawn record only decides whether the response is possible and is not passed on
// to the order, and the answer for the same pair can change between calls.
int32_t GetShowBriefcaseResponsePriority(TEntMinion* minion, TEntCharacter* target) {
    if (minion->GetMinionClass() != MinionClassSocial) return kPriorityNone;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    const TWeakenData* data =
        SelectWeakenData(description ? description->GetMinionTypeIndex() : -1, IsFemaleCharacter(target));
    if (target->GetCharacterTag() != kTagWeaken || !data || !CanBeWeakened(target, data)) return kPriorityNone;
    // The share itself still counts: endurance 50 of 100 gives 0.5 and priority 1250, while 49 of
    // 100 gives none.
    if (GetEnduranceRatio(minion) >= kShowBriefcaseEnduranceShare) return int32_t(kShowBriefcasePriority);
    return kPriorityNone;
}

// Searches all pairs of visible enemy and response for the highest priority, and creates an order
// only after the winner is known, so losing pairs leave nothing to clean up.
void ChooseThreatResponse(TEntMinion* minion) {
    int32_t best = kPriorityNone;
    TEntCharacter* chosen = nullptr;
    TThreatResponse* response = nullptr;
    const TEntMinion::THostility hostility = minion->GetHostility();
    if (!hostility.ToAnyone()) return;
    for (uint32_t bucket = 0; bucket < 64; ++bucket) {
        for (TEntCharacter* character : GetCharacterBucket(bucket)) {
            // The sight test stands last, so its line check runs only for conscious enemies that
            // are in the game.
            if (character == minion || !hostility.Against(character) || !character->IsConscious() ||
                !character->IsInGame() || !SeesCharacter(minion, character))
                continue;
            for (TThreatResponse* candidate : GetThreatResponses()) {
                int32_t priority = candidate->GetResponsePriority(minion, character);
                // Strictly greater, so the first pair found keeps a tie, and a response of
                // kPriorityNone can never be chosen.
                if (priority > best) {
                    best = priority;
                    chosen = character;
                    response = candidate;
                }
            }
        }
    }
    // An equal priority is not enough, which keeps repeated checks from replacing the current
    // order with another of the same rank.
    if (!response || best <= minion->GetCurrentOrderPriority()) return;
    TMinionOrder* order = response->CreateResponseOrder(chosen);
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        manager->AssignMinion(minion, order);
    else
        order->Cancel();
}

// Rates a single known target. Unlike ChooseThreatResponse it does not check sight, consciousness
// or the minion's current order, so a high result does not mean the minion would react now.
int32_t GetBestThreatResponsePriority(TEntMinion* minion, TEntCharacter* target) {
    if (!minion->IsHostileTo(target)) return kPriorityNone;
    int32_t best = kPriorityNone;
    for (TThreatResponse* response : GetThreatResponses())
        best = std::max(best, response->GetResponsePriority(minion, target));
    return best;
}
