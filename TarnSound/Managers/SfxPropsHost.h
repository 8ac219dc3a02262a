#pragma once
// TSfxPropsHost: what sound-effect records and property banks ask of the
// world around them while they are read and verified: the virtual-channel
// table, the minimum playable level, facts about the sub-band waves they
// name, and the list that takes the records a bank reads. The sound-effect
// manager installs a host of its own; until it does, the default one looks
// waves up through the resource manager, knows no virtual channel, uses a
// minimum playable level of 0 and keeps no records. Tests install scripted
// hosts.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

class TSfxProperties;

// What verification needs of one wave.
struct TSfxWaveInfo {
    float mDuration = 0.0f; // seconds
    uint32_t mPeakGain = 0; // 0..127
};

class TSfxPropsHost : public TBaseAllocator {
public:
    TSfxPropsHost() = default;
    TSfxPropsHost(const TSfxPropsHost&) = delete;
    TSfxPropsHost& operator=(const TSfxPropsHost&) = delete;
    virtual ~TSfxPropsHost() = default;

    // Index of the virtual channel of that identifier, -1 when unknown.
    virtual int FindVirtualChannel(uint32_t channelID);
    // The level below which a sound is not played, at this moment.
    virtual float GetMinimumPlayableLevel();
    // Fetches the wave of that file identifier as a "TSubBandResource",
    // reads it and releases it; false when no wave can be had.
    virtual bool GetWaveInfo(uint32_t fileID, TSfxWaveInfo& info);
    // Whether any resource source holds a wave of that identifier.
    virtual bool WaveExists(uint32_t fileID);
    // Takes a copy of a record read from a bank.
    virtual void AddProperties(const TSfxProperties& properties);
};

// The host in force; never null.
TSfxPropsHost& GetSfxPropsHost();
// Installs a host (null puts the default back); returns the previous one.
// The host is not owned.
TSfxPropsHost* SetSfxPropsHost(TSfxPropsHost* host);
