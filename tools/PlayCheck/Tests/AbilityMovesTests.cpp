// The random player's ability moves select a henchman by the keys the game
// cycles the player's henchmen with: the presses it counts reach him
// through the game's own cycle from any selection.
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kHenchman = 150;

class AbilityMovesTest : public abilitytest::TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        selectiontest::UseSelectionManager();
        AddDescription(kHenchman, "Henchman", "Health=100\nAdvancementSchemeType=Henchman\n");
        for (int i = 0; i < 5; ++i) mHenchmen.push_back(AddMinion(kHenchman, mPlayer));
    }
    void TearDown() override {
        selectiontest::EndSelectionManager();
        TAbilityFixture::TearDown();
    }
    std::vector<TEntity*> mHenchmen;
};

TEST_F(AbilityMovesTest, TheCountedPressesReachEachHenchmanFromAnySelection) {
    std::vector<TEntity*> starts = mHenchmen;
    starts.push_back(nullptr);
    for (TEntity* start : starts)
        for (TEntity* wanted : mHenchmen) {
            SCOPED_TRACE(testing::Message()
                         << "from " << (start ? start->GetEntityID() : 0u) << " to " << wanted->GetEntityID());
            if (start)
                selectiontest::SelectOnly(start);
            else
                GetSelectionManager()->DeselectAll();
            const auto [presses, shifted] = playcheck::PressesToSelect(wanted);
            ASSERT_GE(presses, 0);
            EXPECT_LE(presses, start ? 2 : 3) << "the shorter way round the cycle of five";
            // Tab cycles backwards, Shift+Tab forwards, as the shortcuts do.
            for (int i = 0; i < presses; ++i) SelectNextEntityOfType(ET_Henchman, shifted, mPlayer, false);
            EXPECT_EQ(GetFirstSelectedEntity(), wanted);
        }
}

TEST_F(AbilityMovesTest, AnotherSidesHenchmanIsOutsideThePlayersCycle) {
    TEntity* theirs = AddMinion(kHenchman, MakeFullPlayer(3));
    EXPECT_EQ(playcheck::PressesToSelect(theirs).first, -1);
}

} // namespace
