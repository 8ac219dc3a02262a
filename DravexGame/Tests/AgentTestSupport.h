#pragma once
// Helpers of the agent tests: agent and agent-group descriptions read from
// description text, and agents made and added to a group.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <string>
#include <vector>

namespace agenttest {

constexpr uint32_t kAgent = 3100;
constexpr uint32_t kAgentGroup = 3200;
constexpr uint32_t kTouristGroup = 3201;

// The text of an agent description: scales, then agent keys.
inline std::string AgentText(const std::string& scales, const std::string& agentKeys) {
    return "ObjType=Agent\nObjName=Agent\nTextDescription=Agent\n---\n" + scales + "---\n---\n---\n" + agentKeys;
}

inline TEntAgentDescription* AddAgentDescription(uint32_t id, const std::string& scales,
                                                 const std::string& agentKeys = "") {
    char name[32];
    std::snprintf(name, sizeof name, "%05u_Agent.desc", id);
    return static_cast<TEntAgentDescription*>(worldtest::AddDescriptionText(AgentText(scales, agentKeys), name));
}

inline TEntAgentGroupDescription* AddGroupDescription(uint32_t id, const char* type) {
    char name[32];
    std::snprintf(name, sizeof name, "%05u_Group.desc", id);
    std::string text = std::string("ObjType=AgentGroup\nObjName=Group\n---\nAgentType=") + type +
                       "\nStandardBehaviour=Relax\nEscapeBehaviour=TotalPanic\n";
    return static_cast<TEntAgentGroupDescription*>(worldtest::AddDescriptionText(text, name));
}

// Events posted about groups and agents hold references on them: the
// players' logs let go of them so that the entities go with the test.
inline void DestroyAllEntitiesAndEvents() {
    DestroyAllEntities();
    GetATNManager()->ClearEvents();
    for (TPlayer* player : GetGameSession()->GetPlayers())
        if (player->GetMessageLog()) player->GetMessageLog()->Clear();
    DestroyAllEntities();
}

inline TEntAgent* MakeAgent(const TVector3& position, uint32_t description = kAgent) {
    auto* agent = new TEntAgent(position, kIdentityOrientation, FindEntityDescription(description), NewEntityID());
    agent->AddToGame(nullptr);
    return agent;
}

inline TEntAgentGroup* MakeGroup(uint32_t description = kAgentGroup) {
    auto* group = new TEntAgentGroup(TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation,
                                     FindEntityDescription(description), NewEntityID());
    group->AddToGame(nullptr);
    return group;
}

// A fresh size x size grid of walkable floor, all one corridor room of the
// player: the open ground the security and prisoner tests play on.
inline void MakeCorridorFloor(uint32_t floorID, int size, TPlayer* player) {
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(size, size);
    TEntSceneryDescription* floor = worldtest::AddSceneryDescription(floorID, "Floor");
    floor->mIsWalkable = true;
    std::vector<TGridTile*> tiles;
    for (int i = 0; i < size * size; ++i) {
        GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        tiles.push_back(GetWorldGrid().GetTileByIndex(i));
    }
    GetWorldGrid().UpdateNeighbourLinks(0, size - 1, 0, size - 1);
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n",
                                  "01000_Corridor.desc");
    CreateRoomFromTiles(tiles, 1000, player, nullptr);
}

} // namespace agenttest
