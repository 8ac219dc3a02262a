/*
 * Routes the GUI library's sound calls to the game's SfxManager through one static adapter, which
 * is installed as the library's current player.
 */
#include "DravexGame/System/GameUISoundPlayer.h"

#include "TarnGUI/Framework/UISoundPlayer.h"
#include "TarnSound/Managers/SfxManager.h"

namespace {

class TSfxManagerUISoundPlayer : public TUISoundPlayer {
public:
    TSfxProperties* GetBestProperties(uint32_t id) override { return SfxManager.GetBestProperties(id); }
    uint32_t Play(TSfxProperties* properties) override { return SfxManager.Play(properties); }
    TSoundWorlds& GetSoundWorlds() override { return SfxManager.GetSoundWorlds(); }
};

TSfxManagerUISoundPlayer g_UISoundPlayer;

} // namespace

void InstallGameUISoundPlayer() { TUISoundPlayer::Set(&g_UISoundPlayer); }

void UninstallGameUISoundPlayer() {
    // A different player set since the install is left in place.
    if (TUISoundPlayer::Get() == &g_UISoundPlayer) TUISoundPlayer::Set(nullptr);
}
