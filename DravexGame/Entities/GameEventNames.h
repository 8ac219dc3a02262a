/*
 * Keeps the names of the events in two macro lists from which the declarations, the definitions
 * and the lookup table are all generated, so a name is typed once. Each list takes another macro
 * as its argument and applies it to its entries in order. The first list yields one constant per
 * entry, while the ability words yield two arrays that share an index. List order also fixes the
 * index of an event in GetNamedGameEvent, and the spelling fixes its ID, which is the hash of the
 * full name. The counts further down are written by hand and have to follow the lists.
 */
#pragma once
// The named game events. Each is a static TEventID built during static
// initialisation from its name, before any code can post it. The henchman
// ability events come in pairs per ability: "EVENT_HENCHMANABILITY_<word>"
// announces it, "EVENT_HENCHMAN_USED_<word>" reports its use.
#include "DravexGame/Entities/GameEvent.h"

// X is the macro to apply, so an entry means whatever the caller passes: X(ATTACK) becomes a
// declaration, a definition or a table element. An entry is written without its "EVENT_" prefix,
// which the applied macros add, and must be usable as part of an identifier. All lines but the
// last end in a backslash, so a new last entry needs one added to the line before it. A // comment
// inside the list would swallow the entries after it, because lines are joined before comments are
// removed. Entries carry no separators; the applied macro supplies the semicolon or comma.
#define DRAVEX_GAME_EVENTS(X)                                                                                          \
    X(AGENTGROUP_ANGRY)                                                                                                \
    X(AGENTGROUP_BECOMING_INVALID)                                                                                     \
    X(AGENTGROUP_BECOMING_VALID)                                                                                       \
    X(AGENT_DAMAGED_ATTENTION)                                                                                         \
    X(AGENT_DAMAGED_ENDURANCE)                                                                                         \
    X(AGENT_DAMAGED_HEALTH)                                                                                            \
    X(AGENT_DAMAGED_LOYALTY)                                                                                           \
    X(AGENT_DAMAGED_SMARTS)                                                                                            \
    X(ALERT_AMBER)                                                                                                     \
    X(ALERT_GREEN)                                                                                                     \
    X(ALERT_RED)                                                                                                       \
    X(ALL_ENTITIES_DESELECTED)                                                                                         \
    X(ASSIGNCREW)                                                                                                      \
    X(ATTACK)                                                                                                          \
    X(ATTACKDRAVEX)                                                                                                    \
    X(BEGINGAME)                                                                                                       \
    X(BUILDROOM_DIALOG)                                                                                                \
    X(BUILD_AREA_BLOCKED)                                                                                              \
    X(CAMERA_MOVED)                                                                                                    \
    X(CAMERA_ROTATED)                                                                                                  \
    X(CAMERA_ZOOMED)                                                                                                   \
    X(CHARACTER_ABOUT_TO_LEAVE_ISLAND)                                                                                 \
    X(CHARACTER_BECOMING_INVALID)                                                                                      \
    X(CHARACTER_BECOMING_VALID)                                                                                        \
    X(CHARACTER_DIED_IN_PRISON)                                                                                        \
    X(CHARACTER_IMPRISONED)                                                                                            \
    X(CHARACTER_INGAME)                                                                                                \
    X(CHARACTER_KILLED)                                                                                                \
    X(CHARACTER_LEAVING_COMBAT)                                                                                        \
    X(CHARACTER_LEAVING_ISLAND)                                                                                        \
    X(CHARACTER_OUTOFGAME)                                                                                             \
    X(CLICKED_ON_MINIMAP)                                                                                              \
    X(COMPLETED_SECURITY_NETWORK)                                                                                      \
    X(COMPLETED_TRAP_NETWORK)                                                                                          \
    X(COMPONENTS_LINKED)                                                                                               \
    X(DESERTION)                                                                                                       \
    X(DRAVEX_DEAD)                                                                                                     \
    X(DRAVEX_GLOATING)                                                                                                 \
    X(DRAVEX_TARGETTED)                                                                                                \
    X(ENTITY_ADDED_TO_GAME)                                                                                            \
    X(ENTITY_REMOVED_FROM_GAME)                                                                                        \
    X(ENTITY_SELECTED)                                                                                                 \
    X(HEAT_CHANGE)                                                                                                     \
    X(HENCHMAN_ATTACK_ORDERED)                                                                                         \
    X(HENCHMAN_DIED)                                                                                                   \
    X(HENCHMAN_RETURNED)                                                                                               \
    X(HENCHMAN_SPECIALABILITYAVAILABLE)                                                                                \
    X(INCAPACITATED_ATTENTION)                                                                                         \
    X(INCAPACITATED_ENDURANCE)                                                                                         \
    X(INCAPACITATED_HEALTH)                                                                                            \
    X(INCAPACITATED_LOYALTY)                                                                                           \
    X(INCAPACITATED_SMARTS)                                                                                            \
    X(INDOOR_STRONGROOM_BUILT)                                                                                         \
    X(INTERACTION_BEGINS)                                                                                              \
    X(INTERACTION_ENDS)                                                                                                \
    X(INTERROGATION_OBJECT_BECOMING_VALID)                                                                             \
    X(LINKMODE)                                                                                                        \
    X(MB_CANCEL)                                                                                                       \
    X(MB_NO)                                                                                                           \
    X(MB_YES)                                                                                                          \
    X(MINIONMANAGEMENT)                                                                                                \
    X(MINIONS_OVER_ORDERED)                                                                                            \
    X(MINION_ASSIGNED_ROOMBUILD)                                                                                       \
    X(MINION_UNASSIGNED_ROOMBUILD)                                                                                     \
    X(MISSION_ABORTED)                                                                                                 \
    X(MISSION_BEGUN)                                                                                                   \
    X(MISSION_ENDED)                                                                                                   \
    X(MISSION_FAILED)                                                                                                  \
    X(MISSION_SUCCEEDED)                                                                                               \
    X(MONEY_UNDELIVERABLE)                                                                                             \
    X(MOVE_COMMAND_ISSUED)                                                                                             \
    X(MOVE_OBJECT_COMPLETED)                                                                                           \
    X(NEW_OBJECTS)                                                                                                     \
    X(NEW_ROOMS)                                                                                                       \
    X(NOTORIETY_CHANGE)                                                                                                \
    X(NO_PLACE_FOR_OBJECT)                                                                                             \
    X(OBJECTIVE_AVAILABLE)                                                                                             \
    X(OBJECTIVE_COMPLETED)                                                                                             \
    X(OBJECT_BECOMING_INVALID)                                                                                         \
    X(OBJECT_BECOMING_VALID)                                                                                           \
    X(OBJECT_BEING_INVESTIGATED)                                                                                       \
    X(OBJECT_BEING_STOLEN)                                                                                             \
    X(OBJECT_DESTROYED)                                                                                                \
    X(OBJECT_MOVED)                                                                                                    \
    X(OBJECT_MOVED_SUCCESS)                                                                                            \
    X(OBJECT_PLACED)                                                                                                   \
    X(OBJECT_STOLEN)                                                                                                   \
    X(OP_ALL_CRITICAL_HOTSPOTS_BLOCKED)                                                                                \
    X(OP_EXISTING_OBJECT_BLOCKED)                                                                                      \
    X(OP_NO_WORKERS)                                                                                                   \
    X(OP_SOME_HOTSPOTS_BLOCKED)                                                                                        \
    X(OP_SUCCESS)                                                                                                      \
    X(OUT_OF_MONEY)                                                                                                    \
    X(OUT_OF_MONEY_RECRUITMENT)                                                                                        \
    X(POWER_EMERGENCY)                                                                                                 \
    X(POWER_LOW_POWER)                                                                                                 \
    X(POWER_NOPOWER)                                                                                                   \
    X(POWER_RESTORED)                                                                                                  \
    X(PREVIEW_OBJECT_ROTATED)                                                                                          \
    X(PRIMARY_OBJECTIVE_COMPLETED)                                                                                     \
    X(PRISONER_INTERROGATE_ORDERED)                                                                                    \
    X(PRISONER_KILL_ORDERED)                                                                                           \
    X(PRISONER_RELEASE_ORDERED)                                                                                        \
    X(RECRUITMENT_RATE_CHANGED)                                                                                        \
    X(RESEARCH_CRITICALFAILURE_CANCELLED)                                                                              \
    X(RESEARCH_CRITICALFAILURE_OCCURRED)                                                                               \
    X(RESEARCH_DIALOG)                                                                                                 \
    X(RESEARCH_FAILED)                                                                                                 \
    X(RESEARCH_LOSECASHINCENTIVES)                                                                                     \
    X(RESEARCH_STARTED)                                                                                                \
    X(RESEARCH_SUCCEEDED)                                                                                              \
    X(ROOM_BUILDING_CANCELLED)                                                                                         \
    X(ROOM_BUILDING_DELAYED_BY_OBJECT)                                                                                 \
    X(ROOM_BUILDING_ORDERED)                                                                                           \
    X(ROOM_BUILDING_PAUSED)                                                                                            \
    X(ROOM_BUILDING_QUEUED)                                                                                            \
    X(ROOM_BUILDING_START_DELAYED_BY_OBJECT)                                                                           \
    X(ROOM_BUILDING_UNPAUSED)                                                                                          \
    X(ROOM_BUILDING_VALID_NOW)                                                                                         \
    X(ROOM_BUILD_NO_ENTRANCE)                                                                                          \
    X(ROOM_BUILD_SPLIT)                                                                                                \
    X(ROOM_BUILD_TOO_NARROW)                                                                                           \
    X(ROOM_DEMOLITION_ORDERED)                                                                                         \
    X(ROOM_NOT_SAFE_TO_DELETE)                                                                                         \
    X(SCENERY_BECOMING_INVALID)                                                                                        \
    X(SCENERY_BECOMING_VALID)                                                                                          \
    X(SECONDARY_OBJECTIVE_COMPLETED)                                                                                   \
    X(SECURITYCAMERATRIGGERED)                                                                                         \
    X(SECURITY_BREACH)                                                                                                 \
    X(SETONFIRE)                                                                                                       \
    X(STATSAGENT)                                                                                                      \
    X(STATSHENCHMAN)                                                                                                   \
    X(STATSITEM)                                                                                                       \
    X(STATSMINION)                                                                                                     \
    X(STATSOBJECT)                                                                                                     \
    X(STATSTOURIST)                                                                                                    \
    X(TAG_CAPTURE)                                                                                                     \
    X(TAG_IGNORE)                                                                                                      \
    X(TAG_KILL)                                                                                                        \
    X(TAG_WEAKEN)                                                                                                      \
    X(TORTURER_BEGIN)                                                                                                  \
    X(TORTURE_BEGIN)                                                                                                   \
    X(TORTURE_BEGINS)                                                                                                  \
    X(TORTURE_CANCELLED)                                                                                               \
    X(TORTURE_ENDS)                                                                                                    \
    X(TORTURE_FAILED)                                                                                                  \
    X(TORTURE_ORDERED)                                                                                                 \
    X(TORTURE_SUCCEEDED)                                                                                               \
    X(TRAINING_BEGINS)                                                                                                 \
    X(TRAINING_ENDS)                                                                                                   \
    X(UI_EXPANDED_OBJECTIVE)                                                                                           \
    X(UI_ORDER_BUILDROOM)                                                                                              \
    X(UI_ORDER_OBJECTDELETE)                                                                                           \
    X(UI_ORDER_OBJECTMOVE)                                                                                             \
    X(UI_ORDER_RESEARCH)                                                                                               \
    X(WORLDMAP)

// A word here produces two events, so adding one raises kHenchmanAbilityCount by 1 and
// kNamedGameEventCount by 2. An extra word without the new count fails to compile as too many
// initialisers. One word too few still compiles and leaves the last element of both arrays as a
// default event with ID 0 and a null name, so lower the counts together with the list. The
// position of a word is its index in both arrays: DEDUCTION is 0, MINEFIELD is 10 and WORKETHIC is
// 25. Moving a word therefore changes what a stored index refers to, though not the event's ID.
#define DRAVEX_HENCHMAN_ABILITY_WORDS(X)                                                                               \
    X(DEDUCTION)                                                                                                       \
    X(ELECTROSHOCK)                                                                                                    \
    X(EVISCERATE)                                                                                                      \
    X(FACADEOFNORMALITY)                                                                                               \
    X(GATHERRETINUE)                                                                                                   \
    X(GHETTOPOSSE)                                                                                                     \
    X(GRENADEJIG)                                                                                                      \
    X(HALLUCINOGENICPOWDER)                                                                                            \
    X(MANTRAPS)                                                                                                        \
    X(MEDITATE)                                                                                                        \
    X(MINEFIELD)                                                                                                       \
    X(MONKEYPOUND)                                                                                                     \
    X(MOTHERLYLOVE)                                                                                                    \
    X(PENDRAGON)                                                                                                       \
    X(POISONPOURHOMME)                                                                                                 \
    X(PSYCHICTERROR)                                                                                                   \
    X(ROAR)                                                                                                            \
    X(SMOOTHOPERATOR)                                                                                                  \
    X(SUPERHEADSHOT)                                                                                                   \
    X(TELEPATHICMINDCONTROL)                                                                                           \
    X(TERRORTACTICS)                                                                                                   \
    X(VOODOOMINDFOG)                                                                                                   \
    X(VOODOOPUPPETRY)                                                                                                  \
    X(WILLPOWERDRAIN)                                                                                                  \
    X(WINDWALK)                                                                                                        \
    X(WORKETHIC)

// The extern matters twice. It makes this a declaration, so that many sources can include the
// header while the object is defined once, and it gives the constant external linkage, which a
// const at namespace scope would otherwise lack. The source that defines the events must therefore
// include this header first. The ## operator joins the prefix to the entry, so WORLDMAP declares
// EVENT_WORLDMAP.
#define DRAVEX_DECLARE_GAME_EVENT(name) extern const TEventID EVENT_##name;
// Expands to 156 declarations, one per entry, so code can write EVENT_ALERT_RED and have a
// misspelling caught by the compiler instead of by a failed text lookup. Close spellings are still
// separate events: EVENT_TORTURE_BEGIN and EVENT_TORTURE_BEGINS are different constants hashed
// from different texts, as are EVENT_OBJECT_MOVED and EVENT_OBJECT_MOVED_SUCCESS. Check which one
// a listener compares with before posting. Renaming an entry changes its constant, its text and
// the input of its hash together, while reordering entries changes only their index.
DRAVEX_GAME_EVENTS(DRAVEX_DECLARE_GAME_EVENT)
#undef DRAVEX_DECLARE_GAME_EVENT

constexpr int kHenchmanAbilityCount = 26;
// The announcing and the use event of each ability, in the order of the words.
extern const TEventID HenchmanAbilityEvents[kHenchmanAbilityCount];
// Use the same index here as in HenchmanAbilityEvents to get the other half of a pair: element 16
// of both belongs to ROAR. Neither array has a range check of its own, so an index must lie from 0
// to 25. In the combined numbering the two halves of a pair are 26 apart, so ROAR is announced by
// event 172 and its use reported by event 198.
extern const TEventID HenchmanUsedEvents[kHenchmanAbilityCount];

// Every named event: 156 of their own and the 52 ability events.
constexpr int kNamedGameEventCount = 208;
// Valid indices run from 0 to kNamedGameEventCount - 1: 0 to 155 are the separate constants in
// list order, 156 to 181 the announcing ability events and 182 to 207 the use events. Any other
// index gives an event with ID 0 and a null name, so test mName before printing it. The reference
// is to a static object, so it can be kept and must not be freed. An index is a position in the
// present lists and shifts when an entry is inserted before it; for a lasting key use the name or
// the ID.
const TEventID& GetNamedGameEvent(int index);
// The named event of that name (exact), or null.
const TEventID* FindNamedGameEvent(const char* name);
