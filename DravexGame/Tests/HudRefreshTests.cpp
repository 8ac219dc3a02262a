// The HUD refresh requests that the game's changes leave for the
// controller's next update.
#include "DravexGame/GUI/WorldGuiController.h"
#include "PlayerTestSupport.h"

using namespace enttest;

namespace {

// Checks that adding a minion or henchman to the game, or destroying a minion, sets that kind's
// refresh flag on the global controller and no other. The flags accumulate, so they are cleared
// between steps.
class HudRefreshTest : public TPlayerFixture {};

TEST_F(HudRefreshTest, MinionsAndHenchmenRequestTheirOwnCounts) {
    AddDescription(150, "Henchman");
    AddDescription(151, "Minion");
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    TPlayer* player = MakeLocalPlayer();
    TEntity* minion = Make(151);
    minion->AddToGame(player);
    EXPECT_EQ(controller.mRefreshFlags, uint32_t(TWorldGuiController::RefreshMinions));
    controller.mRefreshFlags = 0;
    TEntity* henchman = Make(150);
    henchman->AddToGame(player);
    EXPECT_EQ(controller.mRefreshFlags, uint32_t(TWorldGuiController::RefreshHenchmen));
    controller.mRefreshFlags = 0;
    minion->Destroy();
    EXPECT_EQ(controller.mRefreshFlags, uint32_t(TWorldGuiController::RefreshMinions));
    // The controller is a local, so the global pointer is cleared before it dies.
    SetGameGuiController(nullptr);
}

} // namespace
