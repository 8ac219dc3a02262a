// The entity shortcuts run as the game registers them, looked up by name in
// the shortcut manager: moving the selection, finding a worker of the
// selected object, the henchman's three abilities, stepping through the
// henchmen and opening the statistics.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/EntityStatsState.h"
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
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Tests/ShortcutFileTestSupport.h"
#include "MinionTestSupport.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <algorithm>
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
        TMTRand probe;
        probe.SetSeed(seed);
        const size_t expected = size_t((2u * (probe.iRand32() & 0xFFFF)) >> 16);
        picked[expected] = true;
        GetGameRandom().SetSeed(seed);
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

} // namespace
