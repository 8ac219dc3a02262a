// The sound-effect manager's own music: segments of "music.ini" played as
// background and action music on the engine's secondary streams.
#include "TarnSound/Managers/GameMusic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MusicFileValues.h"
#include "TarnSound/Managers/MusicHost.h"
#include "TarnSound/Managers/SoundWorldClock.h"
#include "TarnSound/SubBand/SubBandStream.h"

namespace {
const char kMusicFile[] = "music.ini";

// Lets a stream whose segment has let it go play its last queued wave and
// then stop: the context is the stream.
void FinalWaveStep(int, void* context) {
    // The context is the stream because EndOfStreamStep has already cleared the segment's mStream.
    // Turning the loop off here keeps the last wave from going round again.
    auto* stream = static_cast<TSubBandStream*>(context);
    stream->SetLoop(false);
    stream->ClearCallbacks();
}

void DoNothing(int, void*) {}

void ClearScheduleCallbacks(TSubBandStream& stream) {
    stream.SetCallback_EndOfStream(nullptr, nullptr);
    stream.SetCallback_StreamTime(nullptr, 0.0f, nullptr);
}
} // namespace

// --- Parts ---

uint32_t TMusicSegmentPart::ChooseWave() {
    // With mNoRepeats the mask holds one bit for each wave not yet played in this round, and it is
    // refilled when it reaches zero. Three waves start at binary 111; drawing wave 1 leaves 101,
    // so wave 1 cannot come again until 0 and 2 have played. A new round may still open with the
    // wave that closed the last one.
    const int n = int(mWaves.size());
    if (n == 0) return 0;
    if (!mNoRepeats) return mWaves[size_t(std::rand() % n)].mWaveID;
    // Shifting a 32-bit value by 32 is undefined, so a full part gets its mask as a constant.
    if (mUnplayedMask == 0) mUnplayedMask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    // Draws again until an unplayed wave comes up. This ends because the mask is not zero here and
    // its bits all lie below n, so mWaves must not shrink while a round is under way.
    int i = std::rand() % n;
    while (!(mUnplayedMask & (1u << i))) i = std::rand() % n;
    mUnplayedMask &= ~(1u << i);
    return mWaves[size_t(i)].mWaveID;
}

// --- Segments ---

TMusicSegment& TMusicSegment::operator=(const TMusicSegment& other) {
    if (this == &other) return *this;
    mName = other.mName;
    mID = other.mID;
    mTailTime = other.mTailTime;
    mIntro = other.mIntro;
    mBody = other.mBody;
    mOutro = other.mOutro;
    mFadeInTime = other.mFadeInTime;
    mBackgroundInTime = other.mBackgroundInTime;
    mFadeOutTime = other.mFadeOutTime;
    mBackgroundOutTime = other.mBackgroundOutTime;
    mInterimFadeTime = other.mInterimFadeTime;
    mInterimFadeLength = other.mInterimFadeLength;
    mInterimFadeLevel = other.mInterimFadeLevel;
    mOneShot = other.mOneShot;
    for (int i = 0; i < 3; ++i) {
        mLinkNames[i] = other.mLinkNames[i];
        mLinks[i] = other.mLinks[i];
    }
    mPlaysLeft = other.mPlaysLeft;
    mCurrentMode = other.mCurrentMode;
    mStream = other.mStream;
    // mNextPart points at a member of its own segment, so the copy picks its own matching part.
    // Copying the pointer would leave it aimed into the other segment, which goes away when
    // mSegments grows and copies its elements.
    mNextPart = other.mNextPart == &other.mOutro ? &mOutro : other.mNextPart == &other.mBody ? &mBody : &mIntro;
    mLevel = other.mLevel;
    mStartTime = other.mStartTime;
    mFadingIn = other.mFadingIn;
    mFadingOut = other.mFadingOut;
    mHost = other.mHost;
    return *this;
}

void TMusicSegment::Arm(TSubBandStream& stream) {
    // Clears the old callbacks first, so only the one for the current mode is left. SPLICE waits
    // for the end of the stream and goes on there; TAIL passes the tail time negated so that the
    // next wave can overlap this one.
    stream.ClearCallbacks();
    if (mCurrentMode == TMusicSegmentPart::SPLICE)
        stream.SetCallback_EndOfStream(&EndOfStreamStep, this);
    else
        stream.SetCallback_StreamTime(&TailStep, -mTailTime, this);
}

void TMusicSegment::StartWave(TSubBandStream& stream, uint32_t wave) {
    // Leaves the stream not yet set running: both callers first set its levels, fade and callbacks
    // and call SetRunning(true) last.
    stream.Pause();
    stream.SetWave(wave);
    stream.Start();
    stream.SetLoop(false);
}

void TMusicSegment::Start(bool intro, TMusicHost& host, TSoundWorldClock& clock) {
    mHost = &host;
    mStartTime = 0;
    mFadingIn = mFadingOut = false;
    // Only a start with the intro resets the level. Without it, a level lowered by an interim fade
    // in Poll carries over.
    if (intro) mLevel = 1.0f;
    if (mStream) {
        // A stream left from an earlier start plays out, but its scheduled steps must not advance
        // the counters that are set up afresh below.
        mStream->SetLoop(false);
        ClearScheduleCallbacks(*mStream);
    }
    // Each stream step takes one from this count, and the step that reaches 0 queues the last
    // wave. A one-shot with an intro goes from 2 to 1 after the intro and to 0 after the first
    // body wave; without an intro it begins at 1.
    mPlaysLeft = mOneShot ? 2 : kEndless;
    mNextPart = &mIntro;
    if (mIntro.mWaves.empty() || !intro) {
        mNextPart = &mBody;
        --mPlaysLeft;
    }
    if (!mNextPart->mWaves.empty())
        if (TSubBandStream* stream = host.FindFreeSecondaryStream()) {
            mStream = stream;
            StartWave(*stream, mNextPart->ChooseWave());
            stream->SetFadeLevel(mLevel);
            stream->SetLevel(1.0f);
            mCurrentMode = mNextPart->mMode;
            Arm(*stream);
            if (mFadeInTime != 0.0f) {
                // The fade starts from silence and ends at mLevel, not at full level, so it
                // replaces the fade level set above.
                stream->SetFadeLevel(0.0f);
                stream->StartFade(mLevel, mFadeInTime);
            }
            stream->SetRunning(true);
        }
    // Whichever part was started, the body follows it; only Stop points this at the outro.
    mNextPart = &mBody;
    // Starts the interim fade timer that Poll reads; zero there means no timer is running.
    mStartTime = clock.GetFastTimeStamp();
}

// The SPLICE step: queues the next wave on the same stream. After Stop has set mPlaysLeft to 1,
// this step brings it to 0 and so makes the final pass.
void TMusicSegment::EndOfStreamStep(int, void* context) {
    auto* segment = static_cast<TMusicSegment*>(context);
    TSubBandStream* stream = segment->mStream;
    --segment->mPlaysLeft;
    if (!stream || segment->mNextPart->mWaves.empty()) return;
    if (segment->mPlaysLeft <= 0) {
        // The final pass: the last wave of the next part (the outro after a
        // stop) follows on this stream, which then ends without the segment.
        stream->SetNextWave(segment->mNextPart->ChooseWave());
        // The callbacks still carry the segment as context. They are replaced with one that
        // carries the stream before the segment lets go of it, so a later Start can take another
        // stream.
        stream->ClearCallbacks();
        stream->SetCallback_EndOfStream(&FinalWaveStep, stream);
        stream->SetLoop(true);
        segment->mStream = nullptr;
    } else {
        stream->SetNextWave(segment->mNextPart->ChooseWave());
        stream->ClearCallbacks();
        // Arming is put off until the queued wave is under way. By then mCurrentMode, set below,
        // is that wave's mode, and Arm chooses the callback by it.
        stream->SetCallback_StreamTime(&RearmStep, 1.0f, segment);
        stream->SetLoop(true);
    }
    segment->mCurrentMode = segment->mNextPart->mMode;
}

// The TAIL step: the old stream plays out its tail while the next wave starts on a fresh one. The
// old stream's schedule is cleared first so that it cannot trigger a second step.
void TMusicSegment::TailStep(int, void* context) {
    auto* segment = static_cast<TMusicSegment*>(context);
    TSubBandStream* old = segment->mStream;
    if (old) {
        old->SetLoop(false);
        ClearScheduleCallbacks(*old);
    }
    --segment->mPlaysLeft;
    TMusicSegmentPart& next = *segment->mNextPart;
    if (next.mWaves.empty()) {
        if (&next == &segment->mBody && old) {
            old->ClearCallbacks();
            old->SetCallback_Released(&DoNothing, nullptr);
        }
        segment->mCurrentMode = next.mMode;
        return;
    }
    TSubBandStream* stream = segment->mHost ? segment->mHost->FindFreeSecondaryStream() : nullptr;
    // With no free stream the chain of waves stops here, since the old stream's schedule is
    // already cleared and no new one is armed.
    if (!stream) return;
    segment->StartWave(*stream, next.ChooseWave());
    stream->ClearCallbacks();
    // The last wave gets no schedule, as no step is to follow it.
    if (segment->mPlaysLeft > 0) stream->SetCallback_StreamTime(&RearmStep, 1.0f, segment);
    stream->SetLevel(1.0f);
    stream->SetFadeLevel(segment->mLevel);
    // Must come after SetFadeLevel: the new wave takes over the fade of the old one, so a fade
    // that spans the overlap carries on instead of jumping back to mLevel.
    if (old) stream->CopyFade(*old);
    stream->SetRunning(true);
    // The last wave plays to its end without the segment.
    segment->mStream = segment->mPlaysLeft <= 0 ? nullptr : stream;
    segment->mCurrentMode = next.mMode;
}

void TMusicSegment::RearmStep(int, void* context) {
    auto* segment = static_cast<TMusicSegment*>(context);
    // A Stop without an outro sets mStream to null, and then there is nothing left to arm.
    if (segment->mStream && !segment->mNextPart->mWaves.empty()) segment->Arm(*segment->mStream);
}

// Ends the segment without cutting the sound. With an outro the stream and its callback stay, and
// the next step plays the outro as the final pass; without one the segment lets the stream go and
// the current wave runs out, fading if a fade-out time is set.
void TMusicSegment::Stop() {
    if (mFadeOutTime != 0.0f && mStream) {
        mFadingOut = true;
        mStream->StartFade(0.0f, mFadeOutTime);
    }
    // The next step lowers this to 0, which marks the final pass even for an endless segment.
    mPlaysLeft = 1;
    // Stops the timer, so Poll cannot start an interim fade over the fade-out.
    mStartTime = 0;
    if (!mOutro.mWaves.empty()) {
        mNextPart = &mOutro;
        return;
    }
    if (mStream) {
        ClearScheduleCallbacks(*mStream);
        mStream->SetLoop(false);
        mStream = nullptr;
    }
}

// Makes the interim fade once per Start. The time is in seconds and the clock counts thousandths:
// an InterimFadeTime of 30 is due once the clock is more than 30000 past mStartTime.
void TMusicSegment::Poll(TSoundWorldClock& clock) {
    if (!mStream || !mStartTime) return;
    if (!(clock.GetFastTimeStamp() > mStartTime + uint32_t(mInterimFadeTime * 1000.0f))) return;
    if (mInterimFadeTime != 0.0f && !mFadingOut) {
        mFadingOut = true;
        mStream->StartFade(mInterimFadeLevel, mInterimFadeLength);
        // Kept as the segment's level, so later waves and fade-ins aim for the lowered level too.
        mLevel = mInterimFadeLevel;
    }
    // The timer is used up even when no fade was made, because the time is zero or a fade-out was
    // already running.
    mStartTime = 0;
}

void TMusicSegment::FadeIn() {
    if (mFadeInTime == 0.0f || !mStream) return;
    mFadingIn = true;
    mFadingOut = false;
    mStream->StartFade(mLevel, mFadeInTime);
}

// Only the fade level changes: the stream and its steps carry on unheard, which is why FadeIn can
// bring the segment back without starting it again.
void TMusicSegment::FadeOut() {
    if (mFadeOutTime == 0.0f || !mStream) return;
    mFadingOut = true;
    mFadingIn = false;
    mStream->StartFade(0.0f, mFadeOutTime);
}

// --- The music ---

TGameMusic::TGameMusic() : mHost(&GetDefaultMusicHost()), mClock(&TSoundWorldClock::GetDefault()) {}

// Segments keep the host they were read with until their next Start hands them the current one.
void TGameMusic::SetHost(TMusicHost* host) { mHost = host ? host : &GetDefaultMusicHost(); }

void TGameMusic::SetClock(TSoundWorldClock* clock) { mClock = clock ? clock : &TSoundWorldClock::GetDefault(); }

bool TGameMusic::Init() {
    // A fresh start: segments of an earlier run held the streams of an
    // engine that has closed since.
    mSegments.clear();
    // Both point into mSegments and would dangle once it is emptied.
    mAction = mBackground = nullptr;
    // Stays false until the file has been read, so after a failed read the calls that check it do
    // nothing.
    mActive = false;
    // The default channel, used unless a Config section names another.
    mMusicChannel = mHost->FindChannel(TResource::StrToID("Music"));
    if (!ReadMusicConfiguration()) return false;
    mActive = true;
    return true;
}

bool TGameMusic::ReadMusicConfiguration() {
    TIniFile* ini = mHost->FetchMusicFile(TString(kMusicFile));
    if (!ini) return false;
    TIniSourceLines lines(*ini, kMusicFile);
    TLibVector<int> headers;
    CollectIniHeaders(*ini, headers);
    int index = -1;
    while (const char* section = ini->GetNextSection()) {
        ++index;
        // Header lines are matched to sections by their order, so index must advance for every
        // section, including those that are not used. A section without a header entry gets -1.
        const int header = index < int(headers.size()) ? headers[size_t(index)] : -1;
        if (std::strcmp(section, "Config") == 0) {
            TString channel;
            ini->GetIniString(section, "MixerChannel", "Music", channel);
            mMusicChannel = mHost->FindChannel(TResource::StrToID(channel));
        } else if (std::strcmp(section, "Segment") == 0) {
            ReadSegment(*ini, section, lines, header);
        }
    }
    mHost->ReleaseMusicFile(ini);
    return true;
}

void TGameMusic::ReadSegment(TIniFile& ini, const char* section, TIniSourceLines& lines, int header) {
    auto text = [&](const char* key, const char* defaultValue) {
        TString value;
        ini.GetIniString(section, key, defaultValue, value);
        return value;
    };
    auto number = [&](const char* key) {
        const TString value = text(key, "0.0");
        // A bad number is reported, at its key's line or else at the section header, but still
        // used as far as atof can read it: "2.5x" gives 2.5 and "x" gives 0.
        if (!IsWholeMusicNumber(value, false)) {
            const int line = FindIniKeyLine(ini, header, key, TIniSectionEnd::AnyBracket);
            lines.ReportFormat(line >= 0 ? line : header, "%s is not a number: \"%s\"", key, value.GetData());
        }
        return float(std::atof(value));
    };
    auto part = [&](const char* key, TMusicSegmentPart& into) {
        const int line = FindIniKeyLine(ini, header, key, TIniSectionEnd::AnyBracket);
        ReadPart(text(key, "no"), into, lines, line >= 0 ? line : header);
    };

    // Growing the vector may move the earlier segments, so no pointer to a segment may be held
    // across this call. The reference below stays good because nothing more is added before the
    // method returns.
    mSegments.emplace_back();
    TMusicSegment& segment = mSegments.back();
    segment.mName = text("Name", "NoName");
    segment.mID = TResource::StrToID(segment.mName);
    segment.mTailTime = number("TailTime");
    part("Intro", segment.mIntro);
    part("Body", segment.mBody);
    part("Outro", segment.mOutro);
    segment.mFadeInTime = number("FadeIn");
    // Only "true" in lower case counts; any other text means false.
    segment.mOneShot = std::strcmp(text("OneShot", "false"), "true") == 0;
    segment.mBackgroundInTime = number("BGMIn");
    segment.mFadeOutTime = number("FadeOut");
    segment.mBackgroundOutTime = number("BGMOut");
    static const char* const kLinks[] = {"BGM1", "BGM2", "BGM3"};
    for (int i = 0; i < 3; ++i) {
        segment.mLinkNames[i] = text(kLinks[i], "no");
        segment.mLinkNames[i].UpperCase();
        segment.mLinks[i] = nullptr;
        if (mActive && segment.mLinkNames[i] != TString("NO")) segment.mLinks[i] = FindSegment(segment.mLinkNames[i]);
    }
    segment.mInterimFadeTime = number("InterimFadeTime");
    segment.mInterimFadeLength = number("InterimFadeLength");
    segment.mInterimFadeLevel = number("InterimFadeLevel");
    segment.SetHost(mHost);
}

// Reads a mode, a repeat rule and quoted wave names, in that order; the first two may be left out
// and then stay SPLICE and NOREPEATS. For example TAIL,REPEATS,"a.wav","b.wav" gives two waves
// that overlap and are drawn freely. "no", also the default for a missing key, leaves the part
// empty.
void TGameMusic::ReadPart(const TString& text, TMusicSegmentPart& part, TIniSourceLines& lines, int line) {
    part = TMusicSegmentPart();
    TString rest = text;
    TString word = rest.GetFirstWord(',');
    word.UpperCase();
    if (word == TString("NO")) return;
    if (word == TString("SPLICE") || word == TString("TAIL")) {
        part.mMode = word == TString("SPLICE") ? TMusicSegmentPart::SPLICE : TMusicSegmentPart::TAIL;
        rest.RemoveFirstWord(',');
        word = rest.GetFirstWord(',');
        word.UpperCase();
    }
    if (word == TString("NOREPEATS") || word == TString("REPEATS")) {
        part.mNoRepeats = word == TString("NOREPEATS");
        rest.RemoveFirstWord(',');
    }
    int next = 0;
    for (int start = 1;; start = next + 1) {
        // The first empty name ends the list. Skipped waves still move on, since the loop step
        // goes past the name just read.
        const TString name = rest.ReadNextQuotedString(&next, start);
        if (name.IsEmpty()) break;
        TMusicWave wave;
        wave.mFileName = name.ExtractFileName();
        wave.mWaveID = TResource::StrToID(wave.mFileName);
        if (!mHost->KnowsResource(wave.mWaveID)) {
            lines.ReportFormat(line, "music part names a wave that is not there: \"%s\"", wave.mFileName.GetData());
            continue;
        }
        // Each wave needs its own bit in the 32-bit unplayed mask, so the 33rd and later ones are
        // reported and dropped.
        if (int(part.mWaves.size()) >= TMusicSegmentPart::kMaxWaves) {
            lines.ReportFormat(line, "music part holds more than 32 waves; \"%s\" is not used",
                               wave.mFileName.GetData());
            continue;
        }
        part.mWaves.push_back(wave);
    }
}

void TGameMusic::Run() {
    if (!mActive) return;
    // The background is always the segment of this name. Without it there is no background, but
    // action music can still be started.
    mBackground = FindSegment(TString("InGameNew"));
    if (!mBackground) return;
    mBackground->Start(true, *mHost, *mClock);
    mBackground->FadeIn();
}

bool TGameMusic::StartActionMusic(const TString& name, bool intro) {
    if (!mActive) return false;
    TMusicSegment* segment = FindSegment(name);
    if (!segment) return false;
    // Asking for the segment that is already the action music succeeds without restarting it.
    if (mAction && mAction->mName == segment->mName) return true;
    if (mBackground) mBackground->FadeOut();
    // The old segment is stopped before the new one starts; if it has an outro, that can still
    // play over the beginning of the new music.
    if (mAction) mAction->Stop();
    mAction = segment;
    mAction->Start(intro, *mHost, *mClock);
    return true;
}

bool TGameMusic::StopActionMusic() {
    if (!mActive) return false;
    // The background is faded in even when no action music is playing and the result is false.
    if (mBackground) mBackground->FadeIn();
    if (!mAction) return false;
    mAction->Stop();
    mAction = nullptr;
    return true;
}

void TGameMusic::FadeOutBGM() {
    if (mActive && mBackground) mBackground->FadeOut();
}

void TGameMusic::FadeInBGM() {
    if (mActive && mBackground) mBackground->FadeIn();
}

void TGameMusic::Poll() {
    if (!mActive) return;
    UpdateLevels();
    if (mBackground) mBackground->Poll(*mClock);
    if (mAction) mAction->Poll(*mClock);
}

void TGameMusic::UpdateLevels() {
    if (!mActive) return;
    // The channel gain goes to the stream level and leaves the fade level alone, so a volume
    // change does not disturb a running fade. New waves start at level 1 and take the gain at the
    // next call.
    const float level = mHost->GetChannelGain(mMusicChannel);
    if (mBackground && mBackground->mStream) mBackground->mStream->SetLevel(level);
    for (TMusicSegment& segment : mSegments)
        if (TSubBandStream* stream = segment.mStream) stream->SetLevel(level);
}

void TGameMusic::Close() {
    if (!mActive) return;
    if (mBackground) mBackground->FadeIn();
    if (mAction) {
        mAction->Stop();
        mAction = nullptr;
    }
    if (mBackground) mBackground->Stop();
    // The engine closes next and takes every stream with it.
    for (TMusicSegment& segment : mSegments) segment.mStream = nullptr;
    // Until Init reads the music again (a manager opened with music off
    // never does), nothing may start a segment whose stream is gone.
    mActive = false;
}

TMusicSegment* TGameMusic::FindSegment(const TString& name) {
    // Also makes every lookup fail while Init is still reading segments.
    if (!mActive) return nullptr;
    // Names are compared by their ID, and the first segment in file order wins if two share one.
    const uint32_t id = TResource::StrToID(name);
    for (TMusicSegment& segment : mSegments)
        if (segment.mID == id) return &segment;
    return nullptr;
}

// Adds to what the list already holds and skips IDs found there, so a wave used by several parts,
// or listed by the caller before, appears once.
void TGameMusic::MakeWaveResourceList(TLibVector<uint32_t>* list) {
    if (!mActive || !list) return;
    for (const TMusicSegment& segment : mSegments)
        for (const TMusicSegmentPart* part : {&segment.mIntro, &segment.mBody, &segment.mOutro})
            for (const TMusicWave& wave : part->mWaves)
                if (std::find(list->begin(), list->end(), wave.mWaveID) == list->end()) list->push_back(wave.mWaveID);
}
