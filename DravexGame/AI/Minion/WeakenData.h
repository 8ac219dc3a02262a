#pragma once
// How minions react by themselves to the intruders they see: the weaken data
// of "weaken.ini" (how a minion type weakens a target: which attributes it
// drains, by how much, with which item and animations) and the threat
// responses a minion chooses between (attack, show the briefcase).
//
// The weaken list and the response list are filled once and live until
// program exit. Game thread only.
#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TEntCharacter;
class TEntMinion;
class TMinionOrder;

struct TWeakenData {
    int32_t mMinionClass = 0; // a minion type index; -1 for an unknown name
    uint32_t mRequiredItem = 0;
    uint32_t mIntoAni = 0;
    uint32_t mOutofAni = 0;
    uint32_t mAttackScale = 0; // bit i: attribute i is drained
    float mAttackDamage = 10.0f;
    bool mAttacksMustMatch = false;
    bool mWomenOnly = false;
    std::vector<uint32_t> mAttackAnims;
    std::vector<uint32_t> mResponseAnims;
};

// Reads "weaken.ini" once; later calls do nothing.
void LoadWeakenData();
// Reads "WeakenData" records from a filter into the list (LoadWeakenData's
// reader, open for tests).
void ReadWeakenData(TAsciiInFilter& filter);
std::vector<TWeakenData*>& GetWeakenDataList();
// Empties the list and forgets that the file was read.
void ResetWeakenData();

// A random record for the minion type (WomenOnly ones only for a female
// target), or null.
const TWeakenData* SelectWeakenData(int32_t minionTypeIndex, bool femaleTarget);
// Whether the target can be weakened at all, and by the record when given.
bool CanBeWeakened(const TEntCharacter* target, const TWeakenData* data);

class TThreatResponse {
public:
    virtual ~TThreatResponse() = default;
    virtual int32_t GetResponsePriority(TEntMinion* minion, TEntCharacter* target) = 0;
    virtual TMinionOrder* CreateResponseOrder(TEntCharacter* target) = 0;
};

class TAttackResponse : public TThreatResponse {
public:
    int32_t GetResponsePriority(TEntMinion* minion, TEntCharacter* target) override;
    TMinionOrder* CreateResponseOrder(TEntCharacter* target) override;
};

class TShowBriefcaseResponse : public TThreatResponse {
public:
    int32_t GetResponsePriority(TEntMinion* minion, TEntCharacter* target) override;
    TMinionOrder* CreateResponseOrder(TEntCharacter* target) override;
};

// Attack first, then Show Briefcase.
const std::vector<TThreatResponse*>& GetThreatResponses();

// The minion's sighting check: the best response to a character in view
// becomes its order when it beats what the minion does now.
void ChooseThreatResponse(TEntMinion* minion);
int32_t GetBestThreatResponsePriority(TEntMinion* minion, TEntCharacter* target);
int32_t GetShowBriefcaseResponsePriority(TEntMinion* minion, TEntCharacter* target);

// The character description's IsFemale flag.
bool IsFemaleCharacter(const TEntCharacter* character);
// Endurance over its maximum (0 without a maximum).
float GetEnduranceRatio(const TEntCharacter* character);
