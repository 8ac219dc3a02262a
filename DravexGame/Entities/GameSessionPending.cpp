/*
 * Supplies a session that is usable as soon as it is built: three full players, the first of them
 * local, and null for each lighting query.
 */
#include "DravexGame/Entities/GameSessionPending.h"

// The player's type counts hang under the global ones as their parent.
TPlayer::TPlayer(int32_t id, bool full) : mID(id), mFull(full) { mTypeCounts.SetParent(&GetGlobalTypeCounts()); }

void TPlayer::AddToMessageLog(const TGameEvent& event) {
    // Players that are not full drop the event.
    if (mFull) mMessageLog.push_back(event);
}

TGameSession::TGameSession() {
    mPlayers.push_back(new TPlayer(0, true));
    mPlayers.push_back(new TPlayer(1001, true));
    mPlayers.push_back(new TPlayer(1002, true));
    // The local player is borrowed from the list, which owns it.
    mLocalPlayer = mPlayers[0];
}

TGameSession::~TGameSession() {
    for (TPlayer* player : mPlayers) delete player;
}

TPlayer* TGameSession::FindPlayer(int32_t id) const {
    for (TPlayer* player : mPlayers)
        if (player->GetPlayerID() == id) return player;
    return nullptr;
}

TLightingBase* TGameSession::GetLightingAtPosition(const TVector3&) const { return nullptr; }
TLightingBase* TGameSession::GetIndoorLighting() const { return nullptr; }
TLightingBase* TGameSession::GetOutdoorLighting() const { return nullptr; }
TLightingBase* TGameSession::FindLightControl(uint32_t) const { return nullptr; }

TGameSession* GetGameSession() {
    static TGameSession* session = new TGameSession;
    return session;
}
