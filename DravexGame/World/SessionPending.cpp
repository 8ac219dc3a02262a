/*
 * Keeps the session's players in one owning list, headed by the neutral player from construction
 * on, and writes and reads their short text records.
 */
#include "DravexGame/World/SessionPending.h"

#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

TError TPlayer::Save(TAsciiOutFilter& filter) {
    filter.SPrintf("Player=%u\n", mID);
    filter.SPrintf("-----\n");
    return TError(kErrOk);
}

TError TPlayer::Load(TAsciiInFilter& filter) {
    return MatchKeyword(&filter, 1, "---") == 0 ? TError(kErrOk) : TError(kErrFail);
}

TGameSession::TGameSession() { mPlayers.push_back(new TPlayer(0)); }

TGameSession::~TGameSession() {
    for (TPlayer* player : mPlayers) delete player;
}

void TGameSession::Reset() {
    // Starts at 1 so the neutral player survives and pointers to it stay valid.
    for (size_t i = 1; i < mPlayers.size(); ++i) delete mPlayers[i];
    mPlayers.resize(1);
    // May point at a player just deleted.
    mLocalPlayer = nullptr;
}

TGameSession& GetGameSession() {
    static TGameSession session;
    return session;
}
