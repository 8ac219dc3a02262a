/*
 * Builds the named events by expanding the header's two name lists, then makes them reachable by
 * index and by text. One list becomes separate constants, the other two parallel arrays, and a
 * table of addresses lets the separate constants be walked like an array. GetNamedGameEvent lays
 * these three groups end to end as one index range, and FindNamedGameEvent scans that range
 * comparing names.
 */
#include "DravexGame/Entities/GameEventNames.h"

#include <cstring>

// The # operator turns the entry into text that joins the prefix, so ATTACK gives const TEventID
// EVENT_ATTACK("EVENT_ATTACK"). The name is a string literal, so the unowned mName pointer stays
// valid for the whole run. A name listed twice fails here as a redefinition.
#define DRAVEX_DEFINE_GAME_EVENT(name) const TEventID EVENT_##name("EVENT_" #name);
DRAVEX_GAME_EVENTS(DRAVEX_DEFINE_GAME_EVENT)
#undef DRAVEX_DEFINE_GAME_EVENT

#define DRAVEX_ABILITY_EVENT(word) TEventID("EVENT_HENCHMANABILITY_" #word),
const TEventID HenchmanAbilityEvents[kHenchmanAbilityCount] = {DRAVEX_HENCHMAN_ABILITY_WORDS(DRAVEX_ABILITY_EVENT)};
#undef DRAVEX_ABILITY_EVENT

// Differs from the announcing events in the prefix alone: MINEFIELD gives
// "EVENT_HENCHMAN_USED_MINEFIELD". Both arrays expand the same word list, so one position means
// the same ability in each.
#define DRAVEX_USED_EVENT(word) TEventID("EVENT_HENCHMAN_USED_" #word),
const TEventID HenchmanUsedEvents[kHenchmanAbilityCount] = {DRAVEX_HENCHMAN_ABILITY_WORDS(DRAVEX_USED_EVENT)};
#undef DRAVEX_USED_EVENT

namespace {

#define DRAVEX_LIST_GAME_EVENT(name) &EVENT_##name,
// Holds addresses rather than copies, so a lookup returns the very constant that other code names.
// Entry 0 is EVENT_AGENTGROUP_ANGRY and entry 155 is EVENT_WORLDMAP.
const TEventID* const kOwnEvents[] = {DRAVEX_GAME_EVENTS(DRAVEX_LIST_GAME_EVENT)};
#undef DRAVEX_LIST_GAME_EVENT

constexpr int kOwnCount = int(sizeof kOwnEvents / sizeof kOwnEvents[0]);
// Ties the hand-written total to the list: 156 + 2 * 26 = 208. Adding or removing an event without
// changing kNamedGameEventCount stops the build here, before the index range and the groups can
// disagree.
static_assert(kOwnCount + 2 * kHenchmanAbilityCount == kNamedGameEventCount);

} // namespace

const TEventID& GetNamedGameEvent(int index) {
    static const TEventID none;
    // A negative or too large index yields the shared empty event (ID 0, null name), so the
    // returned reference is valid for any argument.
    if (index < 0 || index >= kNamedGameEventCount) return none;
    if (index < kOwnCount) return *kOwnEvents[index];
    index -= kOwnCount;
    // The index now runs from 0 to 51: the first 26 announce, the rest report use. For example 200
    // becomes 44 after the subtraction, then 18 in the second array, the use of SUPERHEADSHOT.
    return index < kHenchmanAbilityCount ? HenchmanAbilityEvents[index]
                                         : HenchmanUsedEvents[index - kHenchmanAbilityCount];
}

const TEventID* FindNamedGameEvent(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < kNamedGameEventCount; ++i) {
        const TEventID& event = GetNamedGameEvent(i);
        // Compares the text and not the ID, so two names with equal hashes would still be told
        // apart. The null test matters because strcmp needs two real strings.
        if (event.mName && std::strcmp(event.mName, name) == 0) return &event;
    }
    return nullptr;
}
