#pragma once
// TGameSession: who is playing. It holds the players in the order they were
// added, the local (human) player and the neutral player (ID 0, the owner of
// entities without a player of their own), the difficulty settings of the
// running game, the level's lighting manager and six GUI feature bytes that
// the scripted rules switch.
//
// Lifecycle: built on first use of GetGameSession; CreatePlayers adds the
// three lightweight players 0, 1001 and 1002 when the game systems are made;
// a level adds its full players after them (the last becomes the local
// player); DestroyPlayers empties the session at teardown. FindPlayer gives
// the first player with an ID, so after a level load FindPlayer(0) is the
// lightweight neutral player even when the level has a player 0.
//
// Game thread only.
#include "Middleware/TarnGraphics/LightControl.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/DifficultySettings.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TLightingBase;
class TOutsideLighting;
class TLightingManager;
class TWorldGuiController;

class TGameSession : public TBaseAllocator {
public:
    static constexpr int kFeatureCount = 6;

    TGameSession();
    ~TGameSession();
    TGameSession(const TGameSession&) = delete;
    TGameSession& operator=(const TGameSession&) = delete;

    // The in-game GUI controller; null while there is none.
    TWorldGuiController* GetGuiController() const;

    // Players 0 (the neutral player), 1001 and 1002, lightweight; then the
    // lighting manager.
    void CreatePlayers();
    TPlayer* FindPlayer(int32_t id) const;
    // The session takes ownership.
    void AddPlayer(TPlayer* player);
    void SetLocalPlayer(TPlayer* player) { mLocalPlayer = player; }
    TPlayer* GetLocalPlayer() const { return mLocalPlayer; }
    TPlayer* GetNeutralPlayer() const { return mNeutralPlayer; }
    const TLibVector<TPlayer*>& GetPlayers() const { return mPlayers; }
    // Deletes the players from the last to the first.
    void DestroyPlayers();

    // --- The level file's players ---
    // Every full player's record, each after its "Player=<id>" line.
    // Makes a full player with the ID of a "Player" line, reads its record
    // and adds it. An ID that a player already has is reported: FindPlayer
    // keeps giving the earlier player.
    TPlayer* LoadPlayer(TAsciiInFilter& filter, int32_t id);
    // After a level is read: the last player becomes the local player, and
    // every player's alert status is applied again.
    void FinishLoadingPlayers();

    // Made on first call (reads difficulty.ini), the same object after.
    TDifficultySettings& GetDifficultySettings();

    // The lighting manager's lightings; null (0) without a manager.
    // The lighting manager's lightings; null without a manager.
    TOutsideLighting* GetOutsideLighting() const;
    TLightControl* GetOutdoorLighting() const;
    TLightControl* GetIndoorLighting() const;
    // The dynamic lighting of effects.
    TLightControl* GetLightControl() const;
    // The lighting manager's default control: the rock-wall room lighting
    // of "RockWall.rlc", which the manager answers for its reserved
    // rocket-cave key (no special entry may stand in for it).
    TLightControl* GetDefaultLightControl() const;
    TLightControl* FindLightControl(uint32_t key) const;
    TLightControl* GetLightingAtPosition(const TVector3& position) const;
    TLightingManager* GetLightingManager() const { return mLightingManager; }
    // Made with the players; a session without one makes it anew.
    void CreateLightingManager();
    void DestroyLightingManager();

    // The bits of the mask switched on or off (see GameSession.cpp).
    void SetGuiFeatures(uint32_t mask, bool on);
    // Bytes 0, 1, 2, 4 on, 3 and 5 off, the HUD globals and GUI switches
    // back to their defaults.
    void ResetGuiFeatures();
    bool GetGuiFeature(int index) const { return index >= 0 && index < kFeatureCount && mFeatures[index]; }
    // The 0x1000 feature: whether the player may save the game.
    // The switches set since the level began and the value each was last
    // given: the level file keeps them, so a loaded game plays under the
    // switches its rules left (a tutorial that forbids moving objects).
    uint32_t GetSetFeatureMask() const { return mSetFeatureMask; }
    uint32_t GetSetFeatureValues() const { return mSetFeatureValues; }
    // Sets the switches of the mask as a save kept them.
    void RestoreGuiFeatures(uint32_t mask, uint32_t values);
    bool IsSavingAllowed() const { return mSavingAllowed; }
    void SetSavingAllowed(bool allowed) { mSavingAllowed = allowed; }

    // Once per game frame: the lighting manager, then the island transfer.
    void Process();

private:
    bool mFeatures[kFeatureCount];
    bool mSavingAllowed = true;
    uint32_t mSetFeatureMask = 0;
    uint32_t mSetFeatureValues = 0;
    TDifficultySettings* mDifficulty = nullptr;
    TLibVector<TPlayer*> mPlayers;
    TPlayer* mLocalPlayer = nullptr;
    TPlayer* mNeutralPlayer = nullptr;
    TLightingManager* mLightingManager = nullptr;
};

TGameSession* GetGameSession();
