#pragma once
// Where game events reach the event-sound player: each delivered event is
// queued on the running player (none while the game systems are down, when
// the event's sound is dropped) and kept in a list that tests read.
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "TarnBase/General/LibContainers.h"

class TEventSoundDelivery {
public:
    void HandleEvent(const TGameEvent& event) {
        mReceived.push_back(event.GetEvent());
        if (TEventSoundPlayer* player = GetRunningEventSoundPlayer()) player->QueueEventSound(event);
    }
    const TLibVector<TEventID>& GetReceived() const { return mReceived; }
    // A sound is queued or playing on the running player.
    bool IsPlaying() const {
        const TEventSoundPlayer* player = GetRunningEventSoundPlayer();
        return player && player->IsBusy();
    }
    void Clear() { mReceived.clear(); }

private:
    TLibVector<TEventID> mReceived;
};

TEventSoundDelivery* GetEventSoundPlayer();
