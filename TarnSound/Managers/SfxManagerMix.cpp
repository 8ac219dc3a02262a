// The whole-mix controls of the sound-effect manager: mixer snapshots and
// their interplay with the pause, the FX reverb, the output device, the
// listener, and the speaker test of the sound options screen.
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SpeakerArray.h"

namespace {
constexpr uint32_t kSpeakerTestStep = 2000; // ms
} // namespace

// While paused, the mixer keeps its current snapshot and only the remembered ID changes. The ID
// remembered before the call is returned, so a caller can put it back later.
uint32_t TSfxManager::SetMixer(uint32_t snapshotID) {
    const uint32_t previous = mPauseSnapshot;
    if (!mPaused) mMixer.SelectSnapshot(snapshotID);
    mPauseSnapshot = snapshotID;
    return previous;
}

// Without a reverb output or a parameter set the call does nothing, and the reverb keeps its
// present settings.
void TSfxManager::SetReverb(const TReverbParameters* set) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput(); reverb && set) reverb->SetReverb(*set);
}

void TSfxManager::SetReverb(const TReverbParameters* a, const TReverbParameters* b, float t) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput(); reverb && a && b) reverb->SetReverb(*a, *b, t);
}

void TSfxManager::SetReverb3Way(const TReverbParameters* a, const TReverbParameters* b, const TReverbParameters* c,
                                float t1, float t2) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput(); reverb && a && b && c)
        reverb->SetReverb3Way(*a, *b, *c, t1, t2);
}

void TSfxManager::SetReverbInputDampingModifier(float value) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) reverb->SetReverbInputDampingModifier(value);
}

void TSfxManager::SetReverbFDNDampingModifier(float value) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) reverb->SetReverbFDNDampingModifier(value);
}

void TSfxManager::SetReverbFDNGainModifier(float value) {
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) reverb->SetReverbFDNGainModifier(value);
}

void TSfxManager::EnableOutputDevice(bool enable) { SubBandManager.EnableOutput(enable); }

void TSfxManager::SetListener(const TVector3& from, const TVector3& to, const TVector3& up) {
    mSoundWorlds.SetListener(from, to, up);
}

TVector3& TSfxManager::GetListenerPosition() { return mSoundWorlds.GetListenerPosition(); }

// --- Speaker test ---

void TSfxManager::StartSpeakerTest() {
    if (mSpeakerTestTag) {
        Stop(mSpeakerTestTag);
        mSpeakerTestTag = 0;
    }
    mSpeakerTestStep = 0;
    // The due time is now, so the first speaker sounds at the first poll with a later time stamp.
    // Zero is reserved for "no test running".
    mSpeakerTestNext = mClock->GetFastTimeStamp();
}

void TSfxManager::StopSpeakerTest() {
    if (mSpeakerTestTag) {
        Stop(mSpeakerTestTag);
        mSpeakerTestTag = 0;
    }
    // This is what ends the test: SpeakerTestPoll returns at once while the due time is 0.
    mSpeakerTestNext = 0;
}

void TSfxManager::SpeakerTestPoll() {
    if (mSpeakerTestNext == 0 || !(mClock->GetFastTimeStamp() > mSpeakerTestNext)) return;
    const TSubBandPanner* panner = SubBandManager.GetPannerCount() > 0 ? SubBandManager.GetPanners() : nullptr;
    const TSpeakerArray* array = panner ? panner->GetSpeakerArray() : nullptr;
    // Leaves before the step and the due time change, so without a speaker array the test waits
    // instead of skipping speakers.
    if (!array) return;

    // The previous speaker is silenced before the end check, so the last one is stopped too.
    if (mSpeakerTestTag) {
        Stop(mSpeakerTestTag);
        mSpeakerTestTag = 0;
    }
    if (mSpeakerTestStep >= array->GetSpeakerCount() || mSpeakerTestStep >= array->GetSpeakerEntryCount()) {
        mSpeakerTestNext = 0; // every speaker has had its turn
        return;
    }
    const TSpeaker& speaker = array->GetSpeaker(mSpeakerTestStep);
    const TSpeakerOutputDefinition* row = TSpeakerArray::FindSpeakerChannelByChannelMask(speaker.GetChannelMask());
    // A speaker without a table row or a matching description stays silent but still takes its
    // turn, as the step and due time below advance regardless.
    if (row && mInitialised) {
        TSfxProperties* properties = GetBestProperties(
            TResource::StrToID("Diagnostic"), TResource::StrToID("SpeakerTest"), TResource::StrToID(row->mShortName));
        if (properties) {
            mSpeakerTestTag = PlayTimed(properties, mSoundWorlds.GetListenerPosition(), 1.0f, 0.0f, -1, -1, -1);
            // Azimuth becomes a fraction of a turn: 90 gives 0.25.
            SetPan(mSpeakerTestTag, speaker.mAzimuth / 360.0f);
        }
    }
    ++mSpeakerTestStep;
    // Added to the old due time rather than to the clock, so late polls do not accumulate: due at
    // 10000 and polled at 10016, the next turn is still due at 12000.
    mSpeakerTestNext += kSpeakerTestStep;
}
