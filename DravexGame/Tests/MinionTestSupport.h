#pragma once
// Shared set-up of the minion and minion-order tests: the player fixture
// with a running game clock, a game task manager with the order manager and
// its standing orders, and minion descriptions of the test's own.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <string>

namespace minionstest {

// The game's random pick among n right after the generator is seeded:
// ((draw & 0xFFFF) x n) >> 16. The generator is seeded with the seed too.
inline size_t SeedGamePick(uint32_t seed, uint32_t n) {
    TMTRand probe;
    probe.SetSeed(seed);
    GetGameRandom().SetSeed(seed);
    return size_t((n * (probe.iRand32() & 0xFFFF)) >> 16);
}

// The henchman ability table as it stood when the keeper was made, put back
// when it goes: the table is shared by the whole program, and tests change
// its costs, rewards and recharge times (directly or through a henchman
// description).
class THenchmanAbilityTableKeeper {
public:
    THenchmanAbilityTableKeeper() {
        for (int32_t i = 0; i < kHenchmanAbilityCount; ++i) mRows[i] = GetHenchmanAbility(i);
    }
    ~THenchmanAbilityTableKeeper() {
        for (int32_t i = 0; i < kHenchmanAbilityCount; ++i) GetHenchmanAbility(i) = mRows[i];
    }
    THenchmanAbilityTableKeeper(const THenchmanAbilityTableKeeper&) = delete;
    THenchmanAbilityTableKeeper& operator=(const THenchmanAbilityTableKeeper&) = delete;

private:
    THenchmanAbility mRows[kHenchmanAbilityCount];
};

class TMinionFixture : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        CreateGameTaskManager();
        CreateSpecialEffectsGlobals(nullptr);
        CreateMinionOrderManager();
        SetMinionOrderGroupCounter(0);
    }
    void TearDown() override {
        DestroyAllEntities();
        DestroyMinionOrderManager();
        DestroySpecialEffectsGlobals();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TEquipmentSupply::Reset();
        TPlayerFixture::TearDown();
    }
    TMinionOrderManager& Manager() { return *GetMinionOrderManager(); }

    // A minion description of the class with full scales of 100.
    TEntityDescription* AddMinionDescription(uint32_t id, const char* minionClass, const std::string& more = "") {
        return AddDescription(id, "Minion",
                              std::string("Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n") +
                                  "AdvancementSchemeType=" + minionClass + "\n" + more);
    }
    TEntMinion* AddMinion(uint32_t descriptionID, TPlayer* player = nullptr,
                          const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        auto* minion =
            dynamic_cast<TEntMinion*>(CreateEntity(descriptionID, position, kIdentityOrientation, NewEntityID()));
        EXPECT_NE(minion, nullptr);
        minion->AddToGame(player);
        return minion;
    }

    enttest::TRunningGameClock mClock;
};

// An order whose answers the test sets; it records whom it was asked about
// and whom it worked on.
class TTestOrder : public TMinionOrder {
public:
    int32_t GetOrderType() const override { return 3; }
    TString GetName() const override { return "Test"; }
    TString GetStatusText(TEntMinion*) const override { return "Testing"; }
    int32_t GetPriority() override { return mPriority; }
    int32_t GetAssignedPriority() override { return mAssignedPriority; }
    float GetSuitability(TEntMinion* minion) override {
        mAsked.push_back(minion);
        auto found = mSuitability.find(minion);
        return found != mSuitability.end() ? found->second : mDefaultSuitability;
    }
    int32_t GetRequiredMinions() override { return mRequired; }
    uint32_t GetPreparationFlags() const override { return mPreparationFlags; }
    bool Process(TEntMinion* minion) override {
        mWorked.push_back(minion);
        return false;
    }

    int32_t mPriority = 500;
    int32_t mAssignedPriority = 500;
    int32_t mRequired = kUnlimitedMinions;
    uint32_t mPreparationFlags = 0;
    float mDefaultSuitability = -1.0f;
    std::map<TEntMinion*, float> mSuitability;
    std::vector<TEntMinion*> mAsked;
    std::vector<TEntMinion*> mWorked;
};

} // namespace minionstest
