#pragma once
// The least of the game session and its players that the entity model needs
// until they are built: the three players (0 neutral and local, 1001, 1002)
// with their type counters and message logs, the difficulty settings, the
// lighting the session's lighting manager hands out, and the in-game GUI
// controller (none here).
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/System/DifficultySettings.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TLightingBase;
class TWorldGuiController;

class TPlayer : public TBaseAllocator {
public:
    // A full player keeps a message log; a lightweight one has none.
    TPlayer(int32_t id, bool full);
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    int32_t GetPlayerID() const { return mID; }
    TEntityTypeCounts& GetTypeCounts() { return mTypeCounts; }
    bool HasMessageLog() const { return mFull; }
    // Keeps a copy of the event in the message log.
    void AddToMessageLog(const TGameEvent& event);
    const TLibVector<TGameEvent>& GetMessageLog() const { return mMessageLog; }
    void ClearMessageLog() { mMessageLog.clear(); }

private:
    int32_t mID;
    bool mFull;
    TEntityTypeCounts mTypeCounts;
    TLibVector<TGameEvent> mMessageLog;
};

class TGameSession : public TBaseAllocator {
public:
    TGameSession();
    ~TGameSession();
    TGameSession(const TGameSession&) = delete;
    TGameSession& operator=(const TGameSession&) = delete;

    // The first player with the ID, or null.
    TPlayer* FindPlayer(int32_t id) const;
    TPlayer* GetNeutralPlayer() const { return FindPlayer(0); }
    TPlayer* GetLocalPlayer() const { return mLocalPlayer; }
    void SetLocalPlayer(TPlayer* player) { mLocalPlayer = player; }
    const TLibVector<TPlayer*>& GetPlayers() const { return mPlayers; }

    TDifficultySettings& GetDifficultySettings() { return mDifficulty; }

    // The lighting manager's lightings; none while no manager exists.
    TLightingBase* GetLightingAtPosition(const TVector3& position) const;
    TLightingBase* GetIndoorLighting() const;
    TLightingBase* GetOutdoorLighting() const;
    TLightingBase* FindLightControl(uint32_t id) const;
    TWorldGuiController* GetGuiController() const { return nullptr; }

private:
    TLibVector<TPlayer*> mPlayers;
    TPlayer* mLocalPlayer;
    TDifficultySettings mDifficulty;
};

// The session, built on first use.
TGameSession* GetGameSession();
