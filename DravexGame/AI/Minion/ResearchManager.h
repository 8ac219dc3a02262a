#pragma once
// TResearchManager: the research state of one full player. It holds the
// combination table read from "research.csv" (which subject, researched at
// which furniture, unlocks what), the suggested subjects, the blacklist of
// subjects examined without result, the count of examinations of each
// subject, the category slots the research screen shows for each suggested
// subject, the descriptions research has unlocked, and (not saved) the
// player's research machine, data bank, research furniture and cards.
//
// Presence of furniture and unlocks always use the session's local player,
// whichever player owns the manager.
//
// Record (through a TIOAdapter; the player writes "ResearchData=3" first):
// "m_researchCombinations" and per row "SubjectID", three "ObjectID",
// "Category", "Group", "UnlockID", "EventID"; "SuggestedDescIDs";
// "BlacklistedDescIDs"; "PartialConsiderations" with "KeyName",
// "nCompleted", "nInProgress" per entry; "m_categories" with "first" and
// four slot pairs per entry; "m_unlockedDescIDs".
//
// Game thread only.
#include "DravexGame/Entities/GameEvent.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TEntity;
class TEntObject;
class TEntResearchCard;
class TIOAdapter;
class TPlayer;
class TVector3;

constexpr int kResearchFurnitureTypes = 7;
constexpr int kResearchCategorySlots = 4;
constexpr int32_t kEmptyResearchCategory = 7;
constexpr int32_t kResearchRecordVersion = 3;

struct TResearchCombination {
    uint32_t mSubject = 0;
    uint32_t mFurniture[3] = {0, 0, 0}; // descending, 0 for an empty slot
    int32_t mCategory = 0;
    int32_t mGroup = -1;
    uint32_t mUnlock = 0;
    TEventID mEvent;

    // Non-zero slots counted from the first up to the first 0.
    int FurnitureCount() const;
    bool Lists(uint32_t furniture) const;
};

// The table's order: subject, then the third, second and first furniture,
// then the group.
bool ResearchCombinationLess(const TResearchCombination& a, const TResearchCombination& b);

struct TConsiderationCount {
    int32_t nCompleted = 0;
    int32_t nInProgress = 0;
};

struct TResearchCategorySlot {
    int32_t mCategory = kEmptyResearchCategory;
    uint32_t mUnlocked = 0;
};

struct TResearchCategoryEntry {
    uint32_t mSubject = 0;
    TResearchCategorySlot mSlots[kResearchCategorySlots];
};

class TResearchManager : public TBaseAllocator {
public:
    // The owner is the player whose facilities these are (none in tests that
    // keep a manager of their own).
    explicit TResearchManager(TPlayer* owner = nullptr);
    ~TResearchManager();
    TResearchManager(const TResearchManager&) = delete;
    TResearchManager& operator=(const TResearchManager&) = delete;

    // Reads "research.csv"; a missing file changes nothing.
    void LoadCombinations();
    // The same from the file's lines (tests and the loader).
    void ReadCombinations(const TLibVector<const char*>& lines);
    // Saves or loads the whole record; version selects the older layouts
    // when loading. Loading fails on a count no record can hold.
    TError Stream(TIOAdapter& adapter, int32_t version);

    // --- Facilities ---
    void UpdateResearchMachine(TEntity* object);
    void UpdateDataBank(TEntity* object);
    void UpdateResearchFurniture(TEntity* object);
    bool HasResearchFacilities() const;
    TEntObject* GetResearchMachine() const { return mResearchMachine; }
    TEntObject* GetDataBank() const { return mDataBank; }
    const TLibList<TEntObject*>& GetResearchFurniture() const { return mFurniture; }
    // The data bank when its slot 0 can be reached from the position (or
    // from anywhere without one) at the access level; null otherwise.
    TEntObject* FindUsableDataBank(const TVector3* position, int accessLevel) const;
    TEntObject* FindUsableResearchMachine(int32_t slot, const TVector3* position, int accessLevel) const;
    // Research furniture the card still needs time at, usable, with a free
    // Researching slot whose hotspot is reachable from the position; null
    // when there is none. The walk ends at the first piece whose Status is
    // not 0.
    TEntObject* FindFurnitureForCard(const TEntResearchCard* card, const TVector3* position, int accessLevel) const;

    // --- Cards ---
    int32_t AddResearchCard(TEntResearchCard* card);
    void RemoveResearchCard(TEntResearchCard* card);
    void ResolveResearch(TEntResearchCard* card);

    // --- Combinations and subjects ---
    int FindAvailableCombination(uint32_t subject) const;
    bool HasAvailableCombination(uint32_t subject) const;
    void GetEliminationOrder(uint8_t out[kResearchFurnitureTypes], uint32_t subject) const;
    // The subject's slots; null without an entry.
    const TResearchCategorySlot* GetCategorySlots(uint32_t subject) const;
    bool SuggestSubject(uint32_t subject, bool notice);
    void RemoveSuggestion(uint32_t subject);
    bool TakeSuggestionNotice();
    void EnsureCategorySlots(uint32_t subject);
    void UnlockCategory(uint32_t subject, int32_t category, uint32_t unlocked);

    // --- Considerations ---
    bool CanConsider(uint32_t subject) const;
    void BeginConsideration(uint32_t subject);
    bool IsLastConsideration(uint32_t subject);
    void EndConsideration(uint32_t subject, bool completed);
    void Blacklist(uint32_t subject);
    void ClearBlacklist() { mBlacklist.clear(); }

    // --- State, for the screens and the console ---
    const TLibVector<TResearchCombination>& GetCombinations() const { return mCombinations; }
    const TLibVector<uint32_t>& GetSuggestions() const { return mSuggestions; }
    const TLibSet<uint32_t>& GetBlacklist() const { return mBlacklist; }
    const TLibMap<uint32_t, TConsiderationCount>& GetPartialConsiderations() const { return mConsiderations; }
    const TLibVector<TResearchCategoryEntry>& GetCategories() const { return mCategories; }
    const TLibVector<uint32_t>& GetUnlockedDescIDs() const { return mUnlocked; }
    const TLibList<TEntResearchCard*>& GetResearchCards() const { return mCards; }

    // The console's toggle of a suggestion; returns the line it prints.
    TString ToggleSuggested(const char* argument);

private:
    // The subject's rows [first, last).
    std::pair<size_t, size_t> SubjectRange(uint32_t subject) const;
    // The index of the subject's first available row, or -1.
    int FirstAvailable(uint32_t subject) const;
    bool IsAvailable(const TResearchCombination& row) const;
    TResearchCategoryEntry* FindCategoryEntry(uint32_t subject);
    void StreamCombination(TIOAdapter& adapter, TResearchCombination& row, int32_t version);
    void AnnounceIfComplete(bool alert);
    TEntObject* FindOtherFacility(TEntity* gone, uint32_t capability) const;

    TLibVector<TResearchCombination> mCombinations;
    TLibVector<uint32_t> mSuggestions;
    TLibSet<uint32_t> mBlacklist;
    TLibMap<uint32_t, TConsiderationCount> mConsiderations;
    TLibVector<TResearchCategoryEntry> mCategories;
    TLibVector<uint32_t> mUnlocked;
    TPlayer* mOwner = nullptr;
    TEntObject* mResearchMachine = nullptr;
    TEntObject* mDataBank = nullptr;
    TLibList<TEntObject*> mFurniture;
    TLibList<TEntResearchCard*> mCards; // counted
    bool mSuggestionNotice = false;
};

// The research-furniture table: index 0..6 of a description, -1 when absent.
int GetResearchMachineIndex(uint32_t descriptionID);
uint32_t GetResearchMachineDescID(int index);
// Pairs (furniture, subject) that fail critically, read with the object
// descriptions.
void AddResearchCriticalFailure(uint32_t furniture, uint32_t subject);
bool IsResearchCriticalFailure(uint32_t furniture, uint32_t subject);
void ClearResearchCriticalFailures();

// Whether a furniture description is present for the local player.
bool IsResearchFurniturePresent(uint32_t descriptionID);
