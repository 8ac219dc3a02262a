#pragma once
// The fixture of the henchman ability tests: a 16 x 16 grid, the local
// player and a basic minion description; the ability table and the
// entities are reset afterwards.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/WorldLayout.h"

#include <string>

namespace abilitytest {

constexpr uint32_t kBasic = 100;

class TAbilityFixture : public minionstest::TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(16, 16);
        mPlayer = MakeLocalPlayer();
        AddMinionDescription(kBasic, "Basic");
    }
    void TearDown() override {
        ResetHenchmanAbilityTable();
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
