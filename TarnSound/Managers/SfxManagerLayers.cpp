// Layered and sequenced sound effects: what happens when a playing sound's
// stream reaches the end of its wave, and the by-tag operations on layers and
// queued descriptions.
//
// The end-of-stream step runs on the sound thread at the prefetch point of
// the last block of the wave, early enough to queue the next wave without a
// gap. It only looks up tables, asks whether a wave is queued and queues one.
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/MixerEngine.h"

namespace {

const TTime kNoEnd = TTime::MakeSecondsFromInt(-1);
constexpr uint8_t kFadeFlags = TSfxPlayRecord::FlagFadingIn | TSfxPlayRecord::FlagFadingOut;

// The file of the layer the bank's layer mode chooses next; 0 without one.
uint32_t NextWaveOfBank(TSfxLayerBank* bank) {
    if (!bank) return 0;
    const TSfxLayerInfo* layer = bank->GetLayer(bank->NextLayer());
    return layer ? layer->mFileID : 0;
}

uint32_t NextWave(TSfxProperties& properties) {
    const TSfxLayerInfo* layer = properties.GetNextLayer();
    return layer ? layer->mFileID : 0;
}

// Queues the wave to follow the stream's current one. A stream whose loop
// flag is clear stops at the end of its wave even with a wave queued, so the
// flag is set for the queued wave to be heard; when the sound is not to loop,
// the next end-of-stream step clears it again, during that wave's last block.
void QueueWave(int channel, uint32_t wave) { SubBandManager.PlayWavNext(channel, wave, true, false); }

} // namespace

void SfxManagerEndOfStreamCallback(int serial, void*) { SfxManager.EndOfStream(serial); }

void TSfxManager::EndOfStream(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    TSfxPlayRecord* record = mChannelTable[channel];
    // A record freed, moved or made virtual since the stream started no
    // longer claims this channel.
    if (!record || record->mChannel == -1 || record->mChannel != channel || !record->mProperties) return;

    if (TSfxProperties* queued = record->mQueuedProperties) {
        record->mProperties->ReleaseInstance();
        queued->AddInstance();
        record->mProperties = queued;
        record->mQueuedProperties = nullptr;
        record->mEndTime = kNoEnd;
        record->mFlags = uint8_t((record->mFlags & ~kFadeFlags) | queued->GetFlags());
        if (record->mState & TSfxPlayRecord::StatePlayingOut) record->mFlags &= uint8_t(~TSfxPlayRecord::FlagLooped);
        if (record->mFlags == 0) record->mEndTime = record->mStartTime + queued->GetSoundLength();
        QueueWave(channel, NextWave(*queued));
        return;
    }
    if (!record->IsLooped()) {
        // The stream ends after this wave.
        if (TSubBandStream* stream = SubBandManager.GetStream(channel)) stream->SetLoop(false);
        return;
    }

    TSfxProperties& properties = *record->mProperties;
    if (record->mFlags & TSfxPlayRecord::FlagASR) {
        const int count = properties.GetNumBanks();
        if (count <= 1) return; // the stream repeats its wave
        int bank = record->GetBank();
        if (bank < count - 2) {
            ++bank;
        } else if (!record->GetSustain()) {
            // Play-out: the release bank once, and the sound ends with it.
            bank = count - 1;
            record->mFlags &= uint8_t(~TSfxPlayRecord::FlagLooped);
            record->mEndTime = mTimeBase + properties.GetSoundLength();
        }
        record->mBankAndSustain = uint8_t((record->mBankAndSustain & ~0x0F) | (bank & 0x0F));
        QueueWave(channel, NextWaveOfBank(properties.GetBank(bank)));
        return;
    }
    if ((record->mFlags & TSfxPlayRecord::FlagJuggled) && !SubBandManager.HasQueuedWav(channel))
        QueueWave(channel, NextWave(properties));
}

// --- Queued descriptions ---

void TSfxManager::QueueNextProp(uint32_t tag, const TString& className, const TString& subclassName,
                                const TString& categoryName) {
    QueueNextProp(tag, TResource::StrToID(className), TResource::StrToID(subclassName),
                  TResource::StrToID(categoryName));
}

void TSfxManager::QueueNextProp(uint32_t tag, uint32_t classID, uint32_t subclassID, uint32_t categoryID) {
    if (TSfxProperties* properties = GetBestProperties(classID, subclassID, categoryID)) QueueNextProp(tag, properties);
}

void TSfxManager::QueueNextProp(uint32_t tag, uint32_t fullNameID, const TVector3&) {
    if (TSfxProperties* properties = GetBestProperties(fullNameID)) QueueNextProp(tag, properties);
}

void TSfxManager::QueueNextProp(uint32_t tag, TSfxProperties* properties) {
    if (TSfxPlayRecord* record = FindSfxFromTag(tag)) record->mQueuedProperties = properties;
}

// --- Layers ---

void TSfxManager::SetLayer(uint32_t tag, int index) { SetLayer(FindSfxFromTag(tag), index); }

void TSfxManager::SetLayer(TSfxPlayRecord* record, int index) {
    if (!record || !record->mUsed || !record->mProperties) return;
    record->mLayer = uint8_t(record->mProperties->SelectLayer(index) & 0x1F);
}

void TSfxManager::SetLayer(uint32_t tag, float fraction) { SetLayer(FindSfxFromTag(tag), fraction); }

void TSfxManager::SetLayer(TSfxPlayRecord* record, float fraction) {
    if (!record || !record->mUsed || !record->mProperties) return;
    record->mLayer = uint8_t(record->mProperties->SelectLayer(fraction) & 0x1F);
}

int TSfxManager::GetLayerCount(uint32_t tag) { return GetLayerCount(FindSfxFromTag(tag)); }

int TSfxManager::GetLayerCount(TSfxPlayRecord* record) {
    if (!record || !record->mUsed || !record->mProperties) return 0;
    const TSfxLayerBank* bank = record->mProperties->GetBank(record->GetBank());
    return bank ? bank->GetNumLayers() : 0;
}
