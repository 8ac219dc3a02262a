#pragma once
// TMusicSection: the interactive music player of the game. A section is read
// from one music file and holds descriptions, each a pool of interchangeable
// sources played one after another on a musical grid (tempo and beats per
// boundary), overlapping by a tail time. A sting interrupts the music and
// the interrupted description starts again when it ends; a queued
// description takes over at the current one's next boundary.
//
// The game thread calls Read, Play, Queue, Stop and polls the finished flag;
// each playing description moves on in the post-frame callback of its
// stream on the sound thread. No lock is taken: the engine starts a stream
// only once its run flag is set, which is done last.
#include <cstdint>
#include <memory>

#include "TarnBase/General/LibContainers.h"
#include "TarnSound/Managers/MusicHost.h"

class TMusicSection;
class TSubBandStream;

struct TMusicSource {
    TString mFileName; // without directories
    uint32_t mWaveID = 0;
    float mDuration = 0.0f; // seconds
};

class TMusicSectionDescription {
public:
    enum TRepeatMode { REPEATS = 0, NOREPEATS = 1 };
    enum TStopMode { INSTANT = 0, FADEOUT = 1, PLAYOUT = 2, WETOUT = 3 };
    // NOREPEATS keeps its unplayed sources in a 32-bit mask.
    static constexpr int kMaxNoRepeatSources = 32;
    static constexpr double kFramesPerSecond = 38.28125;
    static constexpr int kEndless = 2147483647;

    TString mName;
    TString mMixerChannelName;
    int mMixerChannel = -1;
    float mTempo = 0.0f;
    int mQuantise = 1;
    bool mSting = false;
    float mFadeInTime = 0.0f;
    float mFadeOutTime = 0.0f;
    int mPlayCount = 0;
    int mRepeatMode = NOREPEATS;
    int mStopMode = INSTANT;
    float mTailTime = 0.0f;
    double mFramesPerBoundary = 1.0;
    double mFrameCounter = 0.0;
    uint32_t mNameID = 0;
    TMusicSection* mOwner = nullptr;
    int mSourceIndex = -1; // none played yet
    uint32_t mUnplayedMask = 0;
    int mPlaysLeft = 0;
    bool mStopAfterFade = false;
    bool mStopAtEnd = false;
    TSubBandStream* mStream = nullptr;
    TLibVector<TMusicSource> mDrySources;
    TLibVector<TMusicSource> mWetSources;

    // Quantise beats of the tempo in frames; 1.0 for quantise 0.
    double ComputeFramesPerBoundary() const;
    // The next dry source (there is at least one).
    int ChooseSource();
    // The post-frame step of this description's stream.
    void FrameStep();
    // The step of the stream's last frame found no next source due.
    void SourceEnded();
    static void FrameCallback(int serial, void* context);
    // The released callback of its stream: a stream that stops without a
    // last step (a failed read) is let go of too.
    void Released(int serial);
    static void ReleasedCallback(int serial, void* context);
};

class TMusicSection {
public:
    typedef TMusicSectionDescription TDescription;

    explicit TMusicSection(TMusicHost* host = nullptr);
    // Streams play on, but forget this section; once it has played, this
    // waits until the sound thread is out of every music stream's step and
    // no stream calls back into it.
    ~TMusicSection();
    TMusicSection(const TMusicSection&) = delete;
    TMusicSection& operator=(const TMusicSection&) = delete;

    // Loads a music file; appends to the descriptions already held. False
    // (and nothing changed) when the file is missing. Broken lines are
    // reported with the file and line and read as their defaults.
    bool Read(const TString& fileName);
    void VerifySection();

    TDescription* FindDescription(const TString& name);
    TDescription* FindDescription(uint32_t id);

    void Play(const TString& name);
    void Play(uint32_t id);
    void Play(TDescription* description);
    void Queue(const TString& name);
    void Queue(uint32_t id);
    void Queue(TDescription* description);
    TDescription* GetQueuedDescription() const { return mQueued; }
    void Stop();

    bool HasFinished() const { return mFinished; }
    void ClearHasFinished() { mFinished = false; }
    // Finish handling: the sting returns to what it interrupted, otherwise
    // the queued description takes over.
    void DescriptionHasFinished(TDescription* description);

    void PushDescription(TDescription* description) { mStack.push_back(description); }
    TDescription* PopDescription();
    TDescription* GetStackTop() const { return mStack.empty() ? nullptr : mStack.back(); }

    // Kept for callers; the player runs from its streams.
    void Start() {}
    void Tick() {}

    const TString& GetName() const { return mName; }
    uint32_t GetID() const { return mID; }
    bool GetAutoStart() const { return mAutoStart; }
    const TString& GetStartWithName() const { return mStartWithName; }
    uint32_t GetStartWithID() const { return mStartWithID; }
    int GetDescriptionCount() const { return int(mDescriptions.size()); }
    TDescription* GetDescription(int index) const { return mDescriptions[size_t(index)].get(); }
    TDescription* GetCurrentDescription() const { return mCurrent; }
    TMusicHost& GetHost() const { return *mHost; }

    // Starts d on a fresh stream (sound or game thread).
    void StartDescription(TDescription* description);
    // Starts the next source of d on stream, taking over fadeFrom's fade
    // when given; d's stream becomes it.
    void StartSource(TDescription* description, TSubBandStream* stream, const TSubBandStream* fadeFrom = nullptr);

private:
    void StopCurrent();
    // Lets go of every stream of d, stopped or playing on unattended.
    void DetachStreams(TDescription* description, bool stop);
    void ReadSegment(TIniFile& ini, const char* section);
    void ReadDescription(TIniFile& ini, const char* section, class TMusicFileLines& lines);
    void ReadSources(TDescription& d, const TString& list, TLibVector<TMusicSource>& into, class TMusicFileLines& lines,
                     const char* key);

    TMusicHost* mHost;
    TString mName;
    uint32_t mID = 0;
    bool mAutoStart = true;
    TString mStartWithName;
    uint32_t mStartWithID = 0;
    bool mFinished = false;
    // Set by the first Play (game thread): only then can a stream call back.
    bool mPlayed = false;
    // Held by pointer: streams and the stack keep pointers to them across
    // a later Read.
    TLibVector<std::unique_ptr<TDescription>> mDescriptions;
    TLibVector<TDescription*> mStack;
    TDescription* mCurrent = nullptr;
    TDescription* mQueued = nullptr;
};
