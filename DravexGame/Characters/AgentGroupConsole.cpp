// The agent groups' console commands: ShowGroups, SetGroup, RoomContents.
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <cstdlib>

namespace {

// Gives the console three commands for looking into agent groups: one lists the groups with their
// members, one picks the active group, and one shows what that group remembers of a room. SetGroup
// has to come before RoomContents, because the room is found through the active group's leader.
// The choice is shared between commands as an entity ID behind ActiveGroupID, and GetActiveGroup
// looks the group up anew on each call. Replies go out as lines through Print.
void Print(const TString& text) { TCCmd::Output(text); }

// The first member stands for the whole group, so a mixed group is named after whoever heads the
// list; an empty group gives an empty text.
const char* MemberText(const TEntAgentGroup* group) {
    return group->GetMembers().empty() ? "" : group->GetMembers().front()->GetTextDescription().GetData();
}

void ShowGroups(const TCCmd::TText&) {
    Print("Agent Groups Active");
    Print("-------------------");
    TEntAgentGroup::GetInstances().ForEach([](TEntAgentGroup* group) {
        // Groups without members are passed over here and refused by SetGroup, so the list shows
        // just the IDs that can be picked.
        if (group->GetMembers().empty()) return;
        TString purposes;
        // Tourists and conspirators get a fixed word and their operation set is not shown. For
        // other kinds each set bit adds its name, so bits 0 and 2 give two names.
        if (group->IsTouristType()) {
            purposes = "Holiday";
        } else if (group->IsConspiratorOrPlayerControlled()) {
            purposes = "Conspiring";
        } else {
            for (int32_t purpose = 0; purpose < kPurposeCount; ++purpose)
                if (group->HasPurpose(purpose)) {
                    purposes.Append(TEntAgentGroup::GetPurposeName(purpose));
                    purposes.Append(", ");
                }
        }
        const char* agency = group->GetAgency() ? group->GetAgency()->GetTextDescription().GetData() : "Conspirator";
        TString line;
        line.SPrintf("%d %s Group of %s Purpose %s I:%.0f R:%.0f S:%.0f A:%.0f", int(group->GetEntityID()), agency,
                     MemberText(group), purposes.GetData(), group->GetThreshold(0), group->GetThreshold(1),
                     group->GetThreshold(2), group->GetThreshold(3));
        Print(line);
        for (TEntAgent* member : group->GetMembers()) {
            line.SPrintf("  %d %s", int(member->GetEntityID()), member->GetName().GetData());
            Print(line);
        }
    });
}

void SetGroup(const TCCmd::TText& arguments) {
    TEntAgentGroup* group = nullptr;
    char* end = nullptr;
    unsigned long id = std::strtoul(arguments.GetData(), &end, 10);
    // Without a number the group of the selected agent is meant; nothing can
    // be selected headless, so no group is found then.
    if (end != arguments.GetData()) group = TEntAgentGroup::GetInstances().Find(uint32_t(id));
    // Leading digits are enough: "12abc" looks up group 12.
    if (!group) {
        Print("Invalid group ID specified - use showgroups to see valid ID's");
        return;
    }
    if (group->GetMembers().empty()) {
        Print("Empty Group, not selected");
        return;
    }
    TString line;
    line.SPrintf("Group of %d %s now active", int(group->GetMembers().size()), MemberText(group));
    Print(line);
    // The choice is stored only after both checks, so a refused ID leaves the earlier active group
    // in place.
    TEntAgentGroup::ActiveGroupID() = group->GetEntityID();
}

// The room the contents are shown for: the console has no mouse here, so the
// room under the active group's leader stands for the room under the cursor.
TEntRoom* RoomUnderCursor() {
    TEntAgentGroup* group = TEntAgentGroup::GetActiveGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    TGridTile* tile = leader ? WorldToTile(leader->GetPosition()) : nullptr;
    return tile ? tile->mRoom : nullptr;
}

void RoomContents(const TCCmd::TText&) {
    TEntRoom* room = RoomUnderCursor();
    // Without an active group, or with its leader off the grid, the room is null too, so this
    // reply covers those cases as well.
    if (!room) {
        Print("Mouse is not in a room");
        return;
    }
    Print(room->GetTextDescription());
    Print(TString("--------------------------------------------------------------------------"));
    TEntAgentGroup* group = TEntAgentGroup::GetActiveGroup();
    if (!group) {
        Print("No Active Group specified, use SetGroup");
        return;
    }
    TEntAgent* leader = group->GetLeader();
    TAgentMemory* memory = group->GetMemory();
    AgentRoomMemoryEntry* entry = memory ? memory->FindRoomEntry(room) : nullptr;
    if (!leader || !entry) {
        Print("   Room not seen yet");
        return;
    }
    // The order is evidence, value, threat, the same indexes ChoosePurpose reads, so the rating
    // shown follows this leader's leanings.
    const float modifiers[3] = {leader->GetModifier(0), leader->GetModifier(1), leader->GetModifier(2)};
    TString line;
    line.SPrintf("   %s Rating %f", memory->HasSearchedRoom(room) ? "SEARCHED" : "NOT SEARCHED",
                 entry->GetRoomInterest(modifiers));
    Print(line);
    for (const auto& object : entry->mObjectEntries) {
        line.SPrintf("       %s %d %s", object->mInvestigated ? "INVESTIGATED" : "NOT INVESTIGATED",
                     int(object->mObject->GetEntityID()), object->mObject->GetTextDescription().GetData());
        Print(line);
    }
}

TGameCommand ShowGroupsCommand("ShowGroups", "Lists agent groups active in the game. Syntax: ShowGroups", ShowGroups);
TGameCommand SetGroupCommand("SetGroup", "Set's the active agent group. Syntax: SetGroup <GroupID>", SetGroup);
TGameCommand RoomContentsCommand("RoomContents",
                                 "Shows what agent groups think is in the room under the cursor. Syntax: RoomContents",
                                 RoomContents);

} // namespace

uint32_t& TEntAgentGroup::ActiveGroupID() {
    static uint32_t id = 0;
    return id;
}

TEntAgentGroup* TEntAgentGroup::GetActiveGroup() {
    // Keeping an ID instead of a pointer means no stale pointer is held once the group is gone; 0
    // skips the lookup.
    return ActiveGroupID() ? GetInstances().Find(ActiveGroupID()) : nullptr;
}
