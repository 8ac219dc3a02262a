#pragma once
// The least of the game session and its players that the level file needs
// until they are built: players by ID with an empty record of their own, the
// neutral player (ID 0), the local player.
#include "TarnBase/General/Error.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;

class TPlayer {
public:
    explicit TPlayer(uint32_t id) : mID(id) {}
    virtual ~TPlayer() = default;
    uint32_t GetID() const { return mID; }
    bool IsFull() const { return mID != 0; }
    // "Player=<id>" and the record's end line.
    TError Save(TAsciiOutFilter& filter);
    // Reads the record after the "Player=" line, up to and with "-----".
    TError Load(TAsciiInFilter& filter);

private:
    uint32_t mID;
};

class TGameSession {
public:
    TGameSession();
    ~TGameSession();
    TPlayer* GetNeutralPlayer() const { return mPlayers.front(); }
    TPlayer* GetLocalPlayer() const { return mLocalPlayer; }
    void SetLocalPlayer(TPlayer* player) { mLocalPlayer = player; }
    const std::vector<TPlayer*>& GetPlayers() const { return mPlayers; }
    void AddPlayer(TPlayer* player) { mPlayers.push_back(player); }
    // Back to the neutral player alone.
    void Reset();

private:
    std::vector<TPlayer*> mPlayers; // owned; the neutral player first
    TPlayer* mLocalPlayer = nullptr;
};

TGameSession& GetGameSession();
