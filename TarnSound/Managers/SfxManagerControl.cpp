// Controlling playing sound effects: the by-tag operations, the pause, and
// the per-poll upkeep that hands levels to streams, takes streams from quiet
// sounds and gives them back to the loudest virtual ones.
//
// Streams change hands only after Stop, or after clearing the run flag and
// waiting while the sound thread is inside them, so the sound thread never
// decodes a stream whose wave is being changed.
#include <algorithm>

#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/MixerEngine.h"

namespace {

// Marks a sound without a scheduled end. Test for it before comparing an end time with mTimeBase,
// as -1 second would otherwise look long expired.
const TTime kNoEnd = TTime::MakeSecondsFromInt(-1);
constexpr float kFilterBCutoff = 0.05f;

} // namespace

// --- Freeing ---

void TSfxManager::RemovePlaying(TSfxPlayRecord* record) {
    if (!record || !record->mUsed) return;
    const int channel = record->mChannel;
    // The entry is cleared only while it still points to this record, so a channel that has passed
    // to another sound keeps its new owner.
    if (channel >= 0 && channel < kMaxChannels && mChannelTable[channel] == record) mChannelTable[channel] = nullptr;
    // EvaluatePendingSounds may read the candidate later, so it must not outlive its record.
    if (mPendingCandidate == record) mPendingCandidate = nullptr;
    mPool.Free(record);
}

// Silences the stream before the record goes, where RemovePlaying leaves the stream alone. A
// virtual sound has channel -1 and goes straight to removal. The record must not be null.
void TSfxManager::FreeSound(TSfxPlayRecord* record) {
    const int channel = record->mChannel;
    if (channel >= 0) {
        // A callback of this stream may be reading the record right now:
        // it finishes before the record goes.
        if (TSubBandStream* stream = SubBandManager.GetStream(channel)) stream->StopAndWait();
    }
    RemovePlaying(record);
}

// --- By-tag operations ---

void TSfxManager::Stop(uint32_t tag) { Stop(FindSfxFromTag(tag)); }

void TSfxManager::Stop(TSfxPlayRecord* record) {
    if (record && record->mUsed) FreeSound(record);
}

void TSfxManager::StartFadeOut(uint32_t tag, float seconds, float target, bool stop) {
    StartFadeOut(FindSfxFromTag(tag), seconds, target, stop);
}

void TSfxManager::StartFadeOut(TSfxPlayRecord* record, float seconds, float target, bool stop) {
    if (!record || !record->mUsed) return;
    // Written as a negation so that a NaN also frees the sound. The target and the stop argument
    // play no part here.
    if (!(seconds > 0.0f)) {
        FreeSound(record);
        return;
    }
    record->mFadeStart = mTimeBase;
    // Starts from the gain reached so far, so a fade-out that interrupts a fade-in at 0.4 goes on
    // from 0.4 without a jump.
    record->mFadeFrom = record->mFadeGain;
    record->mFadeTime = seconds;
    record->mFadeTo = target;
    record->mFlags = uint8_t((record->mFlags | TSfxPlayRecord::FlagFadingOut) & ~TSfxPlayRecord::FlagFadingIn);
    // A new fade cancels the stop asked for by an earlier one: after a stopping fade to 0, a fade
    // to 0.5 keeps the sound alive.
    record->mState &= uint8_t(~TSfxPlayRecord::StateStopAfterFade);
    if (target == 0.0f && stop) record->mState |= TSfxPlayRecord::StateStopAfterFade;
}

void TSfxManager::StartPlayout(uint32_t tag) { StartPlayout(FindSfxFromTag(tag)); }

void TSfxManager::StartPlayout(TSfxPlayRecord* record) {
    if (!record || !record->mUsed) return;
    const TSfxProperties& properties = *record->mProperties;
    if (properties.IsASR()) {
        // The next end of the sustain bank moves on to the last bank.
        record->mBankAndSustain &= uint8_t(~0x10);
        // Allows two sound lengths from now, so a length of 3 s puts the end 6 s ahead.
        record->mEndTime = mTimeBase + properties.GetSoundLength() + properties.GetSoundLength();
        return;
    }
    // The record is changed as well as the stream, because a virtual sound has no stream and
    // ResumeChannel sets the loop from the record.
    record->mFlags &= uint8_t(~TSfxPlayRecord::FlagLooped);
    record->mState |= TSfxPlayRecord::StatePlayingOut;
    // A queued description would otherwise take over at the end of the stream and keep the sound
    // going.
    record->mQueuedProperties = nullptr;
    record->mEndTime = mTimeBase + properties.GetSoundLength();
    if (record->mChannel >= 0)
        if (TSubBandStream* stream = SubBandManager.GetStream(record->mChannel)) stream->SetLoop(false);
}

void TSfxManager::SetVolume(uint32_t tag, float volume) { SetVolume(FindSfxFromTag(tag), volume); }

void TSfxManager::SetVolume(TSfxPlayRecord* record, float volume) {
    // Changes the record alone; the stream gets its level from UpdateChannel.
    if (record && record->mUsed) record->mVolume = volume;
}

void TSfxManager::SetPan(uint32_t tag, float turns) { SetPan(FindSfxFromTag(tag), turns); }

void TSfxManager::SetPan(TSfxPlayRecord* record, float turns) {
    // The stream receives mPan in UpdateChannel, after CalculatePan has run on the record.
    if (record && record->mUsed) record->mPan = turns;
}

void TSfxManager::UpdatePos(uint32_t tag, const TVector3& position) { UpdatePos(FindSfxFromTag(tag), position); }

void TSfxManager::UpdatePos(TSfxPlayRecord* record, const TVector3& position) {
    if (record && record->mUsed) record->mPosition = position;
}

void TSfxManager::GetPos(uint32_t tag, TVector3& out) { GetPos(FindSfxFromTag(tag), out); }

void TSfxManager::GetPos(TSfxPlayRecord* record, TVector3& out) {
    out = record && record->mUsed ? record->mPosition : TVector3(0.0f, 0.0f, 0.0f);
}

namespace {
// The stream of a record that has one.
TSubBandStream* StreamOf(const TSfxPlayRecord* record) {
    // A virtual sound has no stream, so the play-time queries built on this return 0 for it
    // although its tag is still in use.
    if (!record || !record->mUsed || record->mChannel < 0) return nullptr;
    return SubBandManager.GetStream(record->mChannel);
}
} // namespace

float TSfxManager::GetPlayTime(uint32_t tag) { return GetPlayTime(FindSfxFromTag(tag)); }

float TSfxManager::GetPlayTime(TSfxPlayRecord* record) {
    const TSubBandStream* stream = StreamOf(record);
    return stream ? stream->GetPlayTime() : 0.0f;
}

float TSfxManager::GetPlayPosition(uint32_t tag) { return GetPlayPosition(FindSfxFromTag(tag)); }

float TSfxManager::GetPlayPosition(TSfxPlayRecord* record) {
    const TSubBandStream* stream = StreamOf(record);
    return stream ? stream->GetBlockProgress() : 0.0f;
}

float TSfxManager::GetPlayProgress(uint32_t tag) { return GetPlayProgress(FindSfxFromTag(tag)); }

float TSfxManager::GetPlayProgress(TSfxPlayRecord* record) {
    const TSubBandStream* stream = StreamOf(record);
    return stream ? stream->GetProgress() : 0.0f;
}

bool TSfxManager::IsLooping(uint32_t tag) { return IsLooping(FindSfxFromTag(tag)); }

bool TSfxManager::IsLooping(TSfxPlayRecord* record) { return record && record->mUsed && record->IsLooped(); }

void TSfxManager::ChangeStartTime(int tag, float seconds) { ChangeStartTime(FindSfxFromTag(uint32_t(tag)), seconds); }

void TSfxManager::ChangeStartTime(TSfxPlayRecord* record, float seconds) {
    // A positive value makes the sound resume earlier in its wave: started at 10 s and resumed at
    // 14 s, it would enter 4 s in, but after a change of +1 it enters 3 s in.
    if (record && record->mUsed) record->mStartTime = record->mStartTime + TTime::MakeSecondsFromFloat(seconds);
}

void TSfxManager::AlterPlaybackSpeed(float speed) { SubBandManager.AlterPlaybackSpeed(speed); }

// --- Pause ---

bool TSfxManager::IsPauseable(const TSfxPlayRecord& record) {
    // Virtual sounds count as not pauseable, since they have no stream to halt.
    if (!record.mProperties || record.mChannel < 0) return false;
    const int channel = record.mProperties->GetVirtualChannelIndex();
    return channel >= 0 && channel < TVirtualChannels::ChannelCount && mMixer.GetVirtualChannels().IsPauseable(channel);
}

void TSfxManager::SetPause(bool pause) {
    if (pause)
        BeginPause();
    else
        EndPause();
}

void TSfxManager::BeginPause() {
    // A second call would find the streams already halted and clear their StateWasRunning marks,
    // so EndPause would leave them silent.
    if (mPaused) return;
    mPaused = true;
    // Remembered before "Paused" is selected, so that EndPause can go back to it. Without a
    // selected snapshot the earlier ID stays.
    if (TMixer::LastSelectedSnapshot) mPauseSnapshot = TMixer::LastSelectedSnapshot->mID;
    mMixer.SelectSnapshot(TString("Paused"));
    for (uint32_t tag = 1; tag < uint32_t(mPool.GetCapacity()); ++tag) {
        TSfxPlayRecord* record = mPool.FindUsed(tag);
        if (!record || !IsPauseable(*record)) continue;
        TSubBandStream* stream = SubBandManager.GetStream(record->mChannel);
        if (!stream) continue;
        // The mark records whether the stream ran before the pause, so EndPause does not start one
        // that was already halted.
        record->mState &= uint8_t(~TSfxPlayRecord::StateWasRunning);
        if (stream->IsRunning()) record->mState |= TSfxPlayRecord::StateWasRunning;
        stream->SetRunning(false);
    }
}

void TSfxManager::EndPause() {
    if (!mPaused) return;
    mPaused = false;
    for (uint32_t tag = 1; tag < uint32_t(mPool.GetCapacity()); ++tag) {
        TSfxPlayRecord* record = mPool.FindUsed(tag);
        if (!record || !IsPauseable(*record)) continue;
        if (record->mState & TSfxPlayRecord::StateWasRunning)
            if (TSubBandStream* stream = SubBandManager.GetStream(record->mChannel)) stream->SetRunning(true);
        record->mState &= uint8_t(~TSfxPlayRecord::StateWasRunning);
    }
    // Selects the remembered ID, which SetMixer may have replaced during the pause.
    mMixer.SelectSnapshot(mPauseSnapshot);
    ProcessPause();
}

// Secondary streams keep running after a pause begins until the virtual channels' fade is
// complete. BeginPause does not call this, so it has to be called again while paused for them to
// be switched off.
void TSfxManager::ProcessPause() {
    if (!mPaused)
        SubBandManager.SetSecondaryStreamsState(true);
    else if (mMixer.GetVirtualChannels().FadeComplete())
        SubBandManager.SetSecondaryStreamsState(false);
}

// --- Per-poll upkeep ---

void TSfxManager::UpdateChannel(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    TSfxPlayRecord* record = mChannelTable[channel];
    if (!record) return;
    TSubBandStream* stream = SubBandManager.GetStream(channel);
    if (!stream || !stream->IsPlaying()) {
        RemovePlaying(record); // the stream ran out
        return;
    }
    // Must precede the liveness test and the level below, which read what it leaves in the record.
    CalculateLevel(*record);
    if (!(record->mState & TSfxPlayRecord::StateAlive)) {
        FreeSound(record); // a fade-out told to stop has completed
        return;
    }

    TVirtualChannels& channels = mMixer.GetVirtualChannels();
    const int c = record->mProperties->GetVirtualChannelIndex();
    const bool hasChannel = c >= 0 && c < TVirtualChannels::ChannelCount;
    // The channel's ducking scales the sound's own level: a duck gain of 0.5 and a level of 0.8
    // give 0.4. Without a virtual channel the gain is 1.
    stream->SetLevel((hasChannel ? channels.GetChannel(c).mDuckGain : 1.0f) * record->mLevel);
    // The level has already reached the stream, so an inaudible sound skips the filter, pan and
    // send work and adds no power to its channel.
    if (record->mPerceivedLevel <= 0.0f) return;

    if (hasChannel) {
        TSubBandFilter& a = stream->GetFilterA();
        const float fc = channels.GetFc(c);
        if (fc != a.GetCutoff()) a.SetCutoff(std::max(fc, 0.0f));
        const float slope = std::max(channels.GetSlope(c), 0.0f);
        if (slope != a.GetSlope()) a.SetSlope(slope);

        TSubBandFilter& b = stream->GetFilterB();
        if (b.GetCutoff() != kFilterBCutoff) b.SetCutoff(kFilterBCutoff);
        // The distance loss is scaled by the channel's setting: 0.5 times 0.4 gives a slope of
        // 0.2.
        const float rollOff = std::max(CalculateHFRollOff(*record) * channels.GetHFRollOff(c), 0.0f);
        if (rollOff != b.GetSlope()) b.SetSlope(rollOff);
    }

    CalculatePan(*record);
    stream->SetPan(record->mPan);
    stream->SetSpread(record->mSpread);
    stream->SetFXSend(hasChannel ? channels.GetFXSend(c) * record->mProperties->GetFXSendLevel() : 0.0f);
    // Scales the frame level so that 127 counts as 1.0.
    if (hasChannel) channels.GetChannel(c).AddPowerInput(stream->GetFrameLevel() / 127.0f);
}

void TSfxManager::RemoveQuietChannels() {
    for (int i = 0; i < mPhysicalChannels && i < kMaxChannels; ++i) {
        TSfxPlayRecord* record = mChannelTable[i];
        TSubBandStream* stream = SubBandManager.GetStream(i);
        if (!record || record->mChannel < 0 || !stream || !stream->IsPlaying()) continue;
        // A sound exactly at the minimum keeps its stream, and EvaluatePendingSounds accepts that
        // same level, so the two agree at the threshold.
        if (!(record->mPerceivedLevel < mMinimumPlayableLevel)) continue;
        stream->StopAndWait();
        // Both links are cut together: -1 makes the record virtual, and the empty table entry
        // gives up the channel.
        record->mChannel = -1;
        mChannelTable[i] = nullptr;
    }
}

// Compares the perceived levels already stored and recalculates none. On a tie the lower tag wins;
// silent sounds are passed over, so the result can be null.
TSfxPlayRecord* TSfxManager::LoudestVirtualSound() {
    TSfxPlayRecord* loudest = nullptr;
    for (uint32_t tag = 1; tag < uint32_t(mPool.GetCapacity()); ++tag) {
        TSfxPlayRecord* record = mPool.FindUsed(tag);
        if (!record || record->mChannel != -1 || !(record->mPerceivedLevel > 0.0f)) continue;
        if (!loudest || record->mPerceivedLevel > loudest->mPerceivedLevel) loudest = record;
    }
    return loudest;
}

// One pass both frees finished virtual sounds and leaves the loudest audible one in
// mPendingCandidate, which EvaluatePendingSounds uses when told not to scan.
void TSfxManager::RemoveExpiredSounds() {
    mPendingCandidate = nullptr;
    for (uint32_t tag = 1; tag < uint32_t(mPool.GetCapacity()); ++tag) {
        TSfxPlayRecord* record = mPool.FindUsed(tag);
        if (!record || record->mChannel != -1) continue;
        // Liveness as of this poll, so that a fade-out that ended since the
        // last one frees its sound now rather than a poll later.
        CalculateLevel(*record);
        const bool endless = record->mEndTime == kNoEnd;
        // An endless sound goes once it is no longer alive, a timed one once its end lies before
        // mTimeBase. With an end at 12 s it survives a pass at exactly 12 s and goes at the next
        // later one.
        if ((endless && !(record->mState & TSfxPlayRecord::StateAlive)) || (!endless && record->mEndTime < mTimeBase)) {
            RemovePlaying(record);
            continue;
        }
        if (!(record->mPerceivedLevel > 0.0f)) continue;
        if (!mPendingCandidate || record->mPerceivedLevel > mPendingCandidate->mPerceivedLevel)
            mPendingCandidate = record;
    }
}

// Gives a stream to one virtual sound, taking a free channel first and the quietest sound's
// channel otherwise. False means nothing changed hands; true means a channel was taken, even if
// the resume failed. Since a resumed candidate is forgotten, a further call in the same pass needs
// scan to find the next sound.
bool TSfxManager::EvaluatePendingSounds(bool scan) {
    TSfxPlayRecord* candidate = scan ? LoudestVirtualSound() : mPendingCandidate;
    if (!candidate || !candidate->mUsed || candidate->mChannel != -1) return false;
    if (candidate->mPerceivedLevel < mMinimumPlayableLevel) return false;

    int channel = FindFreeChannel();
    if (channel >= 0) {
        SubBandManager.GetStream(channel)->StopAndWait();
    } else {
        // Starting at 1.0 means a sound at or above that level is not displaced.
        float quietestLevel = 1.0f;
        for (int i = 0; i < mPhysicalChannels && i < kMaxChannels; ++i) {
            const TSubBandStream* stream = SubBandManager.GetStream(i);
            if (!mChannelTable[i] || !stream || !stream->IsPlaying()) continue;
            if (mChannelTable[i]->mPerceivedLevel < quietestLevel) {
                quietestLevel = mChannelTable[i]->mPerceivedLevel;
                channel = i;
            }
        }
        // The candidate must be strictly louder, so equal sounds do not keep swapping. Against
        // channels at 0.3 and 0.6, a candidate at 0.3 is refused and one at 0.31 takes the first.
        if (channel < 0 || !(candidate->mPerceivedLevel > quietestLevel)) return false;
        SubBandManager.GetStream(channel)->StopAndWait();
        // The displaced sound becomes virtual rather than being freed, so it can win a stream back
        // later.
        mChannelTable[channel]->mChannel = -1;
    }

    mChannelTable[channel] = nullptr;
    if (!ResumeChannel(channel, candidate)) return true; // it stays virtual and expires at the next pass
    candidate->mChannel = channel;
    // UpdateChannel finds the record through this table, so the entry must be set before it is
    // called.
    mChannelTable[channel] = candidate;
    SubBandManager.SetCallback_EndOfStream(channel, SfxManagerEndOfStreamCallback, nullptr);
    if (mPendingCandidate == candidate) mPendingCandidate = nullptr;
    // Run before the stream is set running, so that it gets this sound's level first. The update
    // may free the record, hence the test that follows.
    UpdateChannel(channel);
    if (mChannelTable[channel] != candidate) return true; // freed by its own update
    TSubBandStream* stream = SubBandManager.GetStream(channel);
    stream->SetBandGains(candidate->mProperties->GetEQLevels());
    stream->SetRunning(true);
    return true;
}

bool TSfxManager::ResumeChannel(int channel, TSfxPlayRecord* record) {
    // A timed sound whose end has come is refused before its stream is touched; an endless one
    // passes.
    if (record->mEndTime != kNoEnd && !((record->mEndTime - mTimeBase) > TTime::Zero)) return false;
    TSubBandStream* stream = SubBandManager.GetStream(channel);
    if (!stream) return false;
    stream->SetRunning(false);
    const TSfxLayerInfo* layer = record->mProperties->GetLayer(record->mLayer, record->GetBank());
    // Without a layer for this index and bank, the description's own file is played.
    stream->SetWave(layer ? layer->mFileID : record->mProperties->GetFileID());
    stream->SetLoop(record->IsLooped());
    stream->Start();
    // Enters the wave where it would be had it played on while virtual: started at 10 s and
    // resumed at 12.5 s, it begins 2.5 s in.
    stream->SetStartTime((mTimeBase - record->mStartTime).GetFloatSeconds());
    return true;
}
