// The continuation check's branches: a saved game playing on and its load
// must meet the same game, whatever state a load cannot keep.
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "tools/PlayCheck/PlayDigest.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace minionstest;

constexpr uint32_t kWorker = 100;

class ContinuationTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        AddMinionDescription(kWorker, "Basic");
    }
    TEntMinion* MakeMinion(uint32_t id) {
        auto* minion =
            dynamic_cast<TEntMinion*>(CreateEntity(kWorker, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, id));
        minion->AddToGame(nullptr);
        return minion;
    }
    // The saved minions, the entity counter where a branch left it, the
    // branch point's restart, then a minion recruited: its ID and its place
    // in the table the order manager's gathering groups walk.
    std::pair<uint32_t, long> NewMinionAfterBranch(uint32_t counter) {
        DestroyAllEntities();
        ResetEntityIDCounter();
        for (uint32_t id : {650u, 721u, 600u, 601u, 602u}) MakeMinion(id);
        ReserveEntityID(counter - 1);
        playcheck::RestartUnsavedRounds();
        TEntMinion* recruit = AddMinion(kWorker);
        const std::vector<TEntMinion*> table = GetMinionsInTableOrder();
        return {recruit->GetEntityID(), std::find(table.begin(), table.end(), recruit) - table.begin()};
    }
};

// The saved game numbers on after its last entity; its load after the walls
// and rooms it made afresh, hundreds of IDs later. From the branch point on
// both give a new minion the same ID and the same place in the table.
TEST_F(ContinuationTest, BothBranchesNumberANewMinionAlike) {
    EXPECT_EQ(NewMinionAfterBranch(82612), NewMinionAfterBranch(82897));
}

// An agent's action keeps the minion its last evaluation chose (counted)
// while it idles; the save keeps only the running action's, and its load
// makes the others afresh. A dead minion destroyed since is gone from the
// load, but the saved game's minion table, whose order gives the minion
// orders' gathering groups, would keep it: from the branch point both let
// it go. The running action keeps its victim, which its save names.
TEST_F(ContinuationTest, AnIdleAgentActionLetsGoOfItsMinionAsALoadMakesIt) {
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    auto agentAt = [](float x) {
        TEntAgent* agent = agenttest::MakeAgent(TVector3(x, 1.0f, 0.0f));
        agenttest::MakeGroup()->AddMember(agent);
        return agent;
    };
    auto killing = [](TEntAgent* agent, TEntMinion* victim) {
        agent->SetCurrentBehaviour(kBehaviourStandard);
        TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
        EXPECT_NE(behaviour, nullptr);
        if (!behaviour) return behaviour;
        const std::string text =
            "StartAction=9,0,1\nVictim=" + std::to_string(victim->GetEntityID()) + "\nCurrentBest=1\n";
        chartest::ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour->Load(in)); });
        EXPECT_TRUE(behaviour->PostLoad());
        return behaviour;
    };
    auto inTable = [](uint32_t id) {
        for (TEntMinion* minion : GetMinionsInTableOrder())
            if (minion->GetEntityID() == id) return true;
        return false;
    };
    TEntMinion* idleVictim = MakeMinion(650);
    TEntMinion* runningVictim = MakeMinion(651);
    TEntAgent* idler = agentAt(1.0f);
    TAgentBehaviour* idle = killing(idler, idleVictim);
    TEntAgent* runner = agentAt(2.0f);
    TAgentBehaviour* running = killing(runner, runningVictim);
    ASSERT_TRUE(idle && running && idle->GetCurrentAction());
    idle->StopCurrent(idler);
    ASSERT_EQ(idle->GetCurrentAction(), nullptr) << "the kill-minion action idles";
    idleVictim->Destroy();
    GetATNManager()->ClearEvents();
    ASSERT_TRUE(inTable(650)) << "held by the idle action";
    auto save = [runner] { return chartest::WriteText([&](TAsciiOutFilter& out) { runner->Save(out); }); };
    const std::string saved = save();
    ASSERT_NE(saved.find("Victim=651\n"), std::string::npos) << saved;

    playcheck::RenewIdleAgentActions();
    EXPECT_FALSE(inTable(650));
    EXPECT_TRUE(inTable(651));
    EXPECT_NE(running->GetCurrentAction(), nullptr);
    EXPECT_EQ(save(), saved) << "the running action and the list's types and priorities are kept";
    agenttest::DestroyAllEntitiesAndEvents();
}

// The C runtime's generator runs with each process (a scientist's search
// shuffles his room's borders with it): whatever a process drew before the
// branch point, both branches draw the same numbers after it.
TEST_F(ContinuationTest, BothBranchesDrawTheRuntimesNumbersAlike) {
    auto drawsAfterBranch = [](int drawnBefore) {
        for (int i = 0; i < drawnBefore; ++i) std::rand();
        playcheck::HoldRandomGenerators(2);
        std::vector<int> draws;
        for (int i = 0; i < 4; ++i) draws.push_back(std::rand());
        return draws;
    };
    EXPECT_EQ(drawsAfterBranch(3), drawsAfterBranch(40));
}

// An entity the load made afresh under a new ID and which the level file
// keeps since the branch point (a pooled spawn point placed) is known by
// its kind and place in the digest, not by the ID each run gave it.
TEST_F(ContinuationTest, TheDigestNamesByIDOnlyWhatTheBranchSaveKept) {
    TEntMinion* kept = MakeMinion(600);
    const std::set<uint32_t> branchPoint = playcheck::KeptEntityIDs();
    TEntMinion* later = MakeMinion(700);
    ASSERT_TRUE(kept->ShouldSave() && later->ShouldSave());
    std::ostringstream digest;
    playcheck::WriteFrameDigest(digest, 1, 100000, branchPoint);
    EXPECT_NE(digest.str().find("1 E600 "), std::string::npos) << digest.str();
    EXPECT_EQ(digest.str().find("1 E700 "), std::string::npos) << digest.str();
    EXPECT_NE(digest.str().find("1 G100@0,0,0#0 "), std::string::npos) << digest.str();
}

// An item a character carries is known in the digest by its carrier, not by
// the place of the carrier's hand: a carrier whose move restarted with the
// branch stands elsewhere in the loaded game, and its line says so where the
// check weighs it. An item lying on the ground is known by its place.
TEST_F(ContinuationTest, TheDigestNamesACarriedItemByItsCarrier) {
    TEntMinion* carrier = MakeMinion(600);
    worldtest::AddDescription(61006, "Item", "ItemType=Weapon\n");
    auto* gun = dynamic_cast<TEntItem*>(CreateEntity(61006, TVector3(1.0f, 1.0f, 0.0f), kIdentityOrientation, 601));
    ASSERT_NE(gun, nullptr);
    const std::set<uint32_t> branchPoint = playcheck::KeptEntityIDs();
    auto gunLine = [&](const TVector3& at) {
        gun->SetPosition(at);
        std::ostringstream digest;
        playcheck::WriteFrameDigest(digest, 1, 100000, branchPoint);
        const std::string text = digest.str();
        const size_t line = text.find("1 E601 ");
        return line == std::string::npos ? text : text.substr(line, text.find('\n', line) - line);
    };
    gun->SetCarrier(carrier);
    const std::string held = gunLine(TVector3(1.0f, 1.0f, 0.0f));
    EXPECT_NE(held.find(" carrier=E600 "), std::string::npos) << held;
    EXPECT_EQ(gunLine(TVector3(3.0f, 2.0f, 0.0f)), held);
    gun->SetCarrier(nullptr);
    EXPECT_NE(gunLine(TVector3(3.0f, 2.0f, 0.0f)).find(" pos=300,200,0 "), std::string::npos);
}

// A load makes the characters in the order its save writes them (the entity
// table's buckets in turn), not in the order the game made them, and passes
// over the list of all characters (those a room's deletion sends out, each
// to a random area beside it) take them in the list's order. The saved
// branch's list is put in the order the real load of its save gives.
TEST_F(ContinuationTest, TheSavedBranchListsTheCharactersAsItsLoadMakesThem) {
    levelsave::TLevelFiles files;
    const uint32_t made[] = {601u, 650u, 82319u, 700u}; // buckets 25, 10, 15, 60 of 64
    auto listed = [] {
        std::vector<uint32_t> ids;
        for (TEntCharacter* character : GetAllCharacters()) ids.push_back(character->GetEntityID());
        return ids;
    };
    // Each load makes the players anew: the fixture puts back the last one.
    auto load = [&](const std::function<int()>& how) {
        const int failed = how();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        return failed;
    };
    ASSERT_EQ(load([&] { return files.LoadFloor(8, 8); }), 0) << files.Debug();
    for (uint32_t id : made) MakeMinion(id);
    ASSERT_EQ(load([&] { return files.SaveAndLoad("Listed"); }), 0) << files.Debug();
    const std::vector<uint32_t> loaded = listed();
    ASSERT_EQ(loaded.size(), std::size(made));

    ASSERT_EQ(load([&] { return files.LoadFloor(8, 8); }), 0) << files.Debug();
    for (uint32_t id : made) MakeMinion(id);
    ASSERT_NE(listed(), loaded) << "the made order is not the load's";
    playcheck::RelistCharactersAsLoaded();
    EXPECT_EQ(listed(), loaded);
}

// A bucket cell of the grid keeps no order: a removal moves its last entity
// into the gap, so the cell's order follows the game's history of moves, and
// a load fills it afresh as it makes the entities. A radius search takes the
// cell's order (a resting animal faces the first character it finds): after
// the branch point's hold the saved game and its load find them alike.
TEST_F(ContinuationTest, BothBranchesSearchTheBucketCellsInOneOrder) {
    levelsave::TLevelFiles files;
    const std::pair<uint32_t, TVector3> made[] = {{601u, TVector3(4.5f, 4.0f, 0.0f)},
                                                  {650u, TVector3(4.0f, 4.5f, 0.0f)},
                                                  {700u, TVector3(4.0f, 4.0f, 0.0f)},
                                                  {82319u, TVector3(4.5f, 4.5f, 0.0f)}};
    auto load = [&](const std::function<int()>& how) {
        const int failed = how();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        return failed;
    };
    auto makeAll = [&] {
        std::vector<TEntity*> minions;
        for (const auto& [id, at] : made) {
            minions.push_back(MakeMinion(id));
            minions.back()->SetPosition(at);
        }
        return minions;
    };
    auto found = [] {
        std::vector<TEntity*> near;
        GetWorldGrid().FindEntitiesInRadius(TVector3(4.0f, 4.0f, 0.0f), 3.0f, ET_Character, near);
        std::vector<uint32_t> ids;
        for (TEntity* entity : near) ids.push_back(entity->GetEntityID());
        return ids;
    };
    ASSERT_EQ(load([&] { return files.LoadFloor(8, 8); }), 0) << files.Debug();
    makeAll();
    ASSERT_EQ(load([&] { return files.SaveAndLoad("Buckets"); }), 0) << files.Debug();
    playcheck::HoldBucketOrder();
    const std::vector<uint32_t> loaded = found();
    ASSERT_EQ(loaded.size(), std::size(made));

    ASSERT_EQ(load([&] { return files.LoadFloor(8, 8); }), 0) << files.Debug();
    // The first minion steps off and back: it leaves its cell's gap to the
    // last one and joins at the end.
    TEntity* first = makeAll().front();
    first->SetPosition(TVector3(12.0f, 12.0f, 0.0f));
    first->SetPosition(made[0].second);
    ASSERT_NE(found(), loaded) << "the history's order is not the held one";
    playcheck::HoldBucketOrder();
    EXPECT_EQ(found(), loaded);
}

// The level's scene lists its models in the order they came into it, and
// the cursor pick gives a tie of distance (two objects at one place) to the
// later one the ray meets. The saved game's history and its load add them in
// other orders: after the branch point's hold both meet them alike, and the
// scene still takes out the model it is asked to.
TEST_F(ContinuationTest, BothBranchesMeetTheScenesModelsInOneOrder) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "box.gr2") return false;
        text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\n";
        return true;
    });
    const TVector3 at(4.0f, 4.0f, 0.0f);
    auto met = [&at] {
        std::vector<TElementClump*> hits;
        GetWorldGrid().GetScene().IntersectRay(TLine{TVector3(at.x, at.y, 20.0f), at}, hits);
        std::vector<uint32_t> ids;
        for (TElementClump* clump : hits) ids.push_back(static_cast<TEntity*>(clump->GetUserPointer())->GetEntityID());
        return ids;
    };
    struct THistory {
        std::vector<uint32_t> mOrder;
        bool mPutBack;
    };
    // Made in one order or the other, or the first taken out of the world
    // and put back, as a move does.
    const THistory histories[] = {{{13u, 622u}, false}, {{622u, 13u}, false}, {{13u, 622u}, true}};
    std::vector<std::vector<uint32_t>> unheld, held;
    for (const THistory& history : histories) {
        DestroyAllEntities();
        std::vector<TEntity*> made;
        for (uint32_t id : history.mOrder) {
            made.push_back(MakeMinion(id));
            made.back()->SetPosition(at);
            mouseframetest::PutInScene(made.back(), "box.gr2");
        }
        if (history.mPutBack) {
            made.front()->RemoveFromWorld();
            made.front()->AddToWorld();
        }
        unheld.push_back(met());
        playcheck::HoldSceneOrder();
        held.push_back(met());
    }
    ASSERT_EQ(held[0].size(), 2u);
    ASSERT_NE(unheld[1], unheld[0]) << "the histories' orders are not the held one";
    ASSERT_EQ(unheld[2], unheld[1]);
    EXPECT_EQ(held[1], held[0]);
    EXPECT_EQ(held[2], held[0]);

    TEntity* first = FindEntity(held[2].front());
    first->RemoveFromWorld();
    EXPECT_EQ(met(), std::vector<uint32_t>{held[2].back()});
    DestroyAllEntities();
    TElementClump::SetModelSource(nullptr);
}

// A quick save written in the branch is what a quick load takes, in
// whatever second the machine's speed writes it: the branch's layout is
// dated before it, though an earlier run left a file dated ahead of the
// clock. (Dated one second past the newest other file, the layout stayed
// the newest over a quick save of the same second, and a quick load took
// one or the other by the machine's speed.)
TEST(ContinuationSaveFolderTest, ASaveWrittenAfterTheBranchPointIsTheNewest) {
    levelsave::TLevelFiles files;
    namespace fs = std::filesystem;
    std::ofstream(files.Layouts() / "Branch.lay") << "x";
    std::ofstream(files.Layouts() / "Earlier.lay") << "x";
    fs::last_write_time(files.Layouts() / "Earlier.lay", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    playcheck::FreshenSaveFolder("Branch");
    std::ofstream(files.Layouts() / "Quick.lay") << "x"; // a save of the branch

    const std::vector<TSaveRow> rows = ListSaveGames();
    auto newest = [&rows](const TString& except) {
        const TSaveRow* found = nullptr;
        for (const TSaveRow& row : rows)
            if (row.Name.Compare(except.GetData()) != 0 && (!found || row.Time > found->Time)) found = &row;
        return found ? std::string(found->Name.GetData()) : std::string();
    };
    EXPECT_EQ(newest(""), "Quick");
    EXPECT_EQ(newest("Quick"), "Branch");
}

} // namespace
