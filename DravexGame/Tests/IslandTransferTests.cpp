// Island transfer: the captured player and world map rebuilt on the new
// island (money that does not fit comes back as a briefcase, minions away on
// the world map become new entities the records point at), the level file's
// block and the destination's own block ignored while a capture waits, the
// destination reduced to a file name, and characters that no spawn point
// takes in.
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/LevelRequestTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "TarnBase/General/Console.h"
#include "TestSupport/ScratchDir.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace worldmaptest;

// The capture asks the configuration for the next level: a test without one
// gets one of its own for its length. The console's transfer goes only to a
// level that exists: the configuration's layout folder is a scratch folder
// holding "Desert Two.lay" meanwhile.
struct TOwnConfig {
    TOwnConfig() {
        if (mOwn) SetGameConfig(new TGameConfig(TString("absent.cfg"), TString("")));
        TGameConfig* config = GetGameConfig();
        mResourcePath = config->m_ResourcePath;
        mLayoutPath = config->UserLayoutPath;
        config->m_ResourcePath = (mDir / "Resource").c_str();
        config->UserLayoutPath = "..\\Layouts\\";
        std::filesystem::create_directories(mDir / "Resource");
        mDir.WriteFile("Layouts/Desert Two.lay", "a level\n");
    }
    ~TOwnConfig() {
        GetGameConfig()->m_ResourcePath = mResourcePath;
        GetGameConfig()->UserLayoutPath = mLayoutPath;
        if (mOwn) ReleaseGameConfig();
    }
    TOwnConfig(const TOwnConfig&) = delete;
    TOwnConfig& operator=(const TOwnConfig&) = delete;
    const bool mOwn = GetGameConfig() == nullptr;
    TScratchDir mDir;
    TString mResourcePath, mLayoutPath;
};

class IslandTransferTest : public TWorldMapFixture {
protected:
    static constexpr uint32_t kStrongRoom = 80000;
    static constexpr uint32_t kGuard = 80001;
    static constexpr uint32_t kSpawn = 80002;
    static constexpr uint32_t kVehicle = 80003;
    static constexpr uint32_t kDepot = 80004;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        AddDescription(kStrongRoom, "StrongRoom");
        AddMinion(kGuard, "");
        mPlayer = GetGameSession()->GetLocalPlayer();
        mLevelRequest.Keep();
    }
    void TearDown() override {
        ResetIslandTransfer();
        // The capture asked for the next level; no test loads it.
        mLevelRequest.PutBack();
        TWorldMapFixture::TearDown();
    }

    // A spawn point that takes characters in, with a linked depot.
    TEntSpawn* MakeSpawnWithDepot() {
        AddDescription(60401, "Briefcase", "---\n---\nItemType=Briefcase\n");
        AddDescription(kVehicle, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(kSpawn, "Spawn",
                       "---\n---\nVehicleDescriptionID=" + std::to_string(kVehicle) + "\nAcceptsEscapees=true\n");
        auto* spawn = dynamic_cast<TEntSpawn*>(Make(kSpawn));
        spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        AddDescription(kDepot, "Object");
        spawn->SetLinkedDepot(Make(kDepot, TVector3(6.0f, 8.0f, 0.0f)));
        return spawn;
    }

    std::string SavedBlock() {
        enttest::TTextSink sink;
        GetIslandTransfer().Save(sink.Filter());
        return sink.Text();
    }

    TPlayer* mPlayer = nullptr;
    leveltest::TKeptLevelRequest mLevelRequest;
};

TEST_F(IslandTransferTest, TheCapturedStateIsRebuiltOnTheNewIslandAndItsOwnBlockIgnored) {
    TIslandTransfer& transfer = GetIslandTransfer();
    // A room holds 400000 a tile of gold and 499 of small change: the new
    // island's room of one tile holds what fits, 40000 less than captured.
    const int32_t fits =
        TEntStrongRoom::kMaxBarsPerStack * TEntStrongRoom::kGoldBarValue + TEntStrongRoom::kMaxSmallChange;
    const int32_t captured = fits + 40000;
    // The old island: a room of two tiles holding it all, a named guard
    // away in region 0, a looting bonus.
    TEntStrongRoom* oldRoom = MakeStrongRoom(kStrongRoom, mPlayer, 2, captured);
    mPlayer->UpdateCash();
    ASSERT_EQ(mPlayer->GetCash(), captured);
    TEntCharacter* guard = Arrive(Region(0), kGuard);
    guard->SetName("Ivan");
    const uint32_t oldGuardID = guard->GetEntityID();
    Manager()->AddWorldModifier(4, 30);

    transfer.SetTargetLevel("..\\Levels/Second.lay");
    transfer.TransferNow();
    EXPECT_TRUE(transfer.IsPending());
    EXPECT_FALSE(transfer.IsTransferring());
    EXPECT_NE(SavedBlock().find("DestinationIslandName=Second.lay\n"), std::string::npos) << SavedBlock();

    // The level is torn down and the new island loads: its strong room
    // holds one tile of gold and small change, its looting bonus is 0, and
    // its own transfer block names another island.
    oldRoom->Destroy();
    Manager()->AddWorldModifier(4, -30);
    MakeSpawnWithDepot();
    TEntStrongRoom* newRoom = MakeStrongRoom(kStrongRoom, mPlayer, 1, 0);
    ASSERT_EQ(newRoom->GetFreeCapacity(), fits);
    const std::string before = SavedBlock();
    enttest::TTextSource block("DestinationIslandName=Elsewhere.lay\nTransferringEntityDescriptionID=" +
                               std::to_string(kGuard) + "\n-----\nAvailable=true\n\nBasePowerSupply=0\n");
    transfer.Load(block.Filter());
    EXPECT_EQ(SavedBlock(), before) << "the destination's own block is read and ignored";
    EXPECT_EQ(MatchKeyword(&block.Filter(), 1, "BasePowerSupply"), 0) << "the next line is left";

    const int64_t accountBefore = mPlayer->GetEmpireStats()->GetAccount(0);
    transfer.Restore();
    EXPECT_FALSE(transfer.IsPending());
    EXPECT_TRUE(transfer.GetDestinationIslandName().IsEmpty());
    EXPECT_EQ(newRoom->GetMoney(), fits);
    EXPECT_EQ(mPlayer->GetCash(), fits);
    // The account came with the player's record; the deposit is taken out
    // of it whole, so the 40000 that did not fit counts only when it comes
    // back as world-map money.
    EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(0), accountBefore - 40000);
    EXPECT_EQ(Manager()->GetCashToReturn(), 40000);

    // References read back to new entities of the same kind and name.
    TEntWorldRegion* region = Region(0);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->GetMinions().size(), 1u);
    TEntCharacter* arrived = region->GetMinions()[0];
    EXPECT_NE(arrived->GetEntityID(), oldGuardID);
    EXPECT_EQ(arrived->GetDescription()->GetDescriptionID(), kGuard);
    EXPECT_EQ(arrived->GetName(), TString("Ivan"));
    EXPECT_EQ(Manager()->GetWorldModifier(4), 0) << "the looting bonus is the island's own";

    Frame(Manager(), 1.5);
    EXPECT_EQ(Manager()->GetCashToReturn(), 0);
    std::vector<TEntBriefcase*> briefcases;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (auto* briefcase = dynamic_cast<TEntBriefcase*>(entity)) briefcases.push_back(briefcase);
    });
    ASSERT_EQ(briefcases.size(), 1u);
    EXPECT_EQ(briefcases[0]->GetMoney(), 40000);
}

// A destination level without the world map's manager gets a new one, whose
// fresh regions must not stand beside the captured ones: each region is
// there once, holding its minions abroad.
TEST_F(IslandTransferTest, ANewIslandWithoutAManagerKeepsOnlyTheCapturedRegions) {
    TEntCharacter* guard = Arrive(Region(0), kGuard);
    ASSERT_NE(guard, nullptr);
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.SetTargetLevel("Second.lay");
    transfer.TransferNow();
    // The old level goes, manager and all.
    Manager()->Destroy();
    for (int i = 0; i < 5; ++i) mAgencies[i] = nullptr;
    std::vector<TEntity*> old;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsActive() && (dynamic_cast<TEntWorldRegion*>(entity) || dynamic_cast<TEntLawAgency*>(entity)))
            old.push_back(entity);
    });
    for (TEntity* entity : old) entity->Destroy();
    ASSERT_EQ(FindWorldDominationManager(), nullptr);

    transfer.Restore();
    ASSERT_NE(FindWorldDominationManager(), nullptr);
    int regions = 0;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsActive() && dynamic_cast<TEntWorldRegion*>(entity) &&
            entity->GetDescription()->GetDescriptionID() == kFirstRegion)
            ++regions;
    });
    EXPECT_EQ(regions, 1) << "the captured region only";
    ASSERT_NE(Region(0), nullptr);
    EXPECT_EQ(Region(0)->GetMinions().size(), 1u) << "with the guard abroad";
}

// The avatar leaving by the transfer depot is the last step of an
// evacuation: his departure captures the base and asks for the destination,
// once. Without an evacuation under way he leaves nothing behind.
TEST_F(IslandTransferTest, TheAvatarsDepartureCapturesTheEvacuationOnceAndAsksForTheDestination) {
    TOwnConfig own;
    TGameConfig* config = GetGameConfig();
    config->StatePending = false;
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.SetTargetLevel("Layouts\\Desert Two.lay");
    transfer.Depart();
    EXPECT_FALSE(transfer.IsPending()) << "no evacuation";
    EXPECT_FALSE(config->StatePending);

    MakeSpawnWithDepot();
    transfer.Begin();
    ASSERT_NE(transfer.GetEvacuationOrder(), nullptr);
    transfer.Depart();
    EXPECT_TRUE(transfer.IsPending());
    EXPECT_TRUE(config->StatePending);
    EXPECT_EQ(config->RequestedState, 1);
    EXPECT_EQ(config->StartLevel, TString("Desert Two.lay"));
    // He still stands there the next frame: nothing is captured again.
    config->StatePending = false;
    transfer.Depart();
    EXPECT_FALSE(config->StatePending);
    EXPECT_EQ(transfer.GetDepartures(), 3);
}

// Through a transfer an attrition piece names its region by description,
// and the piece read back on the new island is in the new island's region
// of that description.
TEST_F(IslandTransferTest, AnAttritionPieceFindsTheNewIslandsRegionOfItsDescription) {
    auto* piece = dynamic_cast<TEntWorldAttrition*>(Make(kAttritionPiece));
    ASSERT_NE(piece, nullptr);
    piece->AddToGame(mPlayer);
    TEntWorldRegion* oldRegion = Region(3);
    ASSERT_NE(oldRegion, nullptr);
    piece->AttachToRegion(oldRegion);
    // Held, so that no entity loaded below can take their memory and pass
    // for them.
    piece->AddRef();
    oldRegion->AddRef();
    const uint32_t regionDescription = oldRegion->GetDescription()->GetDescriptionID();
    const std::string normal = enttest::SavedRecord(piece);
    EXPECT_NE(normal.find("\nRegion=" + std::to_string(oldRegion->GetEntityID()) + "\n"), std::string::npos) << normal;

    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.SetTransferring(true);
    enttest::TTextSink sink;
    SaveWorld(sink.Filter());
    EXPECT_NE(sink.Text().find("\nRegion=" + std::to_string(regionDescription) + "\n"), std::string::npos)
        << sink.Text();
    enttest::TTextSource source(sink.Text());
    LoadWorld(source.Filter());
    transfer.SetTransferring(false);

    std::vector<TEntWorldAttrition*> pieces;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (auto* each = dynamic_cast<TEntWorldAttrition*>(entity); each && each->IsActive()) pieces.push_back(each);
    });
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NE(pieces[0], piece);
    ASSERT_NE(pieces[0]->GetRegion(), nullptr);
    EXPECT_TRUE(pieces[0]->GetRegion()->IsActive());
    EXPECT_NE(pieces[0]->GetRegion(), oldRegion);
    EXPECT_EQ(pieces[0]->GetRegion()->GetDescription()->GetDescriptionID(), regionDescription);
    oldRegion->Release();
    piece->Release();
}

TEST_F(IslandTransferTest, TheManagersRequestsAndRecallsFindTheNewIslandsRegionsOfTheirDescriptions) {
    constexpr uint32_t kWorker = 80010;
    AddMinion(kWorker, "");
    Make(kWorker)->AddToGame(mPlayer);
    TEntWorldRegion* oldRegion = Region(3);
    const uint32_t regionDescription = oldRegion->GetDescription()->GetDescriptionID();
    Manager()->RequestMinion(kWorker, oldRegion);
    ASSERT_EQ(Manager()->GetRequests().size(), 1u);
    // A normal record names the region by its entity ID, as before.
    const std::string normal = enttest::SavedRecord(Manager());
    EXPECT_NE(normal.find("\nRequestedForRegion=" + std::to_string(oldRegion->GetEntityID()) + "\n"), std::string::npos)
        << normal;

    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.SetTransferring(true);
    enttest::TTextSink sink;
    SaveWorld(sink.Filter());
    EXPECT_NE(sink.Text().find("\nRequestedForRegion=" + std::to_string(regionDescription) + "\n"), std::string::npos)
        << sink.Text();
    enttest::TTextSource source(sink.Text());
    LoadWorld(source.Filter());
    transfer.SetTransferring(false);

    TEntWorldDominationManager* manager = FindWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetRequests().size(), 1u) << "the request keeps its region";
    TEntWorldRegion* region = manager->GetRequests()[0].mRegion;
    ASSERT_NE(region, nullptr);
    EXPECT_NE(region, oldRegion);
    EXPECT_TRUE(region->IsActive());
    EXPECT_EQ(region->GetDescription()->GetDescriptionID(), regionDescription);
}

TEST_F(IslandTransferTest, TheBlockRoundTripsWithTheDestinationReducedToAFileName) {
    struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"Second.lay", "Second.lay"},
        {"..\\..\\Windows\\Second.lay", "Second.lay"},
        {"/etc/levels/Second.lay", "Second.lay"},
        {"levels/..", ""},
    };
    for (const auto& c : cases) {
        ResetIslandTransfer();
        enttest::TTextSource source(std::string("DestinationIslandName=") + c.written +
                                    "\nTransferringEntityDescriptionID=80001\nTransferringEntityName=Ivan\n-----\n"
                                    "TransferringEntityDescriptionID=80004\n-----\nAvailable=true\n\n");
        GetIslandTransfer().Load(source.Filter());
        const std::string saved = SavedBlock();
        EXPECT_EQ(saved, std::string("DestinationIslandName=") + c.read +
                             "\nTransferringEntityDescriptionID=80001\nTransferringEntityName=Ivan\n-----\n"
                             "TransferringEntityDescriptionID=80004\n-----\nAvailable=true\n")
            << c.written;
        enttest::TTextSource again(saved);
        ResetIslandTransfer();
        GetIslandTransfer().Load(again.Filter());
        EXPECT_EQ(SavedBlock(), saved) << "re-saved unchanged";
    }
}

TEST_F(IslandTransferTest, ACharacterNoSpawnPointTakesInStillArrives) {
    TIslandTransfer& transfer = GetIslandTransfer();
    TEntCharacter* guard = dynamic_cast<TEntCharacter*>(Make(kGuard));
    guard->SetName("Olga");
    transfer.RecordEntity(guard);
    transfer.RecordEntity(Manager()); // not a character: ignored
    ASSERT_EQ(transfer.GetRecords().size(), 1u);
    guard->AddRef(); // held: the arrival cannot take its memory and pass for it
    guard->Destroy();
    transfer.TransferNow();
    transfer.Restore();
    std::vector<TEntCharacter*> arrived;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (character && character != guard && character->GetName() == TString("Olga")) arrived.push_back(character);
    });
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_TRUE(arrived[0]->IsInGame()) << "in the base, not in limbo";
    EXPECT_TRUE(transfer.GetRecords().empty());
    guard->Release();
}

// A henchman's record carries only the henchman part to the new island:
// not the old island's place, its out-of-game mark (he left through the
// depot) or its order. Without a spawn point he stands in the game; with
// one he rides in with its transport.
TEST_F(IslandTransferTest, AHenchmanArrivesInTheGameWithOnlyHisHenchmanPart) {
    AddDescription(80010, "Henchman", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    TIslandTransfer& transfer = GetIslandTransfer();
    for (bool withSpawn : {false, true}) {
        auto* henchman = dynamic_cast<TEntHenchman*>(Make(80010, TVector3(30.0f, 30.0f, 0.0f)));
        ASSERT_NE(henchman, nullptr);
        henchman->AddToGame(mPlayer);
        henchman->SetName("Hank");
        henchman->AddEvilPoints(42.0f - henchman->GetEvilPoints());
        henchman->MarkRemovedFromGame(); // gone through the depot
        transfer.RecordEntity(henchman);
        henchman->AddRef(); // held: the arrival cannot take its memory and pass for it
        henchman->Destroy();
        TEntSpawn* spawn = withSpawn ? MakeSpawnWithDepot() : nullptr;
        transfer.TransferNow();
        transfer.Restore();
        TEntHenchman* arrived = nullptr;
        EntityHashTable.ForEach([&](TEntity* entity) {
            auto* other = dynamic_cast<TEntHenchman*>(entity);
            if (other && other != henchman && other->IsActive() && other->GetName() == TString("Hank")) arrived = other;
        });
        ASSERT_NE(arrived, nullptr) << withSpawn;
        EXPECT_FLOAT_EQ(arrived->GetEvilPoints(), 42.0f) << withSpawn;
        EXPECT_NE(arrived->GetPosition().x, 30.0f) << withSpawn << ": not at the old island's place";
        if (withSpawn) {
            ASSERT_NE(spawn->GetTransport(), nullptr);
            const auto& passengers = spawn->GetTransport()->GetPassengers();
            EXPECT_NE(std::find(passengers.begin(), passengers.end(), arrived), passengers.end());
            spawn->Destroy();
        } else {
            EXPECT_TRUE(arrived->IsInGame()) << "in the base, not in limbo";
        }
        arrived->Destroy();
        henchman->Release();
    }
}

// The console's transfer records each of the player's characters once: the
// avatar, whom the capture records itself, too.
TEST_F(IslandTransferTest, TheConsoleTransferRecordsTheAvatarOnce) {
    TOwnConfig own;
    constexpr uint32_t kAvatar = 80005;
    AddMinion(kAvatar, "");
    TEntity* avatar = Make(kAvatar);
    avatar->AddToGame(mPlayer);
    mPlayer->SetDravexEntityID(avatar->GetEntityID());
    Make(kGuard)->AddToGame(mPlayer);
    const TCCmd* command = TCCmd::Get("TransferIsland");
    ASSERT_NE(command, nullptr);
    const_cast<TCCmd*>(command)->Execute("Desert Two.lay");
    ASSERT_TRUE(GetIslandTransfer().IsPending());
    std::map<uint32_t, int> counts;
    for (const auto& record : GetIslandTransfer().GetRecords()) ++counts[record->mDescriptionID];
    EXPECT_EQ(counts, (std::map<uint32_t, int>{{kGuard, 1}, {kAvatar, 1}}));
}

// A second console transfer before the first is carried out is refused: it
// neither records the characters again nor changes the destination.
TEST_F(IslandTransferTest, TheConsoleRefusesASecondTransferWhileOneIsPending) {
    TOwnConfig own;
    consoletest::TConsoleTyping console;
    Make(kGuard)->AddToGame(mPlayer);
    console.Type("TransferIsland Desert Two.lay");
    ASSERT_TRUE(GetIslandTransfer().IsPending());
    const size_t records = GetIslandTransfer().GetRecords().size();
    EXPECT_EQ(console.TypeOne("TransferIsland Other.lay"),
              "TransferIsland: a move to Desert Two.lay is already pending");
    EXPECT_EQ(GetIslandTransfer().GetRecords().size(), records);
    EXPECT_STREQ(GetIslandTransfer().GetDestinationIslandName().GetData(), "Desert Two.lay");
    EXPECT_STREQ(GetGameConfig()->StartLevel.GetData(), "Desert Two.lay");
}

// A layout that is not there is refused before anything is captured: the
// island stays in play.
TEST_F(IslandTransferTest, TheConsoleRefusesATransferToALayoutThatIsNotThere) {
    TOwnConfig own;
    consoletest::TConsoleTyping console;
    Make(kGuard)->AddToGame(mPlayer);
    GetIslandTransfer().SetTargetLevel("Desert Two.lay");
    const std::vector<std::string> lines = console.Type("TransferIsland Desert Tow.lay");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "TransferIsland: the layout Desert Tow.lay was not found");
    EXPECT_FALSE(GetIslandTransfer().IsPending());
    EXPECT_TRUE(GetIslandTransfer().GetRecords().empty());
    EXPECT_STREQ(GetIslandTransfer().GetDestinationIslandName().GetData(), "Desert Two.lay") << "left as it was";
}

TEST_F(IslandTransferTest, ABlockListsABoundedNumberOfRecords) {
    std::string text;
    for (size_t i = 0; i < TIslandTransfer::kMaxRecords + 3; ++i) text += "TransferringEntityDescriptionID=80001\n";
    enttest::TTextSource source(text);
    GetIslandTransfer().Load(source.Filter());
    EXPECT_EQ(GetIslandTransfer().GetRecords().size(), TIslandTransfer::kMaxRecords);
}

} // namespace
