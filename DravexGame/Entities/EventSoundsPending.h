#pragma once
// The least of the event-sound player that game events reach until it is
// built: it keeps what it was given.
#include "DravexGame/Entities/GameEvent.h"
#include "TarnBase/General/LibContainers.h"

class TEventSoundPlayer {
public:
    void HandleEvent(const TGameEvent& event) { mReceived.push_back(event.GetEvent()); }
    const TLibVector<TEventID>& GetReceived() const { return mReceived; }
    void Clear() { mReceived.clear(); }

private:
    TLibVector<TEventID> mReceived;
};

TEventSoundPlayer* GetEventSoundPlayer();
