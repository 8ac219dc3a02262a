// Starting sound effects: the Play overloads, the level and pan of a playing
// record, and the sharing out of the engine's primary streams.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

namespace {

const float kLn2 = std::log(2.0f);
constexpr float kTwoPi = 6.28318530717958647692f;

// ln x from the float's bits: the exponent plus the mantissa's straight line
// between powers of 2.
float FastLn(float x) {
    // For x = 6 the exponent is 2 and the mantissa 1.5, giving ln 2 * 2.5 = 1.733 against a true
    // 1.792; powers of 2 come out exact up to rounding. The sign bit is ignored, so x must be
    // positive. The one caller passes ratios of at least 1.
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int exponent = int((bits >> 23) & 0xFF) - 127;
    const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return kLn2 * (float(exponent) + mantissa - 1.0f);
}

// 10^-y from the library's table of 10^(-i/32), interpolated.
float FastPow10Negative(float y) {
    if (y <= 0.0f) return 1.0f;
    // Beyond the table's range. Below 8 the position stays under 256, so the i + 1 used below is
    // at most 256. For example, y = 0.3 gives position 9.6, which lies 0.6 of the way from entry 9
    // to entry 10.
    if (y >= 8.0f) return std::pow(10.0f, -y);
    const float position = y * 32.0f;
    const int i = int(position);
    const float fraction = position - float(i);
    return s_fFastPow10_LUT[i] + (s_fFastPow10_LUT[i + 1] - s_fFastPow10_LUT[i]) * fraction;
}

// sin(g * pi / 2) from the sine table at g / 4 of a period.
float FadeCurve(float g) {
    // A full period is 256 steps, so g from 0 to 1 covers the first 64, the rising quarter. At g =
    // 0.5 the index is 32 and the result about 0.707.
    const float position = std::clamp(g, 0.0f, 1.0f) * 64.0f;
    const int i = std::min(int(position), 255);
    const float fraction = position - float(i);
    return FastSin_LUT[i] + (FastSin_LUT[i + 1] - FastSin_LUT[i]) * fraction;
}

// The direction of (x, y) as a fraction of a turn from +Y towards +X.
float Turns(float x, float y) {
    if (x == 0.0f && y == 0.0f) return 0.0f;
    // The arguments are in x, y order to measure from +Y: +X gives 0.25, and -X gives -0.25, which
    // the next line turns into 0.75.
    float a = std::atan2(x, y) / kTwoPi;
    if (a < 0.0f) a += 1.0f;
    return a;
}

float Distance(const TVector3& a, const TVector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A record on the stack while a play is decided; it gives back its
// description's instance unless the pool took the record over.
class TTemporaryRecord {
public:
    TTemporaryRecord() = default;
    // AddInstance is matched here on every early return of Play_Internal, including the one where
    // the instance limit refused the sound.
    ~TTemporaryRecord() {
        if (mRecord.mProperties) mRecord.mProperties->ReleaseInstance();
    }
    TTemporaryRecord(const TTemporaryRecord&) = delete;
    TTemporaryRecord& operator=(const TTemporaryRecord&) = delete;

    TSfxPlayRecord& Get() { return mRecord; }
    // Moves the record, with its instance, into a pool slot.
    void MoveInto(TSfxPlayRecord& slot) {
        slot = mRecord;
        // Set after the copy, which would otherwise overwrite it with the temporary's own value.
        slot.mUsed = true;
        // The slot now owns the instance. Left in place, this pointer would make the destructor
        // release it a second time.
        mRecord.mProperties = nullptr;
    }

private:
    TSfxPlayRecord mRecord;
};

// A null name becomes ID 0 instead of being hashed.
uint32_t NameID(const char* name) { return name ? TResource::StrToID(name) : 0; }

} // namespace

// --- Lookups ---

TSfxProperties* TSfxManager::GetBestProperties(uint32_t fullNameID) const {
    // The maps point into the manager's own descriptions.
    return const_cast<TSfxProperties*>(FindByFullNameID(fullNameID));
}

TSfxProperties* TSfxManager::GetBestProperties(uint32_t classID, uint32_t subclassID, uint32_t categoryID) const {
    return const_cast<TSfxProperties*>(FindByTripletID(TSfxProperties::MakeTripletID(classID, subclassID, categoryID)));
}

// --- Tags ---

TSfxPlayRecord* TSfxManager::FindSfxFromTag(uint32_t tag) { return tag ? mPool.FindUsed(tag) : nullptr; }

bool TSfxManager::IsTagAllocated(uint32_t tag) const {
    return tag != 0 && const_cast<TSfxPlayPool&>(mPool).FindUsed(tag) != nullptr;
}

// --- Play overloads ---

uint32_t TSfxManager::PlayTimed(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn,
                                int flags, int layer, int bank) {
    // Times only the play itself; the ID overloads look up the description before they call this.
    // A failed lookup arrives as null and returns tag 0, so those callers need no check of their
    // own.
    TSoundStopWatch watch;
    const uint32_t tag = properties ? Play_Internal(properties, position, volume, fadeIn, flags, layer, bank) : 0;
    mTimeInPlay += uint64_t(watch.ElapsedMicroSeconds());
    return tag;
}

uint32_t TSfxManager::Play(const char* className, const char* subclassName, const char* categoryName) {
    return Play(NameID(className), NameID(subclassName), NameID(categoryName));
}

uint32_t TSfxManager::Play(const TString& className, const TString& subclassName, const TString& categoryName) {
    return Play(static_cast<const char*>(className), static_cast<const char*>(subclassName),
                static_cast<const char*>(categoryName));
}

uint32_t TSfxManager::Play(const char* className, const char* subclassName, const char* categoryName,
                           const TVector3& position, float volume, float fadeIn, int flags) {
    return Play(NameID(className), NameID(subclassName), NameID(categoryName), position, volume, fadeIn, flags, -1, -1);
}

uint32_t TSfxManager::Play(const TString& className, const TString& subclassName, const TString& categoryName,
                           const TVector3& position, float volume, float fadeIn, int flags) {
    return Play(static_cast<const char*>(className), static_cast<const char*>(subclassName),
                static_cast<const char*>(categoryName), position, volume, fadeIn, flags);
}

uint32_t TSfxManager::Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID) {
    // For layer and bank, -1 leaves the choice to the description.
    return PlayLayer(classID, subclassID, categoryID, -1, -1);
}

uint32_t TSfxManager::Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID, const TVector3& position,
                           float volume, float fadeIn, int flags, int layer, int bank) {
    if (!mInitialised) return 0;
    return PlayTimed(GetBestProperties(classID, subclassID, categoryID), position, volume, fadeIn, flags, layer, bank);
}

uint32_t TSfxManager::PlayLayer(const TString& className, const TString& subclassName, const TString& categoryName,
                                int layer, int bank) {
    return PlayLayer(NameID(static_cast<const char*>(className)), NameID(static_cast<const char*>(subclassName)),
                     NameID(static_cast<const char*>(categoryName)), layer, bank);
}

uint32_t TSfxManager::PlayLayer(uint32_t classID, uint32_t subclassID, uint32_t categoryID, int layer, int bank) {
    if (!mInitialised) return 0;
    // A play without a position is placed at the listener, at full volume and without a fade.
    // Flags of -1 take the description's own.
    return Play(classID, subclassID, categoryID, mSoundWorlds.GetListenerPosition(), 1.0f, 0.0f, -1, layer, bank);
}

uint32_t TSfxManager::Play(uint32_t fullNameID) {
    if (!mInitialised) return 0;
    return Play(fullNameID, mSoundWorlds.GetListenerPosition(), 1.0f, 0.0f, -1, -1, -1);
}

uint32_t TSfxManager::Play(uint32_t fullNameID, const TVector3& position, float volume, float fadeIn, int flags,
                           int layer, int bank) {
    if (!mInitialised) return 0;
    return PlayTimed(GetBestProperties(fullNameID), position, volume, fadeIn, flags, layer, bank);
}

uint32_t TSfxManager::Play(TSfxProperties* properties) {
    return Play(properties, mSoundWorlds.GetListenerPosition(), 1.0f, 0.0f, -1, -1, -1);
}

uint32_t TSfxManager::Play(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn, int flags,
                           int layer, int bank) {
    if (!properties) return 0;
    return Play_Internal(properties, position, volume, fadeIn, flags, layer, bank);
}

// --- Starting a sound ---

uint32_t TSfxManager::Play_Internal(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn,
                                    int flags, int layer, int bank) {
    // Counted before any check, so refused plays appear in the performance summary too.
    ++mPlayCount;
    if (!mInitialised || mPool.GetFreeCount() == 0) return 0;

    TTemporaryRecord temporary;
    TSfxPlayRecord& record = temporary.Get();
    // One behind the current update, so that CalculateLevel does not take the new record for one
    // already done. The cast wraps a count of 0 to 255.
    record.mLastUpdate = uint8_t(mUpdateCount - 1);
    if (!StartRecord(record, properties, position, volume, fadeIn, flags, layer, bank, mSoundWorlds.GetActiveWorld()))
        return 0;
    // Must come before the test below: both the audibility check and the contest for a stream in
    // DetermineChannels use the perceived level.
    CalculateLevel(record);

    // The level is tested first, so a sound too quiet to hear never takes a stream from another.
    if (record.mPerceivedLevel >= mMinimumPlayableLevel && DetermineChannels(&record)) {
        TSfxPlayRecord* slot = mPool.Take();
        if (!slot) return 0;
        temporary.MoveInto(*slot);
        const int channel = slot->mChannel;
        // The table gets the pool slot, not the temporary, whose address is gone once this
        // function returns. It must be set before UpdateChannel, which finds the record by
        // channel.
        mChannelTable[channel] = slot;
        // The whole per-poll update before the stream runs: its level, duck
        // gain, filters and effect send are this sound's from the first frame,
        // not what the channel's previous sound left.
        UpdateChannel(channel);
        if (mChannelTable[channel] != slot) return 0; // its stream did not start
        TSubBandStream* stream = SubBandManager.GetStream(channel);
        stream->SetBandGains(properties->GetEQLevels());
        // Last: the sound thread sees the stream only with a complete record.
        stream->SetRunning(true);
        return mPool.GetTag(slot);
    }

    // Too quiet or no stream: a short one-shot is dropped, anything else waits
    // as a virtual sound.
    if (!record.IsLooped() && properties->GetSoundLengthFloat() < mConfig.mDiscardableLength) return 0;
    TSfxPlayRecord* slot = mPool.Take();
    if (!slot) return 0;
    temporary.MoveInto(*slot);
    // A channel of -1 marks a record without a stream. Its tag is valid all the same, so the
    // caller can address the sound as if it were playing.
    slot->mChannel = -1;
    return mPool.GetTag(slot);
}

bool TSfxManager::StartRecord(TSfxPlayRecord& record, TSfxProperties* properties, const TVector3& position,
                              float volume, float fadeIn, int flags, int layer, int bank, TSfxWorld* world) const {
    record.mWorld = world;
    record.mProperties = properties;
    record.mPosition = position;
    // The record holds the instance even when the limit is passed, so that
    // letting it go puts the count back.
    if (!properties->AddInstance()) return false;

    record.mVolume = volume;
    // r runs from 0 to 8191/8192, so it never reaches 1. The variance only lowers the volume: 0.8
    // with variance 0.25 and r = 0.5 gives 0.8 * 0.875 = 0.7.
    const float r = float(std::rand() & 0x1FFF) / 8192.0f;
    record.mBaseLevel = properties->GetVolume() * (1.0f - r * properties->GetVolumeVariance());

    const int chosenBank = bank == -1 ? properties->DetermineBank() : properties->SelectBank(bank);
    const int chosenLayer = layer == -1 ? properties->DetermineLayer() : properties->SelectLayer(layer);
    // The bank takes the low four bits and 0x10 is set above them, so bank 3 is stored as 0x13.
    // EndOfStream later replaces the low bits alone.
    record.mBankAndSustain = uint8_t((chosenBank & 0x0F) | 0x10);
    record.mLayer = uint8_t(chosenLayer & 0x1F);

    record.mLevel = record.mDistanceGain = record.mDistance = 0.0f;
    record.mSpread = record.mPan = record.mPerceivedLevel = 0.0f;
    // Only -1 means the description's flags; an explicit 0 is taken as no flags at all.
    record.mFlags = flags == -1 ? properties->GetFlags() : uint8_t(flags & 0xFF);

    record.mStartTime = mTimeBase;
    // An end time of -1 s stands for no end, which is what a looped sound keeps.
    record.mEndTime = TTime::MakeSecondsFromInt(-1);
    if (!record.IsLooped()) record.mEndTime = mTimeBase + properties->GetSoundLength();

    if (fadeIn > 0.0f) {
        record.mFadeTime = fadeIn;
        record.mFlags = uint8_t((record.mFlags | TSfxPlayRecord::FlagFadingIn) & ~TSfxPlayRecord::FlagFadingOut);
        record.mFadeStart = mTimeBase;
        record.mFadeFrom = 0.0f;
        record.mFadeTo = 1.0f;
        // The fade starts from silence, so the first level computed for this record is 0.
        record.mFadeGain = 0.0f;
    } else {
        record.mFadeFrom = record.mFadeTo = record.mFadeGain = 1.0f;
        record.mFadeStart = TTime::Zero;
        record.mFlags = uint8_t(record.mFlags & ~(TSfxPlayRecord::FlagFadingIn | TSfxPlayRecord::FlagFadingOut));
    }
    record.mState = uint8_t(record.mState & ~TSfxPlayRecord::StateStopAfterFade);
    return true;
}

// --- Level and pan ---

void TSfxManager::UpdateFade(TSfxPlayRecord& record, float& curve) const {
    // Alive is set on every call and taken away only when a fade-out marked to stop the sound has
    // finished. The flag therefore reflects the latest update.
    record.mState |= TSfxPlayRecord::StateAlive;
    if (!record.IsFading()) {
        curve = record.mFadeGain;
        return;
    }
    const float t = (mTimeBase - record.mFadeStart).GetFloatSeconds();
    float g = record.mFadeTo;
    // Linear in time: from 0 to 1 over 2 s, t = 0.5 s gives 0.25, which FadeCurve turns into about
    // 0.38. A fade time of zero skips the division and goes straight to the target.
    if (record.mFadeTime > 0.0f) g = record.mFadeFrom + (record.mFadeTo - record.mFadeFrom) * t / record.mFadeTime;
    if (t > record.mFadeTime || record.mFadeTime <= 0.0f) {
        // Lands exactly on the target, as the straight line has already run past it by now.
        g = record.mFadeTo;
        if (record.mFlags & TSfxPlayRecord::FlagFadingOut) {
            if (record.mState & TSfxPlayRecord::StateStopAfterFade) record.mState &= ~TSfxPlayRecord::StateAlive;
        }
        record.mFlags &= ~(TSfxPlayRecord::FlagFadingIn | TSfxPlayRecord::FlagFadingOut);
    }
    record.mFadeGain = g;
    curve = FadeCurve(g);
}

float TSfxManager::PerceivedLevel(const TSfxPlayRecord& record) const {
    if (!mConfig.mUsePerceptualLevels) return record.mLevel;
    // Scales by the wave's peak out of 127: a peak of 127 leaves the level as it is, and 64
    // roughly halves it. This lets a quiet wave lose a stream to a loud one at the same level.
    return record.mLevel * float(record.mProperties->GetPeakGain()) / 127.0f;
}

void TSfxManager::CalculateLevel(TSfxPlayRecord& record) {
    // One calculation per update; further calls in the same update keep the stored values.
    if (record.mLastUpdate == mUpdateCount) return;
    record.mLastUpdate = mUpdateCount;
    const TSfxProperties& properties = *record.mProperties;
    // Without a world the distance is measured from the origin.
    const TVector3 listener = record.mWorld ? record.mWorld->GetListener().GetFrom() : TVector3(0.0f, 0.0f, 0.0f);
    record.mDistance = Distance(record.mPosition, listener);
    const float distance = record.mDistance;

    float gain = 1.0f;
    if (!record.IsGUI()) {
        if (distance >= properties.GetAudibleRadius()) {
            float curve = 0.0f;
            // The fade has to advance even out of earshot, or a sound told to stop after its
            // fade-out would stay alive until the listener came back in range.
            UpdateFade(record, curve);
            record.mDistanceGain = record.mLevel = record.mPerceivedLevel = 0.0f;
            return;
        }
        const float minRadius = properties.GetMinRadius();
        const float maxRadius = properties.GetMaxRadius();
        switch (properties.GetFalloffMode()) {
        case TSfxProperties::FalloffLinear:
            if (distance > maxRadius)
                gain = 0.0f;
            else if (distance < minRadius)
                gain = 1.0f;
            else
                gain = maxRadius > minRadius ? 1.0f - (distance - minRadius) / (maxRadius - minRadius) : 0.0f;
            break;
        case TSfxProperties::FalloffLogarithmic: {
            // At least 1, so a zero radius cannot divide by zero. With falloff 1 and reference 10,
            // a distance of 20 gives 10^-0.693, about 0.2; nearer than the reference the gain
            // stays 1.
            const float reference = std::max(minRadius, 1.0f);
            if (distance >= reference) gain = FastPow10Negative(properties.GetFalloff() * FastLn(distance / reference));
            break;
        }
        // Other modes play at full gain right up to the audible radius.
        default: break;
        }
    }
    record.mDistanceGain = gain;

    float curve = 1.0f;
    UpdateFade(record, curve);
    float level = curve * gain * record.mBaseLevel * record.mVolume;
    // An index outside the mixer's range leaves the level unscaled by any virtual channel.
    const int channel = properties.GetVirtualChannelIndex();
    if (channel >= 0 && channel < TVirtualChannels::ChannelCount)
        level *= mMixer.GetVirtualChannels().GetLevel(channel);
    if (record.mWorld) level *= record.mWorld->GetLevel();
    // Clamped before the perceived level is taken, so that value is based on what is really
    // played.
    record.mLevel = std::clamp(level, 0.0f, 1.0f);
    record.mPerceivedLevel = PerceivedLevel(record);
}

void TSfxManager::CalculatePan(TSfxPlayRecord& record) const {
    const TSfxProperties& properties = *record.mProperties;
    // Set before the early return, so interface sounds and records without a world get the full
    // pan scale.
    record.mSpread = properties.GetPanScale();
    if (record.IsGUI() || !record.mWorld) return;
    const float minRadius = properties.GetMinRadius();
    // Relies on the distance from CalculateLevel, which must run first. Inside the minimum radius
    // the spread shrinks in proportion: 2.5 of a radius of 10 gives a quarter of the pan scale,
    // and it is 0 at the listener.
    if (record.mDistance < minRadius && minRadius > 0.0f)
        record.mSpread = record.mDistance / minRadius * properties.GetPanScale();
    const TSoundListener& listener = record.mWorld->GetListener();
    const TVector3& from = listener.GetFrom();
    // Both terms are in turns. A source towards +X is at 0.25; with a listener angle of 0.5 that
    // makes -0.25, which the loops below bring to 0.75.
    float pan = Turns(record.mPosition.x - from.x, record.mPosition.y - from.y) - listener.GetListenerAngle();
    while (pan > 1.0f) pan -= 1.0f;
    while (pan < 0.0f) pan += 1.0f;
    record.mPan = pan;
}

float TSfxManager::CalculateHFRollOff(const TSfxPlayRecord& record) {
    // Grows as distance takes the gain away: nothing at gain 1, and 0.5 * 0.8 * 0.5 = 0.2 at gain
    // 0.2 with a roll-off of 0.5.
    const float amount = 0.5f * (1.0f - record.mDistanceGain) * record.mProperties->GetHFRollOff();
    return std::clamp(amount, 0.0f, 0.5f);
}

// --- Streams ---

int TSfxManager::FindFreeChannel() const {
    for (int i = 0; i < mPhysicalChannels; ++i) {
        const TSubBandStream* stream = SubBandManager.GetStream(i);
        // An empty table entry is not enough, because a stream can still be playing or busy after
        // its record has gone.
        if (!mChannelTable[i] && stream && !stream->IsPlaying() && !stream->IsBusy()) return i;
    }
    return -1;
}

void TSfxManager::StartStream(TSfxPlayRecord* record, int channel) {
    TSubBandStream* stream = SubBandManager.GetStream(channel);
    record->mChannel = channel;
    // Held back while the wave and loop flag change. Play_Internal lets it run once the channel is
    // fully set up.
    stream->SetRunning(false);
    stream->SetWave(record->mProperties->GetFileID());
    stream->SetLoop(record->IsLooped());
    stream->Start();
    // After Start, which clears the stream's callbacks.
    SubBandManager.SetCallback_EndOfStream(channel, SfxManagerEndOfStreamCallback, nullptr);
}

// On success the record has its channel and a prepared stream, but the channel's table entry is
// null. The caller fills it, since the record may still be a temporary on the stack.
bool TSfxManager::DetermineChannels(TSfxPlayRecord* record) {
    const int free = FindFreeChannel();
    if (free >= 0) {
        StartStream(record, free);
        return true;
    }
    if (!mConfig.mPlaytimeEvictions) return false;

    int quietest = -1;
    // With the strict comparison below, a sound at full level 1 is never chosen, and among equals
    // the lowest channel is.
    float quietestLevel = 1.0f;
    for (int i = 0; i < mPhysicalChannels; ++i) {
        const TSubBandStream* stream = SubBandManager.GetStream(i);
        if (!mChannelTable[i] || !stream || !stream->IsPlaying()) continue;
        if (mChannelTable[i]->mPerceivedLevel < quietestLevel) {
            quietestLevel = mChannelTable[i]->mPerceivedLevel;
            quietest = i;
        }
    }
    // The newcomer must be strictly louder. At equal levels the sound already playing keeps its
    // stream, so equals do not keep displacing each other.
    if (quietest < 0 || !(record->mPerceivedLevel > quietestLevel)) return false;

    // The old sound's stream is stopped before its record lets go of the channel and a new wave is
    // set. The record stays in the pool with channel -1, so its tag remains valid.
    SubBandManager.GetStream(quietest)->StopAndWait();
    mChannelTable[quietest]->mChannel = -1;
    mChannelTable[quietest] = nullptr;
    StartStream(record, quietest);
    return true;
}
