// What minions do by themselves: state actions on a minion, the weaken data
// and the Show Briefcase strike, the wander share and the conversation's
// fights and the cheer orders they draw.
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/IdleOrders.h"
#include "DravexGame/AI/Minion/Orders/ShowBriefcaseOrder.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"

#include <memory>
#include <string>

namespace {

using namespace minionstest;

constexpr uint32_t kSpinDoctor = 107;
constexpr uint32_t kGuard = 104;
constexpr uint32_t kWorker = 100;
constexpr uint32_t kVisitor = 900;

class MinionReactionTest : public TMinionFixture {
protected:
    void TearDown() override {
        ResetWeakenData();
        GetATNManager()->ClearEvents();
        TMinionFixture::TearDown();
    }
    static void Drain(TEntCharacter* character) {
        for (int i = 0; i < 20 && character->HasActions(); ++i) character->GetActionQueue().Process();
    }
    static std::string SaveText(TCEntityAction& action) {
        enttest::TTextSink sink;
        action.Save(sink.Filter());
        return sink.Text();
    }
    static void ReadWeaken(const std::string& text) {
        enttest::TTextSource source(text);
        ReadWeakenData(source.Filter());
    }
    TEntCharacter* Visitor(bool female = false) {
        if (!FindEntityDescription(kVisitor))
            AddDescription(kVisitor, "Character",
                           std::string("Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n") +
                               (female ? "IsFemale=true\n" : ""));
        auto* visitor = dynamic_cast<TEntCharacter*>(
            CreateEntity(kVisitor, TVector3(1.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        visitor->AddToGame(nullptr);
        visitor->SetTag(kTagWeaken, true);
        return visitor;
    }

    // Two soldiers of the conversation order fighting; the first has drawn a
    // cheer order and a third soldier cheers at it.
    struct TFight {
        TConversationOrder* mOrder;
        TEntMinion* mFirst;
        TEntMinion* mSecond;
        TEntMinion* mOnlooker;
        TMinionOrder* mCheer;
    };
    TFight StartFight() {
        if (!FindEntityDescription(kGuard)) AddMinionDescription(kGuard, "Military");
        TFight fight{dynamic_cast<TConversationOrder*>(Manager().FindOrderByType(kOrderConversation)),
                     AddMinion(kGuard, Player(1)), AddMinion(kGuard, Player(1)),
                     AddMinion(kGuard, Player(1), TVector3(3.0f, 0.0f, 0.0f)), nullptr};
        Manager().AssignMinion(fight.mFirst, fight.mOrder);
        Manager().AssignMinion(fight.mSecond, fight.mOrder);
        TConversationRecord* first = fight.mOrder->FindRecord(fight.mFirst);
        TConversationRecord* second = fight.mOrder->FindRecord(fight.mSecond);
        first->mChattyPartner = fight.mSecond;
        second->mChattyPartner = fight.mFirst;
        first->mConversationState = second->mConversationState = TConversationOrder::kFighting;
        fight.mFirst->SetCombatState(kCombatAttacking);
        fight.mOrder->Process(fight.mFirst);
        fight.mCheer = first->mCheerOrder;
        EXPECT_NE(dynamic_cast<TCheerOrder*>(fight.mCheer), nullptr);
        if (fight.mCheer) Manager().AssignMinion(fight.mOnlooker, fight.mCheer);
        return fight;
    }
    std::vector<TMinionOrder*> CheerOrders() {
        std::vector<TMinionOrder*> cheers;
        for (TMinionOrder* order : Manager().GetOrders())
            if (order->GetOrderType() == 34) cheers.push_back(order);
        return cheers;
    }
};

TEST_F(MinionReactionTest, ChangingToHatZeroPutsTheDefaultHatBackOn) {
    AddDescription(7001, "Item", "ItemType=Hat\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Head\n");
    AddDescription(7002, "Item", "ItemType=Hat\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Head\n");
    AddMinionDescription(kWorker, "Basic", "DefaultHatID=7001\n");
    TEntMinion* minion = AddMinion(kWorker, Player(1));
    minion->SetHat(7002);
    ASSERT_EQ(minion->GetHat()->GetDescription()->GetDescriptionID(), 7002u);

    minion->QueueAction(new TCEntityActionChangeHats(0), 0);
    Drain(minion);
    ASSERT_NE(minion->GetHat(), nullptr);
    EXPECT_EQ(minion->GetHat()->GetDescription()->GetDescriptionID(), 7001u);
}

// A minion's access level is in its record: loaded, a deserter saved at
// level 2 comes back at 2; a new minion starts at 1.
TEST_F(MinionReactionTest, ALoadedMinionKeepsItsSavedAccessLevel) {
    AddMinionDescription(kWorker, "Basic");
    TEntMinion* deserter = AddMinion(kWorker, Player(1));
    EXPECT_EQ(deserter->GetAccessLevel(), 1);
    deserter->SetAccessLevel(2);
    enttest::TTextSink sink;
    ASSERT_TRUE(deserter->Save(sink.Filter()));
    const std::string saved = sink.Text();
    deserter->Destroy();

    SetLoadingSavedGame(true);
    TEntity* loaded = CreateEntityAtOrigin(kWorker, NewEntityID());
    ASSERT_NE(loaded, nullptr);
    {
        enttest::TTextSource source(saved);
        ASSERT_TRUE(loaded->Load(source.Filter()));
    }
    loaded->AddToGame(Player(1));
    PostLoadAllEntities();
    SetLoadingSavedGame(false);
    EXPECT_EQ(static_cast<TEntCharacter*>(loaded)->GetAccessLevel(), 2);
}

TEST_F(MinionReactionTest, StateRecordsKeepTheFlagAsOneOrZeroAndDropTheLoopsAttachment) {
    TCEntityActionEnableBehaviour disable(false), enable(true);
    EXPECT_NE(SaveText(disable).find("EnableFlag=0\n"), std::string::npos) << SaveText(disable);
    EXPECT_NE(SaveText(enable).find("EnableFlag=1\n"), std::string::npos);
    TCEntityActionEnableBehaviour read(false);
    enttest::TTextSource source("EntityActionState=0\nEnableFlag=3\n");
    read.Load(source.Filter());
    EXPECT_TRUE(read.GetEnableFlag()) << "any count above 0";

    TCEntityActionStartAnimLooping looping(StrToID("dance"), 7003);
    std::string text = SaveText(looping);
    std::unique_ptr<TCEntityAction> reloaded(CreateEntityAction(kActionStartAnimLooping));
    enttest::TTextSource again(text);
    reloaded->Load(again.Filter());
    EXPECT_EQ(static_cast<TCEntityActionStartAnimLooping*>(reloaded.get())->GetAttachmentDescriptionID(), 0u);
    EXPECT_EQ(reloaded->GetDebugString(), looping.GetDebugString());
}

TEST_F(MinionReactionTest, ThreeWeakenRecordsSplitTheLowSixteenBitsIntoThirds) {
    ReadWeaken("WeakenData\nMinionClass=SpinDoctor\nAttackScale=Health\n"
               "WeakenData\nMinionClass=SpinDoctor\nAttackScale=Smarts\nAttackScale=Health\n"
               "WeakenData\nMinionClass=SpinDoctor\nWomenOnly=TRUE\n"
               "WeakenData\nMinionClass=SpinDoctor\nAttackDamage=5\n"
               "WeakenData\nMinionClass=Nobody\n");
    const std::vector<TWeakenData*>& list = GetWeakenDataList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1]->mAttackScale, 5u) << "Health and Smarts";
    EXPECT_TRUE(list[2]->mWomenOnly) << "read ignoring case";
    EXPECT_EQ(list[4]->mMinionClass, -1);
    int32_t type = GetMinionTypeIndexByName("SpinDoctor");

    // For a man the candidates are records 0, 1 and 3.
    const TWeakenData* expected[3] = {list[0], list[1], list[3]};
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
        TMTRand peek = GetGameRandom();
        uint32_t low = peek.iRand32() & 0xFFFFu;
        int third = low <= 21845 ? 0 : (low <= 43690 ? 1 : 2);
        ASSERT_EQ(SelectWeakenData(type, false), expected[third]) << low;
        seen[third] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    bool womenOnlyPicked = false;
    for (int i = 0; i < 100; ++i) womenOnlyPicked |= SelectWeakenData(type, true) == list[2];
    EXPECT_TRUE(womenOnlyPicked);
}

TEST_F(MinionReactionTest, TheStrikeLeavesTheMinionAtAQuarterOfItsEndurance) {
    ReadWeaken("WeakenData\nMinionClass=SpinDoctor\nAttackScale=Loyalty\nAttackScale=Smarts\nAttackDamage=7\n");
    AddMinionDescription(kSpinDoctor, "Social");
    TEntMinion* doctor = AddMinion(kSpinDoctor, Player(1));
    TEntCharacter* visitor = Visitor();
    doctor->SetScale(kScaleEndurance, 60.0f);
    EXPECT_EQ(GetShowBriefcaseResponsePriority(doctor, visitor), 1250);

    auto* order = new TShowBriefcaseOrder(nullptr);
    enttest::TTextSource source("TargetCharacter=" + std::to_string(visitor->GetEntityID()) +
                                "\nShowBriefcaseState=3\nMyPosition=0,0,0\nHisPosition=0,0,0\nTargetLocked=false\n");
    order->Load(source.Filter());
    order->PostLoad();
    EXPECT_EQ(order->GetPriority(), 1250);
    Manager().AssignMinion(doctor, order);
    EXPECT_FALSE(order->Process(doctor));
    EXPECT_FLOAT_EQ(doctor->GetScale(kScaleEndurance), 25.0f);
    EXPECT_FLOAT_EQ(visitor->GetScale(kScaleLoyalty), 93.0f);
    EXPECT_FLOAT_EQ(visitor->GetScale(kScaleSmarts), 93.0f);
    EXPECT_FLOAT_EQ(visitor->GetScale(kScaleHealth), 100.0f);
    EXPECT_TRUE(order->Process(doctor)) << "below half its Endurance it leaves";
    EXPECT_EQ(GetShowBriefcaseResponsePriority(doctor, visitor), kPriorityNone);
    doctor->LeaveOrder();
}

TEST_F(MinionReactionTest, WanderWantsThirtyPercentOfTheMinionsThatAreNotSoldiers) {
    AddMinionDescription(kWorker, "Basic");
    AddMinionDescription(kGuard, "Military");
    for (int i = 0; i < 7; ++i) AddMinion(kWorker, Player(1));
    for (int i = 0; i < 3; ++i) AddMinion(kGuard, Player(1));
    auto* wander = dynamic_cast<TWanderOrder*>(Manager().FindOrderByType(36));
    ASSERT_NE(wander, nullptr) << "a standing order";
    EXPECT_EQ(wander->GetRequiredMinions(), 2);
    EXPECT_EQ(wander->GetSuitability(AddMinion(kGuard, Player(1))), -1.0f);
}

TEST_F(MinionReactionTest, AMilitarySpeakerOfLowLoyaltyStartsAFightFourTimesInFive) {
    AddMinionDescription(kGuard, "Military");
    TEntMinion* speaker = AddMinion(kGuard, Player(1));
    TEntMinion* listener = AddMinion(kGuard, Player(1));
    auto* order = dynamic_cast<TConversationOrder*>(Manager().FindOrderByType(26));
    ASSERT_NE(order, nullptr) << "a standing order";
    Manager().AssignMinion(speaker, order);
    Manager().AssignMinion(listener, order);
    TConversationRecord* talking = order->FindRecord(speaker);
    TConversationRecord* listening = order->FindRecord(listener);
    talking->mChattyPartner = listener;
    listening->mChattyPartner = speaker;

    auto fights = [&](float loyalty, int turns) {
        speaker->SetScale(kScaleLoyalty, loyalty);
        int count = 0;
        for (int i = 0; i < turns; ++i) {
            talking->mConversationState = TConversationOrder::kTalking;
            listening->mConversationState = TConversationOrder::kListening;
            EXPECT_FALSE(order->Process(speaker));
            count += talking->mConversationState == TConversationOrder::kFighting ? 1 : 0;
            speaker->ClearActions(2);
        }
        return count;
    };
    EXPECT_EQ(fights(100.0f, 200), 0);
    int count = fights(20.0f, 2000);
    EXPECT_GT(count, 1500);
    EXPECT_LT(count, 1700);

    speaker->LeaveOrder();
    EXPECT_EQ(listening->mConversationState, TConversationOrder::kWaiting);
    EXPECT_EQ(listening->mChattyPartner, nullptr);
    listener->LeaveOrder();
}

// Attacking needs a weapon: a soldier with none leaves the fight at once,
// rather than asking for Attacking at every step, and its partner waits for
// another chat.
TEST_F(MinionReactionTest, AnUnarmedSoldierLeavesTheFightAndItsPartnerWaitsAgain) {
    AddMinionDescription(kGuard, "Military");
    TEntMinion* unarmed = AddMinion(kGuard, Player(1));
    TEntMinion* partner = AddMinion(kGuard, Player(1));
    auto* order = dynamic_cast<TConversationOrder*>(Manager().FindOrderByType(kOrderConversation));
    ASSERT_NE(order, nullptr);
    Manager().AssignMinion(unarmed, order);
    Manager().AssignMinion(partner, order);
    TConversationRecord* first = order->FindRecord(unarmed);
    TConversationRecord* second = order->FindRecord(partner);
    first->mChattyPartner = partner;
    second->mChattyPartner = unarmed;
    first->mConversationState = second->mConversationState = TConversationOrder::kFighting;
    ASSERT_EQ(unarmed->GetCurrentWeapon(), nullptr);

    EXPECT_TRUE(order->Process(unarmed)) << "the fight cannot start";
    EXPECT_FALSE(unarmed->HasActions());
    unarmed->LeaveOrder();
    EXPECT_EQ(order->FindRecord(unarmed), nullptr);
    EXPECT_EQ(second->mConversationState, TConversationOrder::kWaiting);
    EXPECT_EQ(second->mChattyPartner, nullptr);
    EXPECT_FALSE(partner->IsOrderLocked());
    partner->LeaveOrder();
}

// However the fight ends, its cheer order is cancelled with it: the onlooker
// is sent away and the order is gone, rather than gathering idle minions
// round the empty spot for the rest of the level.
TEST_F(MinionReactionTest, AFightsCheerOrderIsCancelledWhenTheFightEnds) {
    enum Ending { kAttackerLeaves, kAttackedLeaves, kBothLeave, kConversationCancelled, kLevelEnds };
    for (Ending ending : {kAttackerLeaves, kAttackedLeaves, kBothLeave, kConversationCancelled, kLevelEnds}) {
        SCOPED_TRACE(int(ending));
        TFight fight = StartFight();
        ASSERT_NE(fight.mCheer, nullptr);
        int32_t cheerID = fight.mCheer->GetOrderID();
        ASSERT_EQ(fight.mOnlooker->GetOrder(), fight.mCheer);
        EXPECT_EQ(fight.mOnlooker->GetCurrentOrderPriority(), 100);
        switch (ending) {
        case kAttackerLeaves: fight.mFirst->LeaveOrder(); break;
        case kAttackedLeaves: fight.mSecond->LeaveOrder(); break;
        case kBothLeave:
            fight.mFirst->LeaveOrder();
            fight.mSecond->LeaveOrder();
            break;
        case kConversationCancelled: fight.mOrder->Cancel(); break;
        case kLevelEnds: Manager().CancelLevelOrders(); break;
        }
        EXPECT_EQ(fight.mOnlooker->GetOrder(), nullptr) << "left through Cancel";
        EXPECT_EQ(Manager().FindOrder(cheerID), nullptr);
        EXPECT_TRUE(CheerOrders().empty());
        EXPECT_FALSE(fight.mFirst->IsOrderLocked());
        Manager().CancelLevelOrders();
        DestroyAllEntities();
        CreateMinionOrderManager();
    }
}

TEST_F(MinionReactionTest, ASaveInTheMiddleOfAFightLoadsOneCheerOrderOfTheSameID) {
    TFight fight = StartFight();
    ASSERT_NE(fight.mCheer, nullptr);
    int32_t cheerID = fight.mCheer->GetOrderID();
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
    EXPECT_NE(text.find("CheerOrder=" + std::to_string(cheerID) + "\n"), std::string::npos) << text;

    chartest::ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(Manager().Load(in))); });
    Manager().PostLoad();
    std::vector<TMinionOrder*> cheers = CheerOrders();
    ASSERT_EQ(cheers.size(), 1u);
    EXPECT_EQ(cheers[0]->GetOrderID(), cheerID);
    auto* order = dynamic_cast<TConversationOrder*>(Manager().FindOrderByType(kOrderConversation));
    ASSERT_NE(order, nullptr);
    TConversationRecord* first = order->FindRecord(fight.mFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mCheerOrder, cheers[0]);
    EXPECT_EQ(first->mConversationState, TConversationOrder::kFighting);
    // The minions' own records name their orders again.
    fight.mFirst->SetOrder(order);
    fight.mSecond->SetOrder(order);
    fight.mOnlooker->SetOrder(cheers[0]);

    // The loaded fight goes on with the loaded cheer order: no second one,
    // and it ends with the fight.
    order->Process(fight.mFirst);
    EXPECT_EQ(CheerOrders().size(), 1u);
    fight.mFirst->LeaveOrder();
    EXPECT_EQ(fight.mOnlooker->GetOrder(), nullptr);
    EXPECT_EQ(Manager().FindOrder(cheerID), nullptr);
}

// On open floor, where onlookers can stand to cheer.
class FightOnFloorTest : public MinionReactionTest {
protected:
    void SetUp() override {
        MinionReactionTest::SetUp();
        agenttest::MakeCorridorFloor(500, 8, Player(1));
        worldtest::AddDescriptionText(
            "ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n", "17052_Knife.desc");
    }
    // A knife in the hand: the fight goes on rather than ending for want of
    // a weapon.
    static void Arm(TEntMinion* minion) {
        auto* knife =
            dynamic_cast<TEntItem*>(CreateEntity(17052, minion->GetPosition(), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(knife, nullptr);
        knife->AddToGame(minion->GetPlayer());
        minion->AddInventoryItem(knife, 0, 3);
        minion->SetCurrentWeapon(knife);
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseWorldGrid();
        MinionReactionTest::TearDown();
    }
};

// The attacked fighter's behaviour is switched off and on (an object placed
// where it stands, a dodge): no longer locked to the fight, and with the
// patrol manned, it is offered the fight's own cheer order, and leaving the
// conversation for it cancels that very order. The manager's ticks never
// hand it the cancelled order, which they would then free under it.
TEST_F(FightOnFloorTest, AFighterFreedByABehaviourCycleIsNeverGivenItsFightsCancelledCheerOrder) {
    TFight fight = StartFight();
    ASSERT_NE(fight.mCheer, nullptr);
    const int32_t cheerID = fight.mCheer->GetOrderID();
    Arm(fight.mFirst);
    Arm(fight.mSecond);
    // The base's patrol is manned: two of its five soldiers walk it.
    TMinionOrder* patrol = Manager().FindOrderByType(12); // the patrol
    ASSERT_NE(patrol, nullptr);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Manager().AssignMinion(AddMinion(kGuard, Player(1), TVector3(8.0f, 8.0f, 0.0f)), patrol));
    fight.mSecond->DisableBehaviour();
    fight.mSecond->EnableBehaviour();
    ASSERT_FALSE(fight.mSecond->IsOrderLocked());
    for (int tick = 0; tick < 100; ++tick) {
        mClock.Step(1.0 / 30.0);
        Manager().Process();
        for (TEntMinion* minion : {fight.mFirst, fight.mSecond, fight.mOnlooker}) {
            TMinionOrder* order = minion->GetOrder();
            ASSERT_TRUE(!order || (!order->IsDeleted() && Manager().FindOrder(order->GetOrderID()) == order))
                << "tick " << tick << ", minion " << minion->GetEntityID();
        }
    }
    EXPECT_EQ(Manager().FindOrder(cheerID), nullptr) << "the fight ended and its cheer order with it";
}

// A cheer order over a save of the level and a load read by a later run.
class CheerOverALoadTest : public MinionReactionTest {
protected:
    void SetUp() override {
        MinionReactionTest::SetUp();
        ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        AddMinionDescription(kWorker, "Basic");
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        MinionReactionTest::TearDown();
    }
    void Ticks(int count) {
        for (int tick = 0; tick < count; ++tick) {
            mClock.Step(0.25);
            Manager().Process();
        }
    }
    levelsave::TLevelFiles mFiles;
};

// A gathering cheer (a fight's, a torture's) saved and loaded still
// gathers its crowd round its point; its excluded minions leave the list
// when they would have without the load.
TEST_F(CheerOverALoadTest, AGatheringCheerKeepsItsCrowdAndItsExclusionTimeOverALoad) {
    const TVector3 point = GetWorldGrid().GetTile(8, 8)->mCentre;
    auto* cheer = new TCheerOrder(point, TCheerOrder::kUnlimited, 15.0f, TCheerOrder::kApplaud, true);
    const int32_t cheerID = cheer->GetOrderID();
    enttest::TTextSource excluded("CheerExclude=41\nCheerExclude=42\n");
    cheer->Load(excluded.Filter());
    Ticks(12); // 3 s: 7 s until the first leaves
    ASSERT_EQ(cheer->GetCheerExclude().size(), 2u);
    ASSERT_TRUE(cheer->Gathers());

    ASSERT_EQ(worldtest::SaveLayout("Saves/Cheer"), 0) << mFiles.Debug();
    mClock.Step(100.0);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Cheer"), 0) << mFiles.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    cheer = dynamic_cast<TCheerOrder*>(Manager().FindOrder(cheerID));
    ASSERT_NE(cheer, nullptr);
    EXPECT_TRUE(cheer->Gathers()) << "its crowd still rings the point";
    Ticks(24); // 6 s after the load
    EXPECT_EQ(cheer->GetCheerExclude().size(), 2u);
    Ticks(8); // 8 s
    EXPECT_EQ(cheer->GetCheerExclude().size(), 1u) << "the first leaves 10 s after the list started";
}

// The briefcase is shown across a corner of the visitor's tile when that
// is the one free quad beside it: the order's meeting may stand diagonally.
class BriefcaseMeetingTest : public MinionReactionTest {
protected:
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        GetWorldGrid().Reset();
        MinionReactionTest::TearDown();
    }
};

TEST_F(BriefcaseMeetingTest, TheMeetingMayStandAcrossACornerOfTheVisitorsTile) {
    ReadWeaken("WeakenData\nMinionClass=SpinDoctor\nAttackScale=Loyalty\nAttackDamage=7\n");
    AddMinionDescription(kSpinDoctor, "Social");
    agenttest::MakeCorridorFloor(500, 8, Player(1));
    TGridTile* tile = GetWorldGrid().GetTile(3, 3);
    TEntMinion* doctor = AddMinion(kSpinDoctor, Player(1), GetWorldGrid().GetTile(1, 1)->mCentre);
    TEntCharacter* visitor = Visitor();
    visitor->SetPosition(tile->GetQuadCentre(0));
    ASSERT_FALSE(tile->IsQuadReserved(0));
    // The straight quads of the tile are taken and every tile round it is solid.
    tile->ReserveQuad(1);
    tile->ReserveQuad(3);
    for (int direction = 0; direction < 8; ++direction)
        GetWorldGrid().GetNeighbourTile(tile, direction)->mFlags |= TileFlagSolid;
    EXPECT_FALSE(doctor->CanMeetCharacter(visitor, 0.0f)) << "without the corner there is no place";
    EXPECT_TRUE(doctor->CanMeetCharacter(visitor, 1.0f));

    auto* order = new TShowBriefcaseOrder(nullptr);
    enttest::TTextSource source("TargetCharacter=" + std::to_string(visitor->GetEntityID()) +
                                "\nShowBriefcaseState=1\nMyPosition=0,0,0\nHisPosition=0,0,0\nTargetLocked=false\n");
    order->Load(source.Filter());
    order->PostLoad();
    Manager().AssignMinion(doctor, order);
    EXPECT_FALSE(order->Process(doctor)) << "they meet";
    auto* walk = dynamic_cast<TCEntityActionMoveTo*>(doctor->FindActionOfType(kActionMoveTo));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetTarget(), tile->GetQuadCentre(2)) << "the diagonal quad";
    doctor->ClearActions(2);
    visitor->ClearActions(2);
    doctor->LeaveOrder();
}

// A strike saved before its blow and loaded keeps the weaken record it drew:
// a record drawn again at the load could drain other scales.
TEST_F(MinionReactionTest, AStrikeLoadedBeforeItsBlowKeepsItsWeakenRecord) {
    ReadWeaken("WeakenData\nMinionClass=SpinDoctor\nAttackScale=Loyalty\nAttackDamage=7\n"
               "WeakenData\nMinionClass=SpinDoctor\nAttackScale=Smarts\nAttackDamage=7\n");
    AddMinionDescription(kSpinDoctor, "Social");
    TEntMinion* doctor = AddMinion(kSpinDoctor, Player(1));
    TEntCharacter* visitor = Visitor();
    // The saved strike loaded, then its blow: the record it strikes with,
    // by the scale it drains (0 Loyalty, 1 Smarts).
    auto loadAndStrike = [&](const std::string& saved) -> int {
        for (int32_t scale : {kScaleLoyalty, kScaleSmarts}) visitor->SetScale(scale, 100.0f);
        doctor->SetScale(kScaleEndurance, 60.0f);
        chartest::ReadText(saved, [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(Manager().Load(in))); });
        Manager().PostLoad();
        auto* loaded = dynamic_cast<TShowBriefcaseOrder*>(Manager().FindOrderByType(27));
        if (!loaded) return -1;
        EXPECT_FALSE(loaded->Process(doctor));
        loaded->Cancel();
        if (visitor->GetScale(kScaleLoyalty) < 100.0f) return 0;
        return visitor->GetScale(kScaleSmarts) < 100.0f ? 1 : -1;
    };
    for (int drawn = 0; drawn < 2; ++drawn) {
        // The assignment draws the record; a draw at the load would give the other.
        for (uint32_t seed = 1; SeedGamePick(seed, 2) != uint32_t(drawn); ++seed) {}
        auto* order = new TShowBriefcaseOrder(visitor);
        Manager().AssignMinion(doctor, order);
        std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
        EXPECT_NE(text.find("WeakenData=" + std::to_string(drawn) + "\n"), std::string::npos) << text;
        doctor->LeaveOrder(); // the order ends with its last minion
        // Saved the moment before its blow.
        const size_t state = text.find("ShowBriefcaseState=");
        ASSERT_NE(state, std::string::npos) << text;
        text.replace(state, text.find('\n', state) - state, "ShowBriefcaseState=3");
        for (uint32_t seed = 1; SeedGamePick(seed, 2) == uint32_t(drawn); ++seed) {}
        EXPECT_EQ(loadAndStrike(text), drawn);
        // An older save without the record draws one, as before.
        std::string older = text.substr(0, text.find("WeakenData="));
        older += text.substr(text.find('\n', text.find("WeakenData=")) + 1);
        for (uint32_t seed = 1; SeedGamePick(seed, 2) == uint32_t(drawn); ++seed) {}
        EXPECT_EQ(loadAndStrike(older), 1 - drawn);
    }
}

} // namespace
