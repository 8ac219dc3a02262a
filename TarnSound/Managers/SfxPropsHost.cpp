/*
 * Supplies the default answers of a host and the switch between hosts. GetSfxPropsHost resolves
 * the pointer on each call, so an installed host takes effect at the next call, while a caller
 * holding an earlier reference goes on using that one.
 */
#include "TarnSound/Managers/SfxPropsHost.h"

#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/SubBand/SubBandResource.h"

namespace {
TSfxPropsHost& DefaultHost() {
    static TSfxPropsHost host;
    return host;
}
TSfxPropsHost* gHost = nullptr;
} // namespace

int TSfxPropsHost::FindVirtualChannel(uint32_t channelID) { return -1; }

float TSfxPropsHost::GetMinimumPlayableLevel() { return 0.0f; }

bool TSfxPropsHost::GetWaveInfo(uint32_t fileID, TSfxWaveInfo& info) {
    TResource* resource = GetResourceManager().GetResource(fileID, 0, "TSubBandResource", nullptr);
    if (!resource) return false;
    // Another type stored under the same name is not a wave.
    const bool isWave = resource->GetFactory() == &TSubBandResource::mFactory;
    if (isWave) {
        const TSubBandResource* wave = static_cast<TSubBandResource*>(resource);
        info.mDuration = wave->GetDuration();
        info.mPeakGain = wave->GetPeakGain();
    }
    // Given back after the values are copied out, and for a resource of the wrong type too, since
    // either way GetResource had delivered one.
    resource->ReleaseRef();
    return isWave;
}

bool TSfxPropsHost::WaveExists(uint32_t fileID) { return GetResourceManager().ResourceExists(fileID); }

void TSfxPropsHost::AddProperties(const TSfxProperties& properties) {}

TSfxPropsHost& GetSfxPropsHost() { return gHost ? *gHost : DefaultHost(); }

TSfxPropsHost* SetSfxPropsHost(TSfxPropsHost* host) {
    TSfxPropsHost* previous = gHost;
    gHost = host;
    return previous;
}
