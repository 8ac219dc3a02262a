#pragma once
// A scripted host for sound-effect records and banks: waves, virtual
// channels and the minimum playable level come from tables, and the records
// a bank reads are collected. It is in force while it lives.
#include <map>
#include <string>
#include <vector>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SfxPropsHost.h"

class TScriptedSfxHost : public TSfxPropsHost {
public:
    TScriptedSfxHost() { mPrevious = SetSfxPropsHost(this); }
    ~TScriptedSfxHost() override { SetSfxPropsHost(mPrevious); }

    void AddWave(const char* name, float seconds, uint32_t peak) {
        mWaves[TResource::StrToID(name)] = TSfxWaveInfo{seconds, peak};
    }
    void AddChannel(const char* name, int index) { mChannels[TResource::StrToID(name)] = index; }

    int FindVirtualChannel(uint32_t id) override {
        auto found = mChannels.find(id);
        return found == mChannels.end() ? -1 : found->second;
    }
    float GetMinimumPlayableLevel() override { return mLevel; }
    bool GetWaveInfo(uint32_t id, TSfxWaveInfo& info) override {
        auto found = mWaves.find(id);
        if (found == mWaves.end()) return false;
        info = found->second;
        return true;
    }
    bool WaveExists(uint32_t id) override { return mWaves.count(id) != 0; }
    void AddProperties(const TSfxProperties& properties) override { mRecords.push_back(properties); }

    std::map<uint32_t, TSfxWaveInfo> mWaves;
    std::map<uint32_t, int> mChannels;
    float mLevel = 0.0001f;
    std::vector<TSfxProperties> mRecords;

private:
    TSfxPropsHost* mPrevious = nullptr;
};
