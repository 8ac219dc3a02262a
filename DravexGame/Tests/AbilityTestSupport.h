#pragma once
// The fixture of the henchman ability tests: a 16 x 16 grid, the local
// player and a basic minion description; the ability table and the
// entities are reset afterwards.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/GUI/EntityDispatchState.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/WorldLayout.h"

#include <string>

namespace abilitytest {

// The game's GUI controller over "Default", as a targeted ability finds it:
// the ability's targeting state goes above it. End (before the entities
// go: the targeting holds the henchman) takes it down again.
class TTargetingGui {
public:
    TTargetingGui() {
        SetGameGuiController(&mGui);
        mGui.PushUIState(&GetDefaultUIState(), -1);
    }
    ~TTargetingGui() { End(); }
    TTargetingGui(const TTargetingGui&) = delete;
    TTargetingGui& operator=(const TTargetingGui&) = delete;
    void End() {
        if (GetGameGuiController() != &mGui) return;
        mGui.PopToUIState(nullptr);
        GetEntityDispatchState().SetDispatchHandler(nullptr);
        SetGameGuiController(nullptr);
    }
    // The targeting state's click with the button (1 dispatches, 0 leaves);
    // false when the state is not on top or refuses it.
    bool Click(int button) {
        if (mGui.GetUIState(-1) != &GetEntityDispatchState()) return false;
        TClickActionChoice choice = GetEntityDispatchState().GetClickAction(button);
        if (!choice.mEnabled || !choice.mAction) return false;
        choice.mAction->Execute(&mGui);
        return true;
    }
    TWorldGuiController mGui;
};

constexpr uint32_t kBasic = 100;

class TAbilityFixture : public minionstest::TMinionFixture {
protected:
    // The test's changes to the shared ability table go with it.
    minionstest::THenchmanAbilityTableKeeper mAbilityTable;
    void SetUp() override {
        TMinionFixture::SetUp();
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(16, 16);
        mPlayer = MakeLocalPlayer();
        AddMinionDescription(kBasic, "Basic");
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseWorldGrid();
        TMinionFixture::TearDown();
    }
    // A new order of the type read from the record text and resolved.
    template <class Order>
    static Order* LoadOrder(int32_t type, const std::string& text) {
        auto* order = static_cast<Order*>(CreateMinionOrder(type));
        enttest::TTextSource source(text);
        order->Load(source.Filter());
        order->PostLoad();
        return order;
    }
    TPlayer* mPlayer = nullptr;
};

} // namespace abilitytest
