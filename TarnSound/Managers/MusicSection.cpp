#include "TarnSound/Managers/MusicSection.h"

#include <bit>
#include <cstdlib>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/SubBand/SubBandStream.h"

namespace {
constexpr size_t kStackReserve = 32;
}

// --- Descriptions ---

double TMusicSectionDescription::ComputeFramesPerBoundary() const {
    if (mQuantise == 0) return 1.0;
    return 60.0 * kFramesPerSecond * double(mQuantise) / double(mTempo);
}

// NOREPEATS: every source plays once per cycle. The source that ended the
// last cycle keeps its place in the new one but may not open it.
int TMusicSectionDescription::ChooseSource() {
    int n = int(mDrySources.size());
    if (mRepeatMode != NOREPEATS) return std::rand() % n;
    uint32_t choices = mUnplayedMask;
    if (mUnplayedMask == 0) {
        mUnplayedMask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
        choices = mUnplayedMask;
        if (n > 1 && mSourceIndex >= 0 && mSourceIndex < 32) choices &= ~(1u << mSourceIndex);
    }
    int r = std::rand() % std::popcount(choices);
    for (int skip = 0; skip < r; ++skip) choices &= choices - 1; // drop the lowest set bits
    int index = std::countr_zero(choices);
    mUnplayedMask &= ~(1u << index);
    return index;
}

void TMusicSectionDescription::FrameCallback(int, void* context) {
    static_cast<TMusicSectionDescription*>(context)->FrameStep();
}

void TMusicSectionDescription::ReleasedCallback(int serial, void* context) {
    static_cast<TMusicSectionDescription*>(context)->Released(serial);
}

// At the end of a wave the stream still plays and its post-frame step
// follows, which decides. A stream stopped by a failed read calls nothing
// more: its source has ended here.
void TMusicSectionDescription::Released(int serial) {
    if (!mStream || mStream->GetSerial() != serial || mOwner->GetHost().IsStreamPlaying(*mStream)) return;
    SourceEnded();
}

void TMusicSectionDescription::FrameStep() {
    TMusicHost& host = mOwner->GetHost();
    if (mStopAfterFade && mStream && !host.IsStreamFading(*mStream)) {
        TSubBandStream* stream = mStream;
        // Forgotten before the finish handling, which may start this very
        // description again on a new stream.
        mStream = nullptr;
        mStopAfterFade = false;
        stream->Stop();
        mOwner->DescriptionHasFinished(this);
    }
    if (mStopAtEnd && mStream && !host.IsStreamPlaying(*mStream)) {
        mStopAtEnd = false;
        mStream = nullptr;
        if (mOwner->GetCurrentDescription() == this) mOwner->DescriptionHasFinished(this);
    }
    if (!mStream) return;
    // Music never loops a wave: the step its stream runs as the wave ends
    // is the stream's last for this description.
    TSubBandStream* const stepStream = mStream;
    const bool lastStep = host.IsStreamAtStart(*stepStream);
    mFrameCounter += 1.0;
    while (mStream && mFrameCounter >= mFramesPerBoundary) {
        bool due = mTailTime > 0.0f
                       ? host.GetStreamPlayTime(*mStream) >= mDrySources[size_t(mSourceIndex)].mDuration - mTailTime
                       : host.IsStreamAtStart(*mStream) && host.IsStreamPlaying(*mStream);
        if (due && mPlaysLeft > 0) {
            --mPlaysLeft;
            if (TSubBandStream* next = host.FindFreeSecondaryStream()) {
                TSubBandStream* old = mStream;
                mOwner->StartSource(this, next, old);
                old->ClearCallbacks();
            }
        } else if (due) {
            mStream->ClearCallbacks();
            mStream = nullptr;
            if (mOwner->GetCurrentDescription() == this) mOwner->DescriptionHasFinished(this);
        }
        mFrameCounter -= mFramesPerBoundary;
    }
    if (mStream && mStream == stepStream && lastStep) SourceEnded();
    if (mStream) {
        mStream->SetLevel(host.GetChannelGain(mMixerChannel));
        mStream->InvalidatePanCache();
    }
}

// The source ended without a next one on the grid. Its stream stops after
// this step and may carry other music next, so the description lets go of
// it here. What waits for the end (a stop under way, a queued description,
// the music under a sting) follows now; with nothing waiting the
// description falls silent without finishing.
void TMusicSectionDescription::SourceEnded() {
    const bool awaited = mStopAtEnd || mStopAfterFade || mSting || mOwner->GetQueuedDescription();
    mStream->ClearCallbacks();
    mStream = nullptr;
    mStopAtEnd = mStopAfterFade = false;
    if (awaited && mOwner->GetCurrentDescription() == this) mOwner->DescriptionHasFinished(this);
}

// --- The section ---

TMusicSection::TMusicSection(TMusicHost* host) : mHost(host ? host : &GetDefaultMusicHost()) {
    mStack.reserve(kStackReserve);
}

// A stream still calling back into a freed description would run freed
// code on the sound thread, and the sound thread may be inside a step of
// this section right now (one that has already forgotten its stream, too).
// Each stream's callbacks are taken away once its step is over; then the
// section waits until the sound thread is out of every music stream's step.
// A step that was under way may have moved a description to a new stream,
// so this repeats until no description holds a stream.
TMusicSection::~TMusicSection() {
    if (!mPlayed) return;
    for (bool held = true; held;) {
        for (auto& d : mDescriptions) DetachStreams(d.get(), false);
        mHost->WaitWhileStreamsBusy();
        held = false;
        for (auto& d : mDescriptions) held = held || d->mStream != nullptr;
    }
}

// The sound thread may be in the step of d's stream, and that step may move
// d on to a new stream: each stream is detached once its step is over (its
// run flag keeps further steps out meanwhile), until d holds none. This may
// run inside a music stream's step on the sound thread (a finish handling
// that starts d): that stream is never waited for. A stream that no longer
// carries d (its wave ended, or it now plays other music) is only forgotten.
void TMusicSection::DetachStreams(TDescription* d, bool stop) {
    while (TSubBandStream* stream = d->mStream) {
        stream->DetachFrom(d, stop);
        if (d->mStream == stream) d->mStream = nullptr;
    }
}

TMusicSection::TDescription* TMusicSection::FindDescription(const TString& name) {
    if (name.IsEmpty()) return nullptr;
    return FindDescription(TResource::StrToID(name));
}

TMusicSection::TDescription* TMusicSection::FindDescription(uint32_t id) {
    if (id == 0) return nullptr;
    for (auto& d : mDescriptions)
        if (d->mNameID == id) return d.get();
    return nullptr;
}

TMusicSection::TDescription* TMusicSection::PopDescription() {
    if (mStack.empty()) return nullptr;
    TDescription* top = mStack.back();
    mStack.pop_back();
    return top;
}

void TMusicSection::StartSource(TDescription* d, TSubBandStream* stream, const TSubBandStream* fadeFrom) {
    d->mSourceIndex = d->ChooseSource();
    stream->Pause();
    stream->SetWave(d->mDrySources[size_t(d->mSourceIndex)].mWaveID);
    stream->Start();
    stream->SetLoop(false);
    stream->SetFadeLevel(1.0f);
    if (fadeFrom) stream->CopyFade(*fadeFrom);
    stream->SetLevel(mHost->GetChannelGain(d->mMixerChannel));
    stream->InvalidatePanCache();
    stream->ClearCallbacks();
    stream->SetCallback_PostFrame(&TDescription::FrameCallback, d);
    stream->SetCallback_Released(&TDescription::ReleasedCallback, d);
    d->mStream = stream;
    stream->SetRunning(true);
}

void TMusicSection::StartDescription(TDescription* d) {
    if (d->mDrySources.empty()) return;
    d->mFrameCounter = 0.0;
    d->mFramesPerBoundary = d->ComputeFramesPerBoundary();
    d->mStopAfterFade = d->mStopAtEnd = false;
    d->mPlaysLeft = d->mSting ? 0 : d->mPlayCount > 0 ? d->mPlayCount - 1 : TDescription::kEndless;
    DetachStreams(d, false); // the old stream plays on unattended
    if (TSubBandStream* stream = mHost->FindFreeSecondaryStream()) StartSource(d, stream);
}

void TMusicSection::DescriptionHasFinished(TDescription* d) {
    if (d != mCurrent) return;
    mFinished = true;
    if (d->mSting) {
        if (TDescription* back = PopDescription()) {
            mCurrent = back;
            StartDescription(back);
        }
    } else if (mQueued) {
        mCurrent = mQueued;
        mQueued = nullptr;
        StartDescription(mCurrent);
    }
}

void TMusicSection::StopCurrent() {
    TDescription* c = mCurrent;
    if (!c || !c->mStream) return;
    switch (c->mStopMode) {
    case TDescription::FADEOUT:
        c->mStopAtEnd = false;
        c->mStopAfterFade = true;
        c->mStream->StartFade(0.0f, c->mFadeOutTime);
        break;
    case TDescription::PLAYOUT:
    case TDescription::WETOUT:
        c->mStopAfterFade = false;
        c->mStopAtEnd = true;
        c->mPlaysLeft = 0;
        break;
    default:
        // The sound thread may be in this stream's step, about to end its
        // wave or to move the music to its next source; the finish handling
        // below may take a stream at once. Every stream the step leaves the
        // description on is stopped once the step is over.
        DetachStreams(c, true);
        c->mStopAfterFade = c->mStopAtEnd = false;
        DescriptionHasFinished(c);
        break;
    }
}

void TMusicSection::Play(const TString& name) {
    if (name.IsEmpty()) return;
    Play(FindDescription(name));
}

void TMusicSection::Play(uint32_t id) { Play(FindDescription(id)); }

void TMusicSection::Play(TDescription* d) {
    mFinished = false;
    mPlayed = true;
    if (!d) {
        if (mStartWithID == 0) return;
        d = FindDescription(mStartWithID);
        if (!d) return;
    }
    mQueued = nullptr;
    if (d->mSting) {
        if (mCurrent && !mCurrent->mSting && GetStackTop() != mCurrent) PushDescription(mCurrent);
        if (mCurrent == d) return;
        StopCurrent();
    } else if (mCurrent && mCurrent->mSting) {
        if (GetStackTop() == d) return;
        PopDescription();
        PushDescription(d);
        return;
    } else {
        StopCurrent();
    }
    mCurrent = d;
    if (!d->mDrySources.empty()) StartDescription(d);
}

void TMusicSection::Queue(const TString& name) { Queue(FindDescription(name)); }
void TMusicSection::Queue(uint32_t id) { Queue(FindDescription(id)); }

void TMusicSection::Queue(TDescription* d) {
    if (!d || d->mSting) return;
    mQueued = d;
    if (d != mCurrent && mCurrent && mCurrent->mStream) {
        mCurrent->mStopAfterFade = false;
        mCurrent->mStopAtEnd = true;
        mCurrent->mPlaysLeft = 0;
    }
}

void TMusicSection::Stop() {
    if (!mCurrent) return;
    StopCurrent();
    mQueued = nullptr;
    if (mCurrent && mCurrent->mSting && !mStack.empty()) {
        mCurrent = PopDescription();
        StartDescription(mCurrent);
    }
}
