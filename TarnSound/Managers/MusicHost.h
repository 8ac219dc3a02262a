#pragma once
// TMusicHost: what a music section needs of the rest of the library. The
// section reads its file and learns its waves through the resource manager,
// takes streams from the mixer engine's secondary streams, levels them by a
// virtual channel and watches their progress; all of that goes through this
// one object, so the player's decisions can be driven frame by frame
// without a running engine.
#include <cstdint>

#include "TarnBase/Files/IniFile.h"

class TSubBandStream;
class TVirtualChannels;

class TMusicHost {
public:
    virtual ~TMusicHost() = default;

    // The music file by name (loaded); null when there is none.
    virtual TIniFile* FetchMusicFile(const TString& name);
    virtual void ReleaseMusicFile(TIniFile* ini);
    // Whether a resource of this ID exists, and the duration of the wave of
    // that name in seconds (0 when it cannot be had).
    virtual bool KnowsResource(uint32_t id);
    virtual float GetWaveDuration(const TString& name);

    virtual TSubBandStream* FindFreeSecondaryStream();
    // Returns once the sound thread is out of the step of every stream
    // FindFreeSecondaryStream can give (each one's WaitWhileBusy).
    virtual void WaitWhileStreamsBusy();

    // The channel of that name ID, -1 when none; a channel's gain is its
    // current level x external level x duck gain, 1.0 for -1.
    virtual int FindChannel(uint32_t id);
    virtual float GetChannelGain(int channel);

    // What the per-frame step reads of a stream.
    virtual bool IsStreamPlaying(const TSubBandStream& stream);
    virtual bool IsStreamFading(const TSubBandStream& stream);
    virtual float GetStreamPlayTime(const TSubBandStream& stream);
    // Block 0, frame 0, play position 0: where a stream stands in the step
    // it runs as its wave ends.
    virtual bool IsStreamAtStart(const TSubBandStream& stream);

    // The virtual channels the music is levelled by; none until the owner
    // of the mixer sets them.
    void SetVirtualChannels(TVirtualChannels* channels) { mChannels = channels; }
    TVirtualChannels* GetVirtualChannels() const { return mChannels; }

private:
    TVirtualChannels* mChannels = nullptr;
};

// The host every section uses unless it is given another.
TMusicHost& GetDefaultMusicHost();
