// The law agencies' console commands, the debug settings they choose (the
// current agency, spawn type and specific spawn point) and the cheat
// shortcuts that act on the current agency.
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "TarnBase/General/Console.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Command objects parse their argument text with strtol, and those that choose a setting check it
// before writing through one of three function-local statics, which the accessors hand out by
// reference. The super-agent commands and the shortcuts store no agency pointer: they look the
// agency up from the current region on each run and must cope with finding none. The spawn type
// and spawn point are only kept here; SendDebugGroup and DispatchGroup read them when a group is
// sent. The command objects are built during static initialization, so they can't count on globals
// of other files being ready.
constexpr int32_t kFirstCurrentAgency = 1;

const char* SpawnTypeName(int32_t type) {
    static const char* const names[] = {"Helipad", "Beach", "ParachuteDrop", "HelipadCombo", "Port",
                                        "Jetpack", "Kite",  "HangGlider",    "Chariot"};
    // The range check keeps -1, which SetSpawn accepts, from indexing the table. The fallback is
    // worded to fit SetSpawn's message: -1 prints "Invalid - All the Spawn now active".
    return type >= 0 && type < 9 ? names[type] : "Invalid - All the";
}

// A null entity or a null text becomes an empty string, because a null pointer for %s is undefined
// behaviour.
const char* TextOf(const TEntity* entity) {
    const char* text = entity ? entity->GetTextDescription().GetData() : nullptr;
    return text ? text : "";
}

// The first whole number of the arguments; false when there is none.
bool ReadNumber(const TCCmd::TText& arguments, long& value) {
    const char* text = arguments.GetData() ? arguments.GetData() : "";
    char* end = nullptr;
    // strtol skips leading blanks and stops at the first character that is no digit, so "12abc"
    // gives 12. Without a number it stores 0 in value, and callers that ignore the result work
    // with that 0, not with what they had set before.
    value = std::strtol(text, &end, 10);
    return end != text;
}

// The format may hold at most two %s. With only one, the spare argument is ignored. Lines longer
// than 255 characters are cut off.
void Printf(const char* format, const char* a, const char* b = "") {
    char line[256];
    std::snprintf(line, sizeof(line), format, a, b);
    ConsolePrint(line);
}

// Null when no agency is found for the stored region, so callers test the result before use.
TEntLawAgency* CurrentAgency() { return FindLawAgency(CurrentLawAgencyRegion()); }

class TShowAgencies : public TCCmd {
public:
    TShowAgencies() : TCCmd("ShowAgencies", "Lists law agencies active in the game. Syntax: ShowAgencies") {}
    void Execute(const TText&) override {
        ConsolePrint("--------------Agencies Active--------------");
        TEntLawAgency::GetInstances().ForEach([](TEntLawAgency* agency) {
            char line[256];
            std::snprintf(line, sizeof(line), "ID %u = %s (%s)", agency->GetEntityID(), TextOf(agency),
                          agency->IsEnabled() ? "Enabled" : "Disabled");
            ConsolePrint(line);
        });
        ConsolePrint("-------------------------------------------");
    }
};

// The argument is looked up as a region through FindLawAgency. The setting changes only after an
// agency was found, so a bad argument leaves the former choice in force.
class TSetAgency : public TCCmd {
public:
    TSetAgency() : TCCmd("SetAgency", "Sets the active agency for debugging. Syntax: SetAgency <AgencyID>") {}
    void Execute(const TText& arguments) override {
        long region = 0;
        TEntLawAgency* agency = ReadNumber(arguments, region) ? FindLawAgency(int32_t(region)) : nullptr;
        if (!agency) {
            ConsolePrint("Invalid Agency ID");
            return;
        }
        CurrentLawAgencyRegion() = int32_t(region);
        Printf("Agency: %s now active", TextOf(agency));
    }
};

class TSetSpawn : public TCCmd {
public:
    TSetSpawn() : TCCmd("SetSpawn", "Sets active spawn type for debug purposes. Syntax: SetSpawn <SpawnTypeID>") {}
    void Execute(const TText& arguments) override {
        long type = 0;
        // The valid types are -1 to 8: the nine named ones and -1, which is also the value after a
        // reset.
        if (!ReadNumber(arguments, type) || type < -1 || type > 8) {
            ConsolePrint("Invalid Spawn ID");
            return;
        }
        DebugSpawnType() = int32_t(type);
        Printf("%s Spawn now active", SpawnTypeName(int32_t(type)));
    }
};

class TSetSpecificSpawn : public TCCmd {
public:
    TSetSpecificSpawn()
        : TCCmd("SetSpecificSpawn", "Sets active spawn type for debug purposes. Syntax: SetSpecificSpawn <SpawnID>") {}
    void Execute(const TText& arguments) override {
        long id = -1;
        // With no number in the arguments this sets id to 0, so the bare command switches the
        // feature off just as "0" does.
        ReadNumber(arguments, id);
        if (id == 0) {
            DebugSpecificSpawnID() = 0;
            ConsolePrint("Specific Spawn point functionality switched off");
            return;
        }
        TEntSpawn* spawn = nullptr;
        TEntSpawn::GetInstances().ForEach([&](TEntSpawn* s) {
            // The test for id > 0 comes before the cast: -1 would otherwise turn into 4294967295
            // and be compared as a real entity ID. Negative input thus matches nothing and is
            // reported as invalid.
            if (id > 0 && s->GetEntityID() == uint32_t(id)) spawn = s;
        });
        if (!spawn) {
            ConsolePrint("Invalid Spawn ID");
        } else if (GetEntityPool().Contains(spawn)) {
            ConsolePrint("This spawn is dynamic, it may move around at will so it's a bad idea to set this.");
            ConsolePrint("Use ShowSpawns to get a list and see which are not dynamic");
        } else {
            // Reached only for a spawn point outside the entity pool. After either refusal above,
            // the earlier setting stays as it was.
            DebugSpecificSpawnID() = spawn->GetEntityID();
            Printf("%s Spawn now active", TextOf(spawn));
        }
    }
};

// The three super-agent switches share their shape: a value > 0 sets.
class TSuperAgentSwitch : public TCCmd {
public:
    using TSetter = void (TEntLawAgency::*)(bool);
    // The setter is a member function pointer, so one class serves three flags. The texts are kept
    // as bare pointers and must outlive the command; the objects below pass string literals.
    TSuperAgentSwitch(const char* name, const char* help, TSetter setter, const char* on, const char* off)
        : TCCmd(name, help), mSetter(setter), mOn(on), mOff(off) {}
    void Execute(const TText& arguments) override {
        TEntLawAgency* agency = CurrentAgency();
        if (!agency) {
            ConsolePrint("Error with agency");
            return;
        }
        long value = 0;
        // The result is ignored on purpose of the shape: a missing argument leaves 0 and so clears
        // the flag.
        ReadNumber(arguments, value);
        (agency->*mSetter)(value > 0);
        Printf("%s the Super Agent from %s", value > 0 ? mOn : mOff, TextOf(agency));
    }

private:
    TSetter mSetter;
    const char* mOn;
    const char* mOff;
};

// The arguments are ignored. Availability is asked first, so CallSuperAgent runs only when the
// agency says it can send one.
class TSuperAgentCall : public TCCmd {
public:
    TSuperAgentCall()
        : TCCmd("SuperAgentCall", "Calls the super agent from the current agency. Syntax: SuperAgentCall <on/off>") {}
    void Execute(const TText&) override {
        TEntLawAgency* agency = CurrentAgency();
        if (!agency) {
            ConsolePrint("Error with agency");
        } else if (!agency->CanSendSuperAgent()) {
            ConsolePrint("Super Agent not available!");
        } else {
            agency->CallSuperAgent();
            Printf("Calling the Super Agent from %s", TextOf(agency));
        }
    }
};

class TSuperAgentInfo : public TCCmd {
public:
    TSuperAgentInfo() : TCCmd("SuperAgentInfo", "Info about super agents. Syntax: SuperAgentInfo") {}
    void Execute(const TText&) override {
        // Goes by region number, not through the instance list, so the lines come out in region
        // order. Regions without an agency are skipped.
        for (int32_t region = 0; region < TEntLawAgency::kAgencyCount; ++region) {
            TEntLawAgency* agency = FindLawAgency(region);
            if (!agency) continue;
            auto flag = [](bool value) { return value ? "true" : "false"; };
            char line[256];
            std::snprintf(line, sizeof(line), "%s- Defeated: %s Locked: %s Defeatable: %s", TextOf(agency),
                          flag(agency->IsSuperAgentDefeated()), flag(agency->IsSuperAgentLocked()),
                          flag(agency->IsSuperAgentDefeatable()));
            ConsolePrint(line);
        }
    }
};

class TSetGlobalMadness : public TCCmd {
public:
    TSetGlobalMadness() : TCCmd("SetGlobalMadness", "Set Global Madness state. Syntax: SetGlobalMadness <0:1>") {}
    void Execute(const TText& arguments) override {
        long value = 0;
        // A missing argument reads as 0 and therefore stops the madness.
        ReadNumber(arguments, value);
        if (value > 0)
            StartGlobalMadness();
        else
            StopGlobalMadness();
    }
};

TShowAgencies gShowAgencies;
TSetAgency gSetAgency;
TSetSpawn gSetSpawn;
TSetSpecificSpawn gSetSpecificSpawn;
TSuperAgentSwitch gSuperAgentSetLock("SuperAgentSetLock",
                                     "Sets the locked status of the current agencies super agent. Syntax: "
                                     "SuperAgentSetLock <on/off>",
                                     &TEntLawAgency::SetSuperAgentLocked, "Locking", "Unlocking");
TSuperAgentSwitch gSuperAgentSetDefeat("SuperAgentSetDefeat",
                                       "Sets the defeated status of the current agencies super agent. Syntax: "
                                       "SuperAgentSetDefeat <on/off>",
                                       &TEntLawAgency::SetSuperAgentDefeated, "Defeated", "Undefeated");
TSuperAgentSwitch gSuperAgentSetDefeatable("SuperAgentSetDefeatable",
                                           "Sets the Defeatable status of the current agencies super agent. "
                                           "Syntax: SuperAgentSetDefeatable <on/off>",
                                           &TEntLawAgency::SetSuperAgentDefeatable, "Defeatable", "UnDefeatable");
TSuperAgentCall gSuperAgentCall;
TSuperAgentInfo gSuperAgentInfo;
TSetGlobalMadness gSetGlobalMadness;

} // namespace

// The empty body is enough: a call to it gives the linker a reason to take this object file from a
// static library, and the command objects above come with it.
void UseLawAgencyCommands() {}

// The static is initialized on the first call, so the reference can be used even while other
// globals are still being built.
int32_t& CurrentLawAgencyRegion() {
    static int32_t region = kFirstCurrentAgency;
    return region;
}

int32_t& DebugSpawnType() {
    static int32_t type = -1;
    return type;
}

// 0 means no specific point. DispatchGroup looks at this only for groups placed directly, which
// SendDebugGroup asks for.
uint32_t& DebugSpecificSpawnID() {
    static uint32_t id = 0;
    return id;
}

// These values must match the initial ones in the three accessors, so that a reset equals a fresh
// start.
void ResetLawAgencyDebugSettings() {
    CurrentLawAgencyRegion() = kFirstCurrentAgency;
    DebugSpawnType() = -1;
    DebugSpecificSpawnID() = 0;
}

// --- Shortcuts on the current agency ---

void SummonAgentShortcut() {
    // Sets the remaining response time to zero and leaves the sending to the agency. Like the
    // shortcuts below, it does nothing without a current agency.
    if (TEntLawAgency* agency = CurrentAgency()) agency->SetTimeUntilResponse(0.0f);
}
void IncreaseHeatShortcut() {
    if (TEntLawAgency* agency = CurrentAgency()) agency->ChangeHeat(5);
}
void DecreaseHeatShortcut() {
    if (TEntLawAgency* agency = CurrentAgency()) agency->ChangeHeat(-5);
}
void IncreaseNotorietyShortcut() {
    if (TEntLawAgency* agency = CurrentAgency()) agency->ChangeNotoriety(5);
}
void DecreaseNotorietyShortcut() {
    if (TEntLawAgency* agency = CurrentAgency()) agency->ChangeNotoriety(-5);
}
