// The entity shortcuts run as the game registers them, looked up by name in
// the shortcut manager: moving the selection, finding a worker of the
// selected object, the henchman's three abilities, stepping through the
// henchmen and opening the statistics.
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Input.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Tools.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Tests/ShortcutFileTestSupport.h"
#include "MinionTestSupport.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <initializer_list>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace minionstest;

constexpr uint32_t kHenchman = 88101;
constexpr uint32_t kBench = 88102;
constexpr uint32_t kCrate = 88103;
constexpr uint32_t kWorker = 88104;
constexpr uint32_t kFixture = 88105;

const char* const kTwoSeats = "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,1,0\n"
                              "Hotspot\nHotspotName=Hotspot02\nHotspotPosition=0,-1,0\n"
                              "NumInteractionSlots=2\n"
                              "InteractionReason=Working\nHotspotName=Hotspot01\n"
                              "InteractionReason=Working\nHotspotName=Hotspot02\n";

class GameShortcutHandlerTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        OpenGrid(32, 32);
        shortcuttest::BeginShortcutFiles(mDir);
        mDir.WriteFile("Resource/Default.con", "");
        shortcuttest::MountShortcutFiles(mDir);
        RegisterGameShortcuts();
        SetGameGuiController(&mController);
        mController.PushUIState(&GetDefaultUIState(), -1);
        selectiontest::UseSelectionManager();
    }
    void TearDown() override {
        mController.PopToUIState(nullptr);
        SetGameGuiController(nullptr);
        selectiontest::EndSelectionManager();
        DestroyShortcutManager();
        shortcuttest::EndShortcutFiles();
        TMinionFixture::TearDown();
    }
    static void Run(const char* name) {
        TShortcut* shortcut = GetShortcutManager().FindShortcut(name);
        ASSERT_NE(shortcut, nullptr) << name;
        shortcut->Execute();
    }
    TEntHenchman* Henchman(const char* abilities = "") {
        if (!FindEntityDescription(kHenchman))
            AddDescription(kHenchman, "Henchman",
                           std::string("Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                                       "AdvancementSchemeType=Henchman\n") +
                               abilities);
        return dynamic_cast<TEntHenchman*>(AddMinion(kHenchman, GetGameSession()->GetLocalPlayer()));
    }
    TEntity* First() const { return GetSelectionManager()->GetFirstSelectedEntity(); }

    TScratchDir mDir;
    TWorldGuiController mController{true};
};

TEST_F(GameShortcutHandlerTest, MoveObjectMovesTheSelectedItemAndNothingWithoutASelection) {
    Run("MoveObject");
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "nothing selected";
    AddDescription(kCrate, "Item", "ItemType=PackedCrate\n");
    auto* crate = dynamic_cast<TEntItem*>(Make(kCrate, TVector3(5.0f, 5.0f, 0.0f)));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(GetGameSession()->GetLocalPlayer());
    selectiontest::SelectOnly(crate);
    Run("MoveObject");
    ASSERT_EQ(mController.GetUIState(-1), &GetMoveObjectState());
    EXPECT_EQ(GetTopMoveObjectStateObject(), crate);
    EXPECT_NE(dynamic_cast<TItemMover*>(GetMoveObjectState().GetMover()), nullptr);
}

// The worker is the ((r & 0xFFFF) x n) >> 16-th of the slots' users; the
// object and then the worker are selected.
TEST_F(GameShortcutHandlerTest, FindWorkerSelectsTheObjectAndTheRandomlyPickedUserOfItsSlots) {
    AddDescription(kBench, "Object", kTwoSeats);
    AddMinionDescription(kWorker, "Worker");
    auto* bench = dynamic_cast<TEntObject*>(Make(kBench, TVector3(8.0f, 8.0f, 0.0f)));
    ASSERT_NE(bench, nullptr);
    selectiontest::SelectOnly(bench);
    Run("FindWorker");
    EXPECT_EQ(First(), bench) << "nobody at work: the selection stays";

    std::vector<TEntity*> workers;
    for (int32_t slot = 0; slot < 2; ++slot) {
        workers.push_back(AddMinion(kWorker));
        ASSERT_TRUE(bench->StartInteraction(workers.back(), slot));
    }
    bool picked[2] = {false, false};
    for (uint32_t seed : {1u, 7u, 99u, 12345u, 4242u, 31337u}) {
        SCOPED_TRACE(seed);
        const size_t expected = SeedGamePick(seed, 2);
        picked[expected] = true;
        selectiontest::SelectOnly(bench);
        Run("FindWorker");
        EXPECT_EQ(First(), bench);
        EXPECT_TRUE(GetSelectionManager()->IsSelected(workers[expected]));
        EXPECT_FALSE(GetSelectionManager()->IsSelected(workers[1 - expected]));
    }
    EXPECT_TRUE(picked[0] && picked[1]) << "the seeds reach both workers";
    selectiontest::SelectOnly(workers[0]);
    Run("FindWorker");
    EXPECT_EQ(First(), workers[0]) << "a character is no object: nothing happens";
}

TEST_F(GameShortcutHandlerTest, EachAbilityKeyUsesItsOwnSlotOfTheSelectedHenchman) {
    const struct {
        const char* name;
        int slot;
    } keys[] = {{"ActivateHenchmanAbility1", 0}, {"ActivateHenchmanAbility2", 1}, {"ActivateHenchmanAbility3", 2}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        // A fresh henchman whose three slots hold the same learned ability,
        // so that only the key tells which slot is used.
        TEntHenchman* henchman = Henchman("SpecialAbility=Grenade Jig\n");
        ASSERT_NE(henchman, nullptr);
        for (int slot = 0; slot < 3; ++slot) {
            henchman->Slot(slot).mAbility = henchman->GetSlot(0).GetAbilityIndex();
            henchman->Slot(slot).mTrainingComplete = true;
        }
        Run(key.name);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_LE(henchman->GetSlot(slot).mTimeUntilNextUse, 0.0f) << "not selected: slot " << slot;
        selectiontest::SelectOnly(henchman);
        Run(key.name);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(henchman->GetSlot(slot).mTimeUntilNextUse > 0.0f, slot == key.slot) << "slot " << slot;
    }
}

TEST_F(GameShortcutHandlerTest, CyclingStepsThroughTheLocalPlayersHenchmenBothWaysAndWraps) {
    Run("CycleHenchmenForwards");
    EXPECT_EQ(First(), nullptr) << "no henchman";
    std::vector<TEntity*> henchmen;
    for (int i = 0; i < 3; ++i) henchmen.push_back(Henchman());
    AddMinion(kHenchman, MakeFullPlayer(88001)); // another player's
    std::vector<TEntity*> order;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (std::find(henchmen.begin(), henchmen.end(), entity) != henchmen.end()) order.push_back(entity);
    });
    ASSERT_EQ(order.size(), 3u);
    selectiontest::SelectOnly(order[2]);
    const struct {
        const char* name;
        size_t to;
    } steps[] = {{"CycleHenchmenForwards", 0},
                 {"CycleHenchmenForwards", 1},
                 {"CycleHenchmenBackwards", 0},
                 {"CycleHenchmenBackwards", 2}};
    for (const auto& step : steps) {
        Run(step.name);
        EXPECT_EQ(First(), order[step.to]) << step.name << " to " << step.to;
    }
}

TEST_F(GameShortcutHandlerTest, ZoomToEntityOpensTheSelectedEntitysStatisticsAndClosesThemAgain) {
    Run("ZoomToEntity");
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "nothing selected";
    TEntHenchman* henchman = Henchman();
    selectiontest::SelectOnly(henchman);
    Run("ZoomToEntity");
    ASSERT_EQ(mController.GetUIState(-1), &GetEntityStatsState());
    EXPECT_EQ(GetEntityStatsState().GetEntity(), henchman);
    Run("ZoomToEntity");
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "a second press closes them";
}

// Delete on the selection: a built object is marked for deletion and a
// second press withdraws the mark; a blueprint goes at once; an object the
// player may not destroy stays as it was. Each order taken posts the event.
TEST_F(GameShortcutHandlerTest, DeleteMarksABuiltObjectDestroysABlueprintAndLeavesARefusingOneAlone) {
    AddDescription(kBench, "Object", kTwoSeats);
    AddDescription(kFixture, "Object", "NotPlayerDestructable\n");
    auto objectAt = [&](uint32_t description, float x, int32_t status) {
        auto* object = dynamic_cast<TEntObject*>(Make(description, TVector3(x, 8.0f, 0.0f)));
        EXPECT_NE(object, nullptr);
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        object->SetStatus(status);
        return object;
    };
    auto deletes = [&](TEntity* entity) {
        selectiontest::SelectOnly(entity);
        GetATNManager()->ClearEvents();
        Run("DeleteObject");
        int posted = 0;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
            posted += event.GetEvent() == EVENT_UI_ORDER_OBJECTDELETE;
        return posted;
    };

    TEntObject* built = objectAt(kBench, 8.0f, 0);
    EXPECT_EQ(deletes(built), 1);
    EXPECT_EQ(built->GetStatus(), 3);
    EXPECT_EQ(deletes(built), 1);
    EXPECT_EQ(built->GetStatus(), built->ComputeStatus()) << "the mark withdrawn";

    TEntObject* fixed = objectAt(kFixture, 12.0f, 0);
    EXPECT_EQ(deletes(fixed), 0);
    EXPECT_EQ(fixed->GetStatus(), 0);

    TEntObject* blueprint = objectAt(kBench, 16.0f, 8);
    blueprint->AddRef();
    EXPECT_EQ(deletes(blueprint), 1);
    EXPECT_TRUE(blueprint->IsDestroyed());
    blueprint->Release();
}

// Ctrl L: the load and save screen right above "Default"; pressed again
// while it is on top, nothing changes.
TEST_F(GameShortcutHandlerTest, LoadSaveGameShowsTheScreenAboveDefaultOnce) {
    Run("LoadSaveGame");
    const int top = mController.GetTopUIStateIndex();
    EXPECT_EQ(mController.GetUIState(-1), &GetLoadSaveUIState());
    EXPECT_EQ(mController.GetUIState(top - 1), &GetDefaultUIState());
    Run("LoadSaveGame");
    EXPECT_EQ(mController.GetTopUIStateIndex(), top);
    mController.PopToUIState(&GetDefaultUIState());
}

// The debug switches: the controller's 2D world leaves the render list and
// comes back; the renderer's tool flags flip; the tree depth stays within
// -1 and 16, each change in the graphics log.
TEST_F(GameShortcutHandlerTest, DebugSwitchesToggleTheGuiWorldTheToolFlagsAndTheTreeDepth) {
    T2DWorld* world = &mController;
    ASSERT_FALSE(FindRenderWorld(world));
    Run("ToggleGui");
    EXPECT_TRUE(FindRenderWorld(world));
    Run("ToggleGui");
    EXPECT_FALSE(FindRenderWorld(world));
    Run("ToggleGui");
    EXPECT_TRUE(FindRenderWorld(world));
    RemoveRenderWorld(world);

    const struct {
        const char* name;
        uint32_t flag;
    } flags[] = {{"ToggleWireframe", 2u}, {"ToggleBoundingBoxes", 1u}, {"DisableBumpSkinning", 4u}};
    for (const auto& c : flags) {
        const uint32_t before = TTools::GetFlags();
        Run(c.name);
        EXPECT_EQ(TTools::GetFlags(), before ^ c.flag) << c.name;
        Run(c.name);
        EXPECT_EQ(TTools::GetFlags(), before) << c.name;
    }

    for (int press = 0; press < 20; ++press) Run("DecreaseTreeDrawDepth");
    EXPECT_EQ(g_iTreeDepthToDrawTo, -1);
    for (int press = 0; press < 20; ++press) Run("IncreaseTreeDrawDepth");
    EXPECT_EQ(g_iTreeDepthToDrawTo, 16);
    const TGraphicsCall* last = TGraphicsLog::Get().Last("TTools::SetTreeDepth");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->mArgs, std::vector<float>{16.0f});
}

// --- Debug commands at the cursor ---

// The shortcuts at the cursor: the game's input started, the controller
// open, the camera looking down on the middle of a ground that the pick
// finds, the pointer moved through mouse frames.
class DebugAtCursorTest : public GameShortcutHandlerTest {
protected:
    void SetUp() override {
        GameShortcutHandlerTest::SetUp();
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "dbody.gr2") {
                text = "Bounds=-0.6,-0.6,0,0.6,0.6,2\n";
                return true;
            }
            if (std::string(name) != "dground.gr2") return false;
            text = "Bounds=-100,-100,-1,100,100,0\n";
            return true;
        });
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=DGround\nFilename=dground.gr2\n", "88120_DGround.desc");
        TEntity* ground = Make(88120, TVector3(0.0f, 0.0f, 0.0f));
        ground->AddToGame(nullptr);
        mouseframetest::PutInScene(ground, "dground.gr2");
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
        ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
        mController.Initialize(nullptr, GetGameInput()->mMouse, GetGameInput()->mKeyboardBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        GetGameCamera().SetView(TVector3(16.0f, 4.0f, 16.0f), TVector3(16.0f, 16.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
        // The first frame gives the scene the view; the pointer then moves
        // so that the pick runs again.
        Frame();
        mouseframetest::MouseFrame(mController, *GetGameInput()->mMouse, TVector2(0.4f, 0.4f));
        Frame();
    }
    void TearDown() override {
        mController.Close();
        StopGameInput();
        TScreen::Close3D();
        TElementClump::SetModelSource(nullptr);
        GameShortcutHandlerTest::TearDown();
    }
    void Frame() { mouseframetest::MouseFrame(mController, *GetGameInput()->mMouse, TVector2(0.5f, 0.5f)); }
    // The pointer over the square at the height.
    void Point(int column, int row, float height) {
        mouseframetest::MouseFrame(mController, *GetGameInput()->mMouse,
                                   mouseframetest::DeviceOfSquare(column, row, height));
    }
    // Holds the modifiers, presses the key, and lets the controller's
    // keyboard pass run the shortcut the key is bound to.
    void Press(std::initializer_list<TKey> modifiers, TKey key) {
        TKeyboard* keyboard = GetGameInput()->mInput->GetKeyboard();
        for (TKey modifier : modifiers) keyboard->KeyDown(modifier);
        keyboard->KeyDown(key);
        PollGameInput();
        mController.ProcessGuiKeyboard();
        keyboard->KeyUp(key);
        for (TKey modifier : modifiers) keyboard->KeyUp(modifier);
        PollGameInput();
    }
    static TVector3 Cursor() { return *GetGameGuiController()->UpdateCursorPick(); }
};

// Ctrl E: a napalm blast of ten points without a source, started where the
// cursor points.
TEST_F(DebugAtCursorTest, ExplosionStartsANapalmBlastAtTheCursor) {
    GetShortcutManager().SetCategoryEnabled("Debug", true); // as the game's frame does while debugging is on
    auto* napalm = new TExplosionParameters;
    napalm->LoadStringA(TString("sEffectName=NAPALM,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                                "iSquaresToFill=1,iCentreParticles=0"));
    AddEffectParameters(napalm);
    ASSERT_NE(mController.UpdateCursorPick(), nullptr);
    Press({KEY_LCONTROL}, 18); // E
    TEffectInterfaceManager* effects = GetEffectInterfaceManager();
    ASSERT_NE(effects, nullptr);
    ASSERT_GT(effects->GetNumChildren(), 0);
    auto* blast = dynamic_cast<TSFXExplosion*>(effects->GetChild(effects->GetNumChildren() - 1));
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->m_uEffectType, SFX_NAPALM);
    EXPECT_FLOAT_EQ(blast->m_fDamage, 10.0f);
    EXPECT_EQ(blast->m_uDamageScale, 0u);
    EXPECT_NEAR(blast->m_vPosition.x, Cursor().x, 1e-4f);
    EXPECT_NEAR(blast->m_vPosition.y, Cursor().y, 1e-4f);
    ShutdownEffectInterface();
}

// W: a worker of description 100 comes ashore at the nearest spawn point
// and walks to the cursor point; without a spawn point nobody comes.
TEST_F(DebugAtCursorTest, AConstructionWorkerComesFromTheNearestSpawnPointAndWalksToTheCursor) {
    GetShortcutManager().SetCategoryEnabled("Debug", true);
    AddMinionDescription(100, "Basic");
    AddDescription(88121, "Spawn", "---\n---\nSpawnType=0\nAcceptsEscapees=true\n");
    auto workers = [] {
        std::vector<TEntMinion*> found;
        for (TEntMinion* minion : GetMinionsInTableOrder())
            if (minion->GetDescription()->GetDescriptionID() == 100) found.push_back(minion);
        return found;
    };
    Press({}, 17); // W
    EXPECT_TRUE(workers().empty()) << "no spawn point";
    TEntity* far = Make(88121, TVector3(40.0f, 40.0f, 0.0f));
    TEntity* near = Make(88121, TVector3(20.0f, 12.0f, 0.0f));
    far->AddToGame(nullptr);
    near->AddToGame(nullptr);
    Press({}, 17);
    ASSERT_EQ(workers().size(), 1u);
    TEntMinion* worker = workers().front();
    EXPECT_EQ(worker->GetPlayer(), GetGameSession()->GetLocalPlayer());
    EXPECT_NEAR(worker->GetPosition().x, static_cast<TEntSpawn*>(near)->GetSpawnPosition().x, 1e-4f);
    EXPECT_NEAR(worker->GetPosition().y, static_cast<TEntSpawn*>(near)->GetSpawnPosition().y, 1e-4f);
    auto* order = dynamic_cast<TMoveToLocationOrder*>(worker->GetOrder());
    ASSERT_NE(order, nullptr);
    EXPECT_NEAR(order->GetTarget().x, Cursor().x, 1e-4f);
    EXPECT_NEAR(order->GetTarget().y, Cursor().y, 1e-4f);
}

// Ctrl T on the entity under the cursor: a henchman gains ten evil points;
// a minion that can train finishes the training of its first scheme; a
// minion without schemes stays as it was.
TEST_F(DebugAtCursorTest, CompleteTrainingGivesAHenchmanPointsAndFinishesAMinionsTraining) {
    GetShortcutManager().SetCategoryEnabled("Debug", true);
    AddMinionDescription(88122, "Basic", "AdvancementRoute=88104\nAdvancementRoute=88101\n");
    AddMinionDescription(kWorker, "Worker");
    TEntHenchman* henchman = Henchman();
    TEntMinion* trainee = AddMinion(88122, GetGameSession()->GetLocalPlayer());
    TEntMinion* plain = AddMinion(kWorker, GetGameSession()->GetLocalPlayer());
    const int columns[3] = {6, 8, 10};
    TEntity* bodies[3] = {henchman, trainee, plain};
    for (int i = 0; i < 3; ++i) {
        bodies[i]->SetPosition(TVector3(2.0f * float(columns[i]), 16.0f, 0.0f));
        mouseframetest::PutInScene(bodies[i], "dbody.gr2");
    }
    auto under = [&](TEntity* entity) {
        for (int i = 0; i < 3; ++i)
            if (bodies[i] == entity) Point(columns[i], 8, 1.0f);
        ASSERT_EQ(mController.GetEntityUnderCursor(), entity);
    };
    under(henchman);
    const float points = henchman->GetEvilPoints();
    Press({KEY_LCONTROL}, 20); // T
    EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), points + 10.0f);
    under(trainee);
    ASSERT_EQ(trainee->GetAdvancementScheme(), -1);
    Press({KEY_LCONTROL}, 20);
    EXPECT_EQ(trainee->GetAdvancementScheme(), 0);
    EXPECT_FLOAT_EQ(trainee->GetAdvancementProgress()[0].mProgress, 100.0f);
    EXPECT_FLOAT_EQ(trainee->GetAdvancementProgress()[1].mProgress, 0.0f);
    under(plain);
    Press({KEY_LCONTROL}, 20);
    EXPECT_EQ(plain->GetAdvancementScheme(), -1);
    EXPECT_TRUE(plain->GetAdvancementProgress().empty());
}

// Ctrl C with a local player: the player's Dravexes in turn become the
// selection and the camera flies to each; another player's is passed over.
TEST_F(DebugAtCursorTest, ControlCSelectsThePlayersNextDravexAndFliesToIt) {
    AddDescription(88123, "Dravex", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    std::vector<TEntity*> own;
    for (float x : {4.0f, 8.0f}) {
        own.push_back(Make(88123, TVector3(x, x - 1.0f, 0.0f)));
        own.back()->AddToGame(local);
    }
    Make(88123, TVector3(12.0f, 12.0f, 0.0f))->AddToGame(MakeFullPlayer(88002));
    std::vector<TEntity*> order;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (std::find(own.begin(), own.end(), entity) != own.end()) order.push_back(entity);
    });
    ASSERT_EQ(order.size(), 2u);
    std::vector<TVector3> looks;
    for (TEntity* expected : {order[0], order[1], order[0]}) {
        Press({KEY_LCONTROL}, 46); // C
        EXPECT_EQ(First(), expected);
        EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFly);
        TVector3 from, to;
        GetGameCamera().GetFlyDestination(from, to);
        looks.push_back(to);
    }
    // The flights look at the two avatars from the same angle.
    const TVector3 step(order[1]->GetPosition().x - order[0]->GetPosition().x,
                        order[1]->GetPosition().y - order[0]->GetPosition().y, 0.0f);
    EXPECT_NEAR(looks[1].x - looks[0].x, step.x, 1e-3f);
    EXPECT_NEAR(looks[1].y - looks[0].y, step.y, 1e-3f);
    EXPECT_NEAR(looks[2].x, looks[0].x, 1e-3f);
}

// Ctrl V: the local player's avatar queues acting evil at the object of its
// room that has a place for it; another player's avatar does not answer.
TEST_F(DebugAtCursorTest, ControlVSendsTheLocalAvatarToActEvilAtAnObjectOfItsRoom) {
    GetShortcutManager().SetCategoryEnabled("Debug", true);
    AddDescription(88124, "Dravex", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    AddDescription(88125, "Room", "ObjName=Lair\n---\n---\nRoomType=Lair\nUnitCost=100\n---\n");
    AddDescription(88126, "Object",
                   "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,1,0\nNumInteractionSlots=1\n"
                   "InteractionReason=BeingEvil\nHotspotName=Hotspot01\n");
    auto* floor =
        dynamic_cast<TEntSceneryDescription*>(AddDescription(88127, "Scenery", "ObjName=Floor\n---\n---\n---\n---\n"));
    ASSERT_NE(floor, nullptr);
    floor->mIsWalkable = true;
    std::vector<TGridTile*> tiles;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) tiles.push_back(GetWorldGrid().GetTile(column, row));
    for (TGridTile* tile : tiles) tile->mDescription = floor;
    GetWorldGrid().UpdateNeighbourLinks(0, 7, 0, 7);
    ASSERT_NE(CreateRoomFromTiles(tiles, 88125, GetGameSession()->GetNeutralPlayer(), nullptr), nullptr);
    auto* desk = dynamic_cast<TEntObject*>(Make(88126, TVector3(6.0f, 6.0f, 0.0f)));
    ASSERT_NE(desk, nullptr);
    desk->AddToGame(nullptr);
    // Standing on its square as a placement leaves it.
    TGridTile* square = GetWorldGrid().GetTile(3, 3);
    desk->GetCoveredTiles().push_back(square);
    square->mOccupant = desk;
    GetWorldGrid().AddEntityToBuckets(desk);
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    auto* foreign = dynamic_cast<TEntDravex*>(Make(88124, TVector3(4.0f, 4.0f, 0.0f)));
    foreign->AddToGame(MakeFullPlayer(88003));
    auto* avatar = dynamic_cast<TEntDravex*>(Make(88124, TVector3(2.0f, 2.0f, 0.0f)));
    ASSERT_NE(avatar, nullptr);
    avatar->AddToGame(local);
    local->SetDravexEntityID(avatar->GetEntityID()); // as the level names the player's avatar
    Press({KEY_LCONTROL}, 47);                       // V
    auto* interact = dynamic_cast<TCEntityActionInteract*>(avatar->FindActionOfType(kActionInteract));
    ASSERT_NE(interact, nullptr);
    EXPECT_EQ(interact->GetObjectID(), desk->GetEntityID());
    EXPECT_EQ(foreign->FindActionOfType(kActionInteract), nullptr);
    avatar->ClearActions(0);
    square->mOccupant = nullptr;
}

// Ctrl Alt M asks the sound library for its toolbar; with no sound manager
// running the library answers with its box.
TEST_F(DebugAtCursorTest, ControlAltMAsksTheSoundLibraryForItsToolbar) {
    GetShortcutManager().SetCategoryEnabled("Debug", true);
    Win32ClearMessageBoxScript();
    Press({KEY_LCONTROL, KEY_LMENU}, 50); // M
    ASSERT_EQ(Win32MessageBoxLog().size(), 1u);
    EXPECT_EQ(Win32MessageBoxLog().back().caption, "Sound Toolbar!");
    Press({KEY_LCONTROL}, 50);
    EXPECT_EQ(Win32MessageBoxLog().size(), 1u) << "Ctrl M alone makes a minion, not the toolbar";
    Win32ClearMessageBoxScript();
}

// With the sound running, Ctrl Alt M opens the sound library's toolbar; a
// second press while it is open starts no second one (each toolbar would
// take one of the two scripted answers).
TEST_F(DebugAtCursorTest, ASecondControlAltMStartsNoSecondSoundToolbar) {
    GetShortcutManager().SetCategoryEnabled("Debug", true);
    // The sound's settings in a bank of their own.
    mDir.WriteFile("Sound/audio.cfg", "[GenericX86]\nStreams=8\n[Audio]\n");
    mDir.WriteFile("sound.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n");
    shortcuttest::Manager().RegisterFactory(&TIniFile::mFactory);
    typedef TResourceManager_I::TName TName;
    shortcuttest::Manager().AddBank(0, TName((mDir / "Sound").c_str()), TName((mDir / "sound.rre").c_str()), true,
                                    TName());
    TSfxManagerOutputConfiguration output;
    output.mOutputEnabled = false;
    SfxManager.Init(output);
    std::atomic<int> shown{0};
    std::atomic<bool> release{false};
    struct TUndo {
        std::function<void()> mUndo;
        ~TUndo() { mUndo(); }
    } undo{[&] {
        release = true;
        for (int i = 0; i < 2000 && TSoundDialogs::Data.mToolbarOpen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Win32ClearControlScripts();
        SfxManager.Close();
        SubBandManager.EnableOutput(true);
        shortcuttest::Manager().UnregisterFactory(&TIniFile::mFactory);
    }};
    ASSERT_TRUE(SfxManager.IsInitialised());
    for (int answer = 0; answer < 2; ++answer)
        Win32PushDialogScript([&](HWND window) {
            ++shown;
            while (!release) std::this_thread::yield();
            SendMessageA(window, WM_CLOSE, 0, 0);
        });
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    Press({KEY_LCONTROL, KEY_LMENU}, 50); // M
    ASSERT_TRUE(waitFor([&] { return shown == 1; }));
    Press({KEY_LCONTROL, KEY_LMENU}, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(shown, 1) << "one toolbar while it is open";
    release = true;
    EXPECT_TRUE(waitFor([] { return TSoundDialogs::Data.mToolbarOpen == 0; }));
    EXPECT_EQ(shown, 1);
}

} // namespace
