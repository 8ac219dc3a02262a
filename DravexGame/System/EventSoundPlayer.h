#pragma once
// TEventSoundPlayer: the game task that announces game events. A table read
// from "EventSounds.ini" (lines of event name, sound name, music sting name)
// maps events to a sound and a sting; posted events are queued (at most
// three, no event twice) and played one after another, each staying first
// in the queue for as long as its sound plays. Exists while the game systems
// do.
#include <cstdint>
#include <list>
#include <map>

#include "DravexGame/System/GameTask.h"

class TGameEvent;

class TEventSoundPlayer : public TGameTask {
public:
    static constexpr int kMaxQueued = 3;
    static constexpr const char* kFileName = "EventSounds.ini";

    struct TSounds {
        uint32_t mSound;
        uint32_t mSting;
    };
    struct TQueued {
        uint32_t mEvent;
        uint32_t mSound;
        uint32_t mSting;
    };

    TEventSoundPlayer();

    void ReadTable();
    // One line of the table file; a line without an event name adds nothing.
    void AddTableLine(const char* line);
    bool QueueEventSound(const TGameEvent& event);
    bool QueueEventSound(uint32_t eventID);
    bool IsBusy() const { return !mQueue.empty(); }
    void Process() override;

    const std::map<uint32_t, TSounds>& GetTable() const { return mTable; }
    const std::list<TQueued>& GetQueue() const { return mQueue; }
    uint32_t GetPlayingTag() const { return mTag; }

protected:
    ~TEventSoundPlayer() override = default;

private:
    std::map<uint32_t, TSounds> mTable;
    std::list<TQueued> mQueue;
    uint32_t mTag = 0;
};

// Made and dropped with the game systems; null outside them.
TEventSoundPlayer* CreateEventSoundPlayer();
void DestroyEventSoundPlayer();
TEventSoundPlayer* GetRunningEventSoundPlayer();
