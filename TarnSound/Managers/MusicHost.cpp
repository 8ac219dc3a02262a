/*
 * Answers the music player's questions by passing them on to the resource manager, the global
 * mixer engine, the virtual channels and the stream itself. A resource needed for a single answer
 * is released before the call returns, while a music file stays held until the player gives it
 * back through ReleaseMusicFile. The player calls in from the game thread and also from its
 * per-frame step on the sound thread.
 */
#include "TarnSound/Managers/MusicHost.h"

#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/Managers/VirtualChannels.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/SubBand/SubBandStream.h"

namespace {
constexpr int kLoadFlag = 1;
}

TIniFile* TMusicHost::FetchMusicFile(const TString& name) {
    TResource* resource = GetResourceManager().GetResource(name, kLoadFlag);
    if (!resource) return nullptr;
    if (TIniFile* ini = dynamic_cast<TIniFile*>(resource)) return ini;
    // The caller gets null for a resource of another type and cannot hand it back, so it is
    // released here.
    GetResourceManager().ReleaseResource(resource);
    return nullptr;
}

void TMusicHost::ReleaseMusicFile(TIniFile* ini) {
    if (ini) GetResourceManager().ReleaseResource(ini);
}

bool TMusicHost::KnowsResource(uint32_t id) { return GetResourceManager().ResourceExists(id); }

float TMusicHost::GetWaveDuration(const TString& name) {
    TResource* resource = GetResourceManager().GetResource(name, 0);
    if (!resource) return 0.0f;
    TSubBandResource* wave = dynamic_cast<TSubBandResource*>(resource);
    // Read before the release below, after which wave must not be used.
    float duration = wave ? wave->GetDuration() : 0.0f;
    GetResourceManager().ReleaseResource(resource);
    return duration;
}

TSubBandStream* TMusicHost::FindFreeSecondaryStream() { return SubBandManager.FindFreeSecondaryStream(); }

void TMusicHost::WaitWhileStreamsBusy() {
    TSubBandStream* streams = SubBandManager.GetSecondaryStreams();
    for (int i = 0; streams && i < SubBandManager.GetSecondaryStreamCount(); ++i) streams[i].WaitWhileBusy();
}

int TMusicHost::FindChannel(uint32_t id) { return mChannels ? mChannels->Find(id) : -1; }

float TMusicHost::GetChannelGain(int channel) {
    // No channels, -1 or an index out of range leaves the level unchanged. Otherwise a level of
    // 0.5 with a duck gain of 0.5 gives 0.25.
    if (!mChannels || channel < 0 || channel >= TVirtualChannels::ChannelCount) return 1.0f;
    return mChannels->GetLevel(channel) * mChannels->GetChannel(channel).mDuckGain;
}

bool TMusicHost::IsStreamPlaying(const TSubBandStream& stream) { return stream.IsPlaying(); }
bool TMusicHost::IsStreamFading(const TSubBandStream& stream) { return stream.IsFading(); }
float TMusicHost::GetStreamPlayTime(const TSubBandStream& stream) { return stream.GetPlayTime(); }

bool TMusicHost::IsStreamAtStart(const TSubBandStream& stream) {
    return stream.GetBlockIndex() == 0 && stream.GetFrameIndex() == 0 && stream.GetPlayPosition() == 0;
}

TMusicHost& GetDefaultMusicHost() {
    static TMusicHost host;
    return host;
}
