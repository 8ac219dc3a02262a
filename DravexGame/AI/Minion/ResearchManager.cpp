/*
 * Decides what researching a subject at given furniture yields, and which subjects and facilities
 * are ready for it. ReadCombinations builds a table sorted by subject, and the lookups, the
 * category slots and ResolveResearch work on a subject's contiguous run of rows, found by
 * SubjectRange. The facility updates keep a current machine, a data bank and a furniture list,
 * from which the Find functions pick a usable, reachable object. ResolveResearch turns a card into
 * unlocks, events and removed rows, or into a suggestion when nothing matches. CanConsider,
 * BeginConsideration and EndConsideration ration the examinations of a subject and are meant to be
 * called in that order. Stream saves and loads this state except the facilities and cards, and the
 * console commands act on the local player's manager.
 */
#include "DravexGame/AI/Minion/ResearchManager.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Strings/QuotedSplitString.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The position in this table is the index that GetResearchMachineIndex returns and
// GetEliminationOrder writes out, so reordering the entries changes the output of both.
const uint32_t kFurnitureTable[kResearchFurnitureTypes] = {13045, 13082, 13128, 13073, 13123, 13124, 13122};
constexpr uint32_t kResearchAvailableDescription = 1450;
const char* const kResearchEventName = "<Research Event>";
// More rows or entries than any research table holds: a record claiming
// them is broken.
constexpr uint32_t kMaxStreamedEntries = 65536;

// Holds 0! to 12!. 12! = 479001600 is the largest factorial that fits 32 bits. The
// TResearchManager constructor fills the table.
uint32_t g_factorials[13];

// Pairs are kept sorted and unique so that lookups can use a binary search. As a function-local
// static, the table is built on first use and does not depend on the initialization order of other
// globals.
TLibVector<std::pair<uint32_t, uint32_t>>& CriticalFailures() {
    static TLibVector<std::pair<uint32_t, uint32_t>> table;
    return table;
}

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// A leading-digit conversion: the default when the field does not begin
// with a digit.
uint32_t FieldNumber(const char* field, uint32_t fallback) {
    if (!field || !std::isdigit(static_cast<unsigned char>(field[0]))) return fallback;
    return uint32_t(std::strtoul(field, nullptr, 10));
}

// A minus sign is not a digit, so a field of "-1" yields the fallback instead of being parsed. For
// the group column the fallback is -1 as well, so the result is the same; a negative category
// becomes 0.
int32_t SignedFieldNumber(const char* field, int32_t fallback) {
    if (!field || !std::isdigit(static_cast<unsigned char>(field[0]))) return fallback;
    return int32_t(std::strtol(field, nullptr, 10));
}

// The first word of the field as an event; ID 0 for none.
TEventID FieldEvent(const char* field) {
    char word[256] = {};
    // The width of 255 leaves room for the terminator in the 256-byte buffer. Leading blanks make
    // the scan match nothing, which leaves the word empty and gives the event with ID 0.
    if (field) std::sscanf(field, "%255[^ \t\r\n]", word);
    if (!word[0]) return TEventID();
    return TEventID(TResource::StrToID(word), kResearchEventName);
}

bool IsValidObject(TEntity* object) { return object && object->IsActive() && !IsObjectInBlueprintState(object); }

// The slot's hotspot in world space, the object's position when its model
// has no such hotspot.
TVector3 SlotHotspotPoint(TEntObject* object, TInteractionSlot* slot) {
    THotspot* hotspot = object->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName);
    return hotspot ? EntityLocalToWorld(*hotspot, *object) : object->GetPosition();
}

// Whether the slot's hotspot tile and the free tile near the position are
// connected; true without a position.
bool SlotReachableFrom(TEntObject* object, TInteractionSlot* slot, const TVector3* position, int accessLevel) {
    // Without a position the access level plays no part either: the callers' own slot checks then
    // decide alone.
    if (!position) return true;
    TGridTile* hotspotTile = WorldToTile(SlotHotspotPoint(object, slot));
    TGridTile* near = GetWorldGrid().FindNearestFreeTile(*position, *position, 2);
    return hotspotTile && near && GetWorldGrid().AreTilesConnected(hotspotTile, near, accessLevel);
}

// The returned pointer may point into the buffer, so it is good only while the buffer lives
// unchanged, and two names used in one call need two buffers. ID 0 gives "_" and an ID without a
// description gives "?".
const char* ShortName(uint32_t descriptionID, TString& buffer) {
    if (descriptionID == 0) return "_";
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description) return "?";
    buffer = description->GetShortName();
    return buffer.GetData() ? buffer.GetData() : "";
}

} // namespace

// --- Static tables ---

int GetResearchMachineIndex(uint32_t descriptionID) {
    for (int i = 0; i < kResearchFurnitureTypes; ++i)
        if (kFurnitureTable[i] == descriptionID) return i;
    return -1;
}

uint32_t GetResearchMachineDescID(int index) {
    // An index outside the table gives 0, the value that also marks an empty furniture slot in a
    // combination.
    return index >= 0 && index < kResearchFurnitureTypes ? kFurnitureTable[index] : 0;
}

void AddResearchCriticalFailure(uint32_t furniture, uint32_t subject) {
    auto& table = CriticalFailures();
    auto pair = std::make_pair(furniture, subject);
    // Inserting at the lower bound keeps the order that IsResearchCriticalFailure searches by; a
    // pair that is already there is left alone.
    auto at = std::lower_bound(table.begin(), table.end(), pair);
    if (at == table.end() || *at != pair) table.insert(at, pair);
}

bool IsResearchCriticalFailure(uint32_t furniture, uint32_t subject) {
    const auto& table = CriticalFailures();
    return std::binary_search(table.begin(), table.end(), std::make_pair(furniture, subject));
}

void ClearResearchCriticalFailures() { CriticalFailures().clear(); }

bool IsResearchFurniturePresent(uint32_t descriptionID) {
    TPlayer* local = LocalPlayer();
    return local && local->GetTypeCounts().GetCountByDescriptionID(descriptionID) >= 1;
}

// --- Combinations ---

int TResearchCombination::FurnitureCount() const {
    // Relies on the slots being sorted in descending order, which puts the zeros last: {9, 5, 0}
    // counts 2, while an unsorted {0, 9, 5} would count 0.
    int n = 0;
    while (n < 3 && mFurniture[n] != 0) ++n;
    return n;
}

bool TResearchCombination::Lists(uint32_t furniture) const {
    // The walk ends before the first empty slot, so asking for furniture 0 gives false.
    for (int i = 0; i < FurnitureCount(); ++i)
        if (mFurniture[i] == furniture) return true;
    return false;
}

bool ResearchCombinationLess(const TResearchCombination& a, const TResearchCombination& b) {
    if (a.mSubject != b.mSubject) return a.mSubject < b.mSubject;
    // Comparing from the third slot down puts rows with less furniture first within a subject,
    // since empty slots are 0 and come last in a row. For one subject {9, 0, 0} sorts before {7,
    // 5, 0}, and that before {4, 3, 2}. FirstAvailable therefore meets the smallest available
    // combination first.
    for (int i = 2; i >= 0; --i)
        if (a.mFurniture[i] != b.mFurniture[i]) return a.mFurniture[i] < b.mFurniture[i];
    return a.mGroup < b.mGroup;
}

TResearchManager::TResearchManager(TPlayer* owner) : mOwner(owner) {
    // Done here because GetEliminationOrder, which reads the table, needs a manager to be called
    // on. Building a second manager writes the same values again.
    g_factorials[0] = 1;
    for (uint32_t i = 1; i < 13; ++i) g_factorials[i] = g_factorials[i - 1] * i;
}

TResearchManager::~TResearchManager() {
    // Gives back the references AddResearchCard took on the cards still listed.
    for (TEntResearchCard* card : mCards) card->Release();
}

void TResearchManager::LoadCombinations() {
    TLibVector<char*> lines;
    if (!ReadTextLines("research.csv", lines)) return;
    TLibVector<const char*> view(lines.begin(), lines.end());
    ReadCombinations(view);
    // The lines belong to this function once they are read, and can be freed here because the rows
    // keep numbers and IDs rather than pointers into the text.
    for (char* line : lines) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
}

void TResearchManager::ReadCombinations(const TLibVector<const char*>& lines) {
    // The new lines replace the table instead of adding to it, so rows that ResolveResearch had
    // removed come back if the lines still list them.
    mCombinations.clear();
    TQuotedSplitString split(TQuotedSplitString::SyntaxCSV, 8192, 128);
    for (const char* line : lines) {
        // Lines that cannot be split or have fewer than six fields are skipped, and so are lines
        // whose first field does not begin with a digit, such as a row of column titles. The
        // unlock and the event are optional.
        if (!split.Split(line) || split.GetNumFields() < 6) continue;
        uint32_t subject = FieldNumber(split.GetField(0), 0);
        if (subject == 0) continue;
        TResearchCombination row;
        row.mSubject = subject;
        for (int i = 0; i < 3; ++i) row.mFurniture[i] = FieldNumber(split.GetField(unsigned(i + 1)), 0);
        // Descending order gives each set of furniture a single form: fields 0, 5, 9 become {9, 5,
        // 0}. FurnitureCount needs the zeros last, and ResolveResearch compares slot by slot
        // against a card's furniture sorted the same way.
        std::sort(row.mFurniture, row.mFurniture + 3, [](uint32_t a, uint32_t b) { return a > b; });
        row.mCategory = SignedFieldNumber(split.GetField(4), 0);
        row.mGroup = SignedFieldNumber(split.GetField(5), -1);
        row.mUnlock = FieldNumber(split.GetField(6), 0);
        row.mEvent = FieldEvent(split.GetNumFields() > 7 ? split.GetField(7) : nullptr);
        mCombinations.push_back(row);
    }
    // SubjectRange searches by subject and depends on this sort. Rows that compare equal keep
    // their order from the file.
    std::stable_sort(mCombinations.begin(), mCombinations.end(), ResearchCombinationLess);
    // Category entries are derived from the rows, so they are rebuilt for the suggested subjects.
    // Unlocks marked in the old slots are lost, while the list of unlocked descriptions stays as
    // it was.
    mCategories.clear();
    for (uint32_t subject : mSuggestions) EnsureCategorySlots(subject);
}

std::pair<size_t, size_t> TResearchManager::SubjectRange(uint32_t subject) const {
    // Both searches need the table sorted by subject. A subject without rows gives an empty range
    // with both ends equal, so loops over it do nothing.
    auto first = std::lower_bound(mCombinations.begin(), mCombinations.end(), subject,
                                  [](const TResearchCombination& row, uint32_t s) { return row.mSubject < s; });
    auto last = std::upper_bound(first, mCombinations.end(), subject,
                                 [](uint32_t s, const TResearchCombination& row) { return s < row.mSubject; });
    return {size_t(first - mCombinations.begin()), size_t(last - mCombinations.begin())};
}

bool TResearchManager::IsAvailable(const TResearchCombination& row) const {
    // A row without furniture passes, since there is nothing to be missing; callers that need real
    // furniture also check that FurnitureCount is above 0.
    for (int i = 0; i < row.FurnitureCount(); ++i)
        if (!IsResearchFurniturePresent(row.mFurniture[i])) return false;
    return true;
}

int TResearchManager::FirstAvailable(uint32_t subject) const {
    auto range = SubjectRange(subject);
    for (size_t i = range.first; i < range.second; ++i)
        if (IsAvailable(mCombinations[i])) return int(i);
    return -1;
}

// Returns how many pieces of furniture the first available row needs, not its index. The result 0
// means that no row is available or that the row found lists no furniture.
int TResearchManager::FindAvailableCombination(uint32_t subject) const {
    int index = FirstAvailable(subject);
    return index < 0 ? 0 : mCombinations[size_t(index)].FurnitureCount();
}

bool TResearchManager::HasAvailableCombination(uint32_t subject) const { return FindAvailableCombination(subject) > 0; }

// The work list holds at most seven entries: furniture beyond the seventh
// is left out of the elimination order.
void TResearchManager::GetEliminationOrder(uint8_t out[kResearchFurnitureTypes], uint32_t subject) const {
    uint32_t work[kResearchFurnitureTypes];
    int count = 0;
    for (TEntObject* object : mFurniture) {
        // Without a subject nothing is to be eliminated.
        if (count == kResearchFurnitureTypes || subject == 0) break;
        // Each type once: a second object of a needed type is needed too.
        uint32_t type = object->GetDescription()->GetDescriptionID();
        if (std::find(work, work + count, type) == work + count) work[count++] = type;
    }
    int first = FirstAvailable(subject);
    if (first >= 0) {
        // The first available row sets the furniture count. Types in that row and in later rows of
        // the subject with the same count are taken off the list, whether or not those later rows
        // are available.
        int n = mCombinations[size_t(first)].FurnitureCount();
        auto range = SubjectRange(subject);
        for (size_t i = size_t(first); i < range.second; ++i) {
            const TResearchCombination& row = mCombinations[i];
            if (i != size_t(first) && row.FurnitureCount() != n) continue;
            for (int f = 0; f < row.FurnitureCount(); ++f)
                for (int w = 0; w < count; ++w)
                    if (work[w] == row.mFurniture[f]) {
                        // Fills the gap with the last entry: removing A from {A, B, C} leaves {C,
                        // B}. The order lost here does not matter because the indices are sorted
                        // below.
                        work[w] = work[--count];
                        break;
                    }
        }
    }
    int8_t bytes[kResearchFurnitureTypes];
    for (int i = 0; i < count; ++i) {
        int index = GetResearchMachineIndex(work[i]);
        // A type missing from the table becomes -1 as a signed byte, so it sorts to the front here
        // and is written out as 0xFF, the same value as an unused entry.
        bytes[i] = int8_t(index < 0 ? 0xFF : index);
    }
    // Sorting removes the influence of the furniture list's order, which changes as pieces are
    // updated, so that only the set of types and the subject decide the result.
    std::sort(bytes, bytes + count);
    uint32_t m = uint32_t(count);
    uint32_t product = m * subject;
    // This is the 32-bit FNV-1 hash, multiplying before the XOR, over the four bytes of the
    // product from the lowest up. Taking the bytes by shifts gives the same hash on machines of
    // either byte order.
    uint32_t hash = 0x811c9dc5u;
    for (int i = 0; i < 4; ++i) {
        hash *= 16777619u;
        hash ^= (product >> (8 * i)) & 0xFF;
    }
    // Reduces the hash to the number of one of the m! possible orders. With m = 0 there is nothing
    // to order and the loop below does not run.
    uint32_t r = m > 0 ? hash % g_factorials[m] : 0;
    // Reads r as a number in the factorial base, each digit choosing which of the remaining
    // entries comes next. With three entries {a, b, c} and r = 3, the first step has d = 2 and j =
    // 1, giving {b, a, c} and r = 1; the second has d = 1 and j = 1, giving {b, c, a}. Since r
    // stays below (m - i)!, i + j stays inside the list.
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t d = g_factorials[m - 1 - i];
        uint32_t j = r / d;
        std::swap(bytes[i], bytes[i + j]);
        r -= j * d;
    }
    for (int i = 0; i < kResearchFurnitureTypes; ++i) out[i] = i < count ? uint8_t(bytes[i]) : 0xFF;
}

// --- Categories and suggestions ---

TResearchCategoryEntry* TResearchManager::FindCategoryEntry(uint32_t subject) {
    // Needs mCategories sorted by subject, which EnsureCategorySlots keeps up. The pointer
    // returned is good until an entry is inserted or erased.
    auto at = std::lower_bound(mCategories.begin(), mCategories.end(), subject,
                               [](const TResearchCategoryEntry& e, uint32_t s) { return e.mSubject < s; });
    return at != mCategories.end() && at->mSubject == subject ? &*at : nullptr;
}

const TResearchCategorySlot* TResearchManager::GetCategorySlots(uint32_t subject) const {
    // The cast only lets the non-const search be shared; nothing is changed through it.
    TResearchCategoryEntry* entry = const_cast<TResearchManager*>(this)->FindCategoryEntry(subject);
    return entry ? entry->mSlots : nullptr;
}

// A subject with more than four rows shows the first four (in table order).
void TResearchManager::EnsureCategorySlots(uint32_t subject) {
    // An existing entry is kept with the unlocks already marked in it, so calling this again for a
    // subject is harmless.
    if (FindCategoryEntry(subject)) return;
    TResearchCategoryEntry entry;
    entry.mSubject = subject;
    auto range = SubjectRange(subject);
    int used = 0;
    for (size_t i = range.first; i < range.second && used < kResearchCategorySlots; ++i)
        entry.mSlots[used++] = {mCombinations[i].mCategory, 0};
    // Only the used slots are sorted, by category, with ties in table order. The rest keep
    // kEmptyResearchCategory behind them, which is where UnlockCategory stops its walk.
    std::stable_sort(
        entry.mSlots, entry.mSlots + used,
        [](const TResearchCategorySlot& a, const TResearchCategorySlot& b) { return a.mCategory < b.mCategory; });
    auto at = std::lower_bound(mCategories.begin(), mCategories.end(), subject,
                               [](const TResearchCategoryEntry& e, uint32_t s) { return e.mSubject < s; });
    mCategories.insert(at, entry);
}

// Marks the first unfilled slot of the category and drops the entry once no slot is left to fill.
// With categories 1, 1, 3, two unlocks in category 1 fill the first and then the second slot, and
// an unlock in category 3 then removes the entry. A subject without an entry is ignored.
void TResearchManager::UnlockCategory(uint32_t subject, int32_t category, uint32_t unlocked) {
    TResearchCategoryEntry* entry = FindCategoryEntry(subject);
    if (!entry) return;
    int walked = 0;
    bool placed = false;
    bool allFilled = true;
    // The walk goes on after the slot is placed, because the later slots still decide whether the
    // whole entry is filled.
    for (; walked < kResearchCategorySlots && entry->mSlots[walked].mCategory != kEmptyResearchCategory; ++walked) {
        TResearchCategorySlot& slot = entry->mSlots[walked];
        if (!placed && slot.mCategory == category && slot.mUnlocked == 0) {
            slot.mUnlocked = unlocked;
            placed = true;
        }
        if (slot.mUnlocked == 0) allFilled = false;
    }
    if (allFilled) mCategories.erase(mCategories.begin() + (entry - mCategories.data()));
}

bool TResearchManager::SuggestSubject(uint32_t subject, bool notice) {
    mSuggestions.push_back(subject);
    EnsureCategorySlots(subject);
    if (notice) mSuggestionNotice = true;
    return notice;
}

void TResearchManager::RemoveSuggestion(uint32_t subject) {
    // Takes out one occurrence, so a subject that was added twice stays suggested. The subject's
    // category entry is left in place.
    auto at = std::find(mSuggestions.begin(), mSuggestions.end(), subject);
    if (at != mSuggestions.end()) mSuggestions.erase(at);
}

// Reading the notice clears it, so one notice is reported to a single caller.
bool TResearchManager::TakeSuggestionNotice() {
    bool notice = mSuggestionNotice;
    mSuggestionNotice = false;
    return notice;
}

// --- Cards ---

int32_t TResearchManager::AddResearchCard(TEntResearchCard* card) {
    mCards.push_back(card);
    // The list holds a counted reference, given back by RemoveResearchCard or by the destructor.
    // The count returned already includes it.
    card->AddRef();
    return card->GetRefCount();
}

void TResearchManager::RemoveResearchCard(TEntResearchCard* card) {
    auto at = std::find(mCards.begin(), mCards.end(), card);
    // An unlisted card must not be released, since the manager holds no reference to it.
    if (at == mCards.end()) return;
    mCards.erase(at);
    card->Release();
}

// Looks up the card's subject and furniture in the table and applies the outcome. The card itself
// stays in the card list; taking it out is left to RemoveResearchCard.
void TResearchManager::ResolveResearch(TEntResearchCard* card) {
    TResearchCombination key;
    key.mSubject = card->GetResearchSubject();
    for (int i = 0; i < card->GetFurnitureCount() && i < 3; ++i) key.mFurniture[i] = card->GetResearchFurniture(i);
    // The same descending order as in the table, so that the order in which the card lists its
    // furniture does not matter.
    std::sort(key.mFurniture, key.mFurniture + 3, [](uint32_t a, uint32_t b) { return a > b; });
    auto range = SubjectRange(key.mSubject);
    size_t found = range.second;
    for (size_t i = range.first; i < range.second && found == range.second; ++i)
        if (std::equal(key.mFurniture, key.mFurniture + 3, mCombinations[i].mFurniture)) found = i;
    // No row has exactly this furniture. The failure is announced and the subject becomes a
    // suggestion, without raising the suggestion notice.
    if (found == range.second) {
        PostGameEvent(TGameEvent(EVENT_RESEARCH_FAILED, card, nullptr));
        mSuggestions.push_back(key.mSubject);
        EnsureCategorySlots(key.mSubject);
        return;
    }
    // A copy is needed: the partition below moves rows while it compares their groups with this
    // one, and a reference into the table would change its value on the way.
    const TResearchCombination row = mCombinations[found];
    mConsiderations.erase(row.mSubject);
    if (row.mEvent.mID != 0) PostGameEvent(TGameEvent(row.mEvent, card, nullptr));
    TPlayer* local = LocalPlayer();
    // An entity that is already available is not unlocked again, so the success event, the alert
    // and the slot update are skipped, yet the row is still used up below.
    if (row.mUnlock != 0 && local && !local->IsEntityAvailable(row.mUnlock)) {
        local->SetEntityAvailable(row.mUnlock, true, true, false);
        mUnlocked.push_back(row.mUnlock);
        UnlockCategory(row.mSubject, row.mCategory, row.mUnlock);
        PostGameEvent(TGameEvent(EVENT_RESEARCH_SUCCEEDED, FindEntityDescription(row.mSubject),
                                 FindEntityDescription(row.mUnlock)));
        if (TAlertHistory* alerts = local->GetMessageLog()) alerts->AddNewAlert(0, row.mUnlock);
    }
    if (row.mGroup == -1) {
        mCombinations.erase(mCombinations.begin() + std::ptrdiff_t(found));
        return;
    }
    auto end = mCombinations.begin() + std::ptrdiff_t(range.second);
    // Success in a group removes all rows of this subject in that group. With groups 2, 2, 5 and a
    // match in group 2, only the row of group 5 remains, and the rows kept stay in table order.
    // Other subjects may use the same group number without being touched.
    auto kept = std::stable_partition(mCombinations.begin() + std::ptrdiff_t(range.first), end,
                                      [&](const TResearchCombination& r) { return r.mGroup != row.mGroup; });
    mCombinations.erase(kept, end);
}

// --- Facilities ---

void TResearchManager::AnnounceIfComplete(bool alert) {
    // Research becomes available once a machine, a data bank and at least one piece of furniture
    // are present together. Each update calls this, so the order in which they arrive does not
    // matter; only the furniture update asks for an alert.
    TPlayer* local = LocalPlayer();
    if (HasResearchFacilities() && local) local->SetEntityAvailable(kResearchAvailableDescription, true, true, alert);
}

// Another valid object with the capability that the owner of this manager
// has, or none: the player may own two machines or data banks.
TEntObject* TResearchManager::FindOtherFacility(TEntity* gone, uint32_t capability) const {
    if (!mOwner) return nullptr;
    return TEntObject::GetObjectTable().FindFirst([&](TEntObject* object) {
        const auto* description = dynamic_cast<const TEntObjectDescription*>(object->GetDescription());
        // The object being replaced is excluded explicitly because it may still be found in the
        // object table.
        return object != gone && object->GetPlayer() == mOwner && description &&
               (description->mCapabilities & capability) && IsValidObject(object) && !object->WasLoadedDestroyed();
    });
}

void TResearchManager::UpdateResearchMachine(TEntity* object) {
    auto* asObject = dynamic_cast<TEntObject*>(object);
    // The latest valid object becomes the current machine, even when another one was set. An
    // invalid object matters only if it is the current one; then a substitute is searched for, and
    // without one the pointer becomes null.
    if (asObject && IsValidObject(object) && !object->WasLoadedDestroyed())
        mResearchMachine = asObject;
    else if (object == mResearchMachine)
        mResearchMachine = FindOtherFacility(object, TEntObjectDescription::IsResearchMachine);
    AnnounceIfComplete(false);
}

void TResearchManager::UpdateDataBank(TEntity* object) {
    auto* asObject = dynamic_cast<TEntObject*>(object);
    // Follows the same rule as the machine: a valid object takes over, and losing the current one
    // starts a search for another.
    if (asObject && IsValidObject(object) && !object->WasLoadedDestroyed())
        mDataBank = asObject;
    else if (object == mDataBank)
        mDataBank = FindOtherFacility(object, TEntObjectDescription::IsResearchDataBank);
    AnnounceIfComplete(false);
}

void TResearchManager::UpdateResearchFurniture(TEntity* object) {
    auto* asObject = dynamic_cast<TEntObject*>(object);
    // Removing the object first keeps it in the list at most once, and also drops it when it is no
    // longer valid.
    mFurniture.remove(asObject);
    if (asObject && IsValidObject(object)) {
        // Pieces with status 0 go to the front and the others to the back, which lets
        // FindFurnitureForCard stop at the first piece with another status. This holds as long as
        // a change of status is followed by another call here.
        if (asObject->GetStatus() == 0)
            mFurniture.push_front(asObject);
        else
            mFurniture.push_back(asObject);
    }
    AnnounceIfComplete(true);
}

bool TResearchManager::HasResearchFacilities() const { return mResearchMachine && mDataBank && !mFurniture.empty(); }

TEntObject* TResearchManager::FindUsableResearchMachine(int32_t slotIndex, const TVector3* position,
                                                        int accessLevel) const {
    if (!mResearchMachine || !mResearchMachine->CanBeUsed()) return nullptr;
    TInteractionSlot* slot = mResearchMachine->GetInteractionSlot(slotIndex);
    // The slot's own state is tested before the reachability from the position, which needs two
    // tile lookups and a connection test.
    if (!slot || slot->IsInUse() || slot->mBlocked || slot->mExcluded || !slot->IsHotspotReachable()) return nullptr;
    return SlotReachableFrom(mResearchMachine, slot, position, accessLevel) ? mResearchMachine : nullptr;
}

TEntObject* TResearchManager::FindFurnitureForCard(const TEntResearchCard* card, const TVector3* position,
                                                   int accessLevel) const {
    constexpr int32_t kResearchingReason = 5;
    for (TEntObject* furniture : mFurniture) {
        // The list is walked only up to the first piece out of order.
        if (furniture->GetStatus() != 0) return nullptr;
        uint32_t id = furniture->GetDescription()->GetDescriptionID();
        // Progress above 0 means the card still needs time at this type; types the card has
        // finished with are passed over.
        if (card->GetFurnitureProgress(id) <= 0.0f || !furniture->CanBeUsed()) continue;
        for (int32_t i = 0; i < furniture->GetSlotCount(); ++i) {
            TInteractionSlot* slot = furniture->GetInteractionSlot(i);
            if (slot->GetReason() != kResearchingReason || slot->IsInUse() || slot->mBlocked || slot->mExcluded ||
                !slot->IsHotspotReachable())
                continue;
            if (SlotReachableFrom(furniture, slot, position, accessLevel)) return furniture;
        }
    }
    return nullptr;
}

TEntObject* TResearchManager::FindUsableDataBank(const TVector3* position, int accessLevel) const {
    if (!mDataBank || !mDataBank->CanBeUsed()) return nullptr;
    TInteractionSlot* slot = mDataBank->GetSlotCount() > 0 ? mDataBank->GetInteractionSlot(0) : nullptr;
    // Unlike the machine's slot, this one is not tested for being in use, blocked or excluded, so
    // an occupied data bank is still returned.
    if (!slot || !slot->IsHotspotReachable()) return nullptr;
    return SlotReachableFrom(mDataBank, slot, position, accessLevel) ? mDataBank : nullptr;
}

// --- Considerations ---

namespace {
// The points are the number of examinations a subject takes. A subject that is not a building
// block has 0 and so is not open for consideration.
int32_t ConsiderPointsOf(uint32_t subject) {
    auto* block = dynamic_cast<TEntBuildingBlockDescription*>(FindEntityDescription(subject));
    return block ? block->GetConsiderPoints() : 0;
}
} // namespace

bool TResearchManager::CanConsider(uint32_t subject) const {
    if (std::find(mSuggestions.begin(), mSuggestions.end(), subject) != mSuggestions.end()) return false;
    if (mBlacklist.count(subject)) return false;
    int32_t points = ConsiderPointsOf(subject);
    auto found = mConsiderations.find(subject);
    if (found == mConsiderations.end()) return points != 0;
    // Examinations in progress count as well, so that several at once do not exceed the points.
    // With 3 points, 1 completed and 1 in progress, 2 < 3 allows one more; after that one begins,
    // 3 < 3 refuses.
    return found->second.nCompleted + found->second.nInProgress < points;
}

void TResearchManager::BeginConsideration(uint32_t subject) { ++mConsiderations[subject].nInProgress; }

// To be asked before EndConsideration counts the current examination: with 3 points and 2
// completed it is true. The lookup creates a zero entry for an unknown subject, which is why the
// method is not const.
bool TResearchManager::IsLastConsideration(uint32_t subject) {
    return ConsiderPointsOf(subject) == mConsiderations[subject].nCompleted + 1;
}

void TResearchManager::EndConsideration(uint32_t subject, bool completed) {
    auto found = mConsiderations.find(subject);
    // The entry may be gone because Blacklist or a successful ResolveResearch erased it while an
    // examination was under way; ending it then has no effect.
    if (found == mConsiderations.end()) return;
    TConsiderationCount& count = found->second;
    if (completed) ++count.nCompleted;
    int32_t wasInProgress = count.nInProgress--;
    // When the last running examination ends and none was completed, the entry carries no
    // information and is erased. Once one is completed the entry stays, so progress is kept
    // between examinations.
    if (wasInProgress == 1 && count.nCompleted == 0) mConsiderations.erase(found);
}

void TResearchManager::Blacklist(uint32_t subject) {
    // Progress is dropped together with the ban, so after ClearBlacklist the subject starts again
    // from zero.
    mConsiderations.erase(subject);
    mBlacklist.insert(subject);
}

// --- Record ---

void TResearchManager::StreamCombination(TIOAdapter& adapter, TResearchCombination& row, int32_t version) {
    adapter.StreamUnsignedInt(row.mSubject, "SubjectID");
    // Records before version 2 have an integer at this place that is read and thrown away to keep
    // the following fields aligned. Category and group then keep the defaults of a new row, 0 and
    // -1.
    if (version < 2) {
        int32_t discarded = 0;
        adapter.StreamInt(discarded, "Group");
    }
    for (uint32_t& furniture : row.mFurniture) adapter.StreamUnsignedInt(furniture, "ObjectID");
    if (version >= 2) {
        adapter.StreamInt(row.mCategory, "Category");
        adapter.StreamInt(row.mGroup, "Group");
    }
    if (version >= 1)
        adapter.StreamUnsignedInt(row.mUnlock, "UnlockID");
    else
        row.mUnlock = 0;
    uint32_t eventID = row.mEvent.mID;
    adapter.StreamUnsignedInt(eventID, "EventID");
    // Only the ID is in the record, so a loaded event is rebuilt from it with the common research
    // event name.
    if (!adapter.GetWriting()) row.mEvent = TEventID(eventID, kResearchEventName);
}

namespace {
// A count read from a record that no research table can hold fails the
// load with the file and line named.
bool CountInRange(TIOAdapter& adapter, uint32_t count, const char* name) {
    // Counts are checked on loading before any container is sized by them, so a broken record
    // cannot cause a huge allocation.
    if (adapter.GetWriting() || count <= kMaxStreamedEntries) return true;
    char what[128];
    std::snprintf(what, sizeof(what), "%s count %u is out of range", name, unsigned(count));
    ReportFileError(adapter.GetFileName().GetData(), adapter.GetLineNumber(), what);
    adapter.SetBad();
    return false;
}
} // namespace

// One routine serves both directions, so the order of the calls is the record's layout. An early
// failure leaves the parts already read in place.
TError TResearchManager::Stream(TIOAdapter& adapter, int32_t version) {
    bool writing = adapter.GetWriting();
    uint32_t count = uint32_t(mCombinations.size());
    adapter.StreamUnsignedInt(count, "m_researchCombinations");
    if (adapter.IsBad() || !CountInRange(adapter, count, "m_researchCombinations")) return TError(kErrFail);
    // Sizes the table with default rows, which the loop below then fills. Rows are not sorted
    // after loading, so the record has to hold them in table order for SubjectRange to work.
    if (!writing) mCombinations.assign(count, TResearchCombination());
    for (TResearchCombination& row : mCombinations) StreamCombination(adapter, row, version);
    adapter.StreamLongVector(mSuggestions, "SuggestedDescIDs");
    // The set goes through a temporary vector, since its elements cannot be changed in place while
    // reading.
    TLibVector<uint32_t> blacklist(mBlacklist.begin(), mBlacklist.end());
    adapter.StreamLongVector(blacklist, "BlacklistedDescIDs");
    if (!writing) mBlacklist = TLibSet<uint32_t>(blacklist.begin(), blacklist.end());
    int32_t partial = int32_t(mConsiderations.size());
    adapter.StreamInt(partial, "PartialConsiderations");
    // The count is signed in the record, so a negative value is refused before the conversion to
    // unsigned.
    if (adapter.IsBad() || partial < 0 || !CountInRange(adapter, uint32_t(partial), "PartialConsiderations"))
        return TError(kErrFail);
    if (writing) {
        for (auto& entry : mConsiderations) {
            uint32_t key = entry.first;
            adapter.StreamUnsignedInt(key, "KeyName");
            adapter.StreamInt(entry.second.nCompleted, "nCompleted");
            adapter.StreamInt(entry.second.nInProgress, "nInProgress");
        }
    } else {
        mConsiderations.clear();
        // Stops at the first read error, so a short record does not go on adding entries.
        for (int32_t i = 0; i < partial && !adapter.IsBad(); ++i) {
            uint32_t key = 0;
            adapter.StreamUnsignedInt(key, "KeyName");
            TConsiderationCount& entry = mConsiderations[key];
            adapter.StreamInt(entry.nCompleted, "nCompleted");
            adapter.StreamInt(entry.nInProgress, "nInProgress");
        }
    }
    if (version >= 3) {
        uint32_t categories = uint32_t(mCategories.size());
        adapter.StreamUnsignedInt(categories, "m_categories");
        if (adapter.IsBad() || !CountInRange(adapter, categories, "m_categories")) return TError(kErrFail);
        if (!writing) mCategories.assign(categories, TResearchCategoryEntry());
        for (TResearchCategoryEntry& entry : mCategories) {
            adapter.StreamUnsignedInt(entry.mSubject, "first");
            for (TResearchCategorySlot& slot : entry.mSlots) {
                adapter.StreamInt(slot.mCategory, "m_unlockedCategory[i].first");
                adapter.StreamUnsignedInt(slot.mUnlocked, "m_unlockedCategory[i].second");
            }
        }
        adapter.StreamLongVector(mUnlocked, "m_unlockedDescIDs");
    } else if (!writing) {
        // Records before version 3 have no category entries, so they are built anew from the
        // loaded rows and suggestions, with no slot marked as unlocked.
        mCategories.clear();
        for (uint32_t subject : mSuggestions) EnsureCategorySlots(subject);
    }
    return adapter.IsBad() ? TError(kErrFail) : TError(kErrOk);
}

// --- Console ---

TString TResearchManager::ToggleSuggested(const char* argument) {
    while (argument && (*argument == ' ' || *argument == '\t')) ++argument;
    // The rest after the digits is ignored, so "12 abc" is taken as 12.
    if (!argument || !std::isdigit(static_cast<unsigned char>(*argument))) return "Doesn't look like a number to me.";
    uint32_t id = uint32_t(std::strtoul(argument, nullptr, 10));
    if (!FindEntityDescription(id)) return "Not a description ID.";
    TString name;
    ShortName(id, name);
    char line[256];
    if (std::find(mSuggestions.begin(), mSuggestions.end(), id) != mSuggestions.end()) {
        RemoveSuggestion(id);
        std::snprintf(line, sizeof(line), "Removed %s from suggestion list.", name.GetData() ? name.GetData() : "");
        return line;
    }
    int first = FirstAvailable(id);
    // A subject is suggested only when an available row with at least one piece of furniture
    // exists; otherwise the list stays unchanged and the message says so.
    if (first >= 0 && mCombinations[size_t(first)].FurnitureCount() > 0) {
        mSuggestions.push_back(id);
        EnsureCategorySlots(id);
        mSuggestionNotice = true;
        std::snprintf(line, sizeof(line), "Suggested %s.", name.GetData() ? name.GetData() : "");
    } else {
        std::snprintf(line, sizeof(line), "%s doesn't need suggesting.", name.GetData() ? name.GetData() : "");
    }
    return line;
}

namespace {

TResearchManager* LocalResearch() {
    TPlayer* local = LocalPlayer();
    return local ? local->GetResearch() : nullptr;
}

class TResearchCommand : public TCCmd {
public:
    // A plain function pointer: a lambda passed as the action must not capture anything.
    typedef void (*TAction)(TResearchManager& research, const TText& arguments);
    TResearchCommand(const char* name, const char* help, TAction action) : TCCmd(name, help), mAction(action) {}
    void Execute(const TText& arguments) override {
        // The manager is looked up at each execution, because the command objects are globals that
        // exist before a session does. Without a local player or a manager the command does
        // nothing.
        if (TResearchManager* research = LocalResearch()) mAction(*research, arguments);
    }

private:
    TAction mAction;
};

void DumpCombinations(TResearchManager& research, const TCCmd::TText&) {
    for (const TResearchCombination& row : research.GetCombinations()) {
        // One buffer for each name in the line, since the pointers from ShortName must all stay
        // good until the line is formatted.
        TString names[5];
        char group[32];
        if (row.mGroup == -1)
            std::snprintf(group, sizeof(group), " (no group)");
        else
            std::snprintf(group, sizeof(group), " (Group %d)", int(row.mGroup));
        const TString& event = LookupString(GetStringTable(), row.mEvent.mID);
        char line[512];
        std::snprintf(line, sizeof(line), "  %s * (%s, %s, %s)%s -> %s, %s\n", ShortName(row.mSubject, names[0]),
                      ShortName(row.mFurniture[0], names[1]), ShortName(row.mFurniture[1], names[2]),
                      ShortName(row.mFurniture[2], names[3]), group, ShortName(row.mUnlock, names[4]),
                      event.GetData() ? event.GetData() : "");
        ConsoleMsg(line);
    }
}

TResearchCommand g_dumpCombinations("Research_DumpCombinations", "Prints known research combinations.",
                                    DumpCombinations);
TResearchCommand g_resetCombinations("Research_ResetCombinations",
                                     "Resets available research combinations to match research.csv.",
                                     [](TResearchManager& research, const TCCmd::TText&) {
                                         research.LoadCombinations();
                                         TCCmd::Output("Done.");
                                     });
TResearchCommand g_resetBlacklist("Research_ResetBlacklist",
                                  "Empties the set of entity types that were unsuccessfully considered.",
                                  [](TResearchManager& research, const TCCmd::TText&) {
                                      research.ClearBlacklist();
                                      TCCmd::Output("Done.");
                                  });
TResearchCommand g_toggleSuggested("Research_ToggleSuggested",
                                   "Adds an item to the list of suggested research subjects.",
                                   [](TResearchManager& research, const TCCmd::TText& arguments) {
                                       TCCmd::Output(research.ToggleSuggested(arguments.GetData()));
                                   });

} // namespace
