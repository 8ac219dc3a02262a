#pragma once
// TGameMusic: the sound-effect manager's own music player. A background
// segment and an action segment, each a TMusicSegment of "music.ini": an
// optional intro, a body of randomly chosen waves, an optional outro when it
// stops. Waves follow each other seamlessly on one stream (SPLICE) or
// overlap by a tail time on fresh streams (TAIL). Starting action music
// fades the background out; stopping it fades the background back in. The
// level follows one virtual channel.
//
// The manager starts it only when music was enabled before its Init. The
// stream steps run on the sound thread; everything else on the game thread.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Files/IniFile.h"

class TGameMusic;
class TMusicHost;
class TSoundWorldClock;
class TSubBandStream;

struct TMusicWave {
    TString mFileName;
    uint32_t mWaveID = 0;
};

struct TMusicSegmentPart {
    enum TMode : uint8_t { TAIL = 0, SPLICE = 1 };
    static constexpr int kMaxWaves = 32; // the unplayed mask is 32 bits

    uint8_t mMode = SPLICE;
    float mWeight = 1.0f;
    TLibVector<TMusicWave> mWaves;
    bool mNoRepeats = true;
    uint32_t mUnplayedMask = 0;

    // A wave by the part's repeat rule; 0 without waves.
    uint32_t ChooseWave();
};

class TMusicSegment {
public:
    static constexpr int kEndless = 2147483647;

    TString mName;
    uint32_t mID = 0;
    float mTailTime = 0.0f;
    TMusicSegmentPart mIntro;
    TMusicSegmentPart mBody;
    TMusicSegmentPart mOutro;
    float mFadeInTime = 0.0f;
    float mBackgroundInTime = 0.0f; // kept; nothing plays by it
    float mFadeOutTime = 0.0f;
    float mBackgroundOutTime = 0.0f; // kept; nothing plays by it
    float mInterimFadeTime = 0.0f;
    float mInterimFadeLength = 0.0f;
    float mInterimFadeLevel = 0.0f;
    bool mOneShot = false;
    TString mLinkNames[3];
    TMusicSegment* mLinks[3] = {nullptr, nullptr, nullptr};
    int mPlaysLeft = -1;
    uint8_t mCurrentMode = TMusicSegmentPart::SPLICE;
    TSubBandStream* mStream = nullptr;
    TMusicSegmentPart* mNextPart = &mIntro;
    float mLevel = 1.0f;
    uint32_t mStartTime = 0;
    bool mFadingIn = false;
    bool mFadingOut = false;

    TMusicSegment() = default;
    // Parts point into their own segment: a copy points into itself.
    TMusicSegment(const TMusicSegment& other) { *this = other; }
    TMusicSegment& operator=(const TMusicSegment& other);

    void Start(bool intro, TMusicHost& host, TSoundWorldClock& clock);
    void Stop();
    void Poll(TSoundWorldClock& clock);
    void FadeIn();
    void FadeOut();

    // The stream steps (sound thread); the context is the segment.
    static void EndOfStreamStep(int serial, void* context);
    static void TailStep(int serial, void* context);
    static void RearmStep(int serial, void* context);

    void SetHost(TMusicHost* host) { mHost = host; }

private:
    void Arm(TSubBandStream& stream);
    void StartWave(TSubBandStream& stream, uint32_t wave);
    TMusicHost* mHost = nullptr;
};

class TGameMusic {
public:
    TGameMusic();
    TGameMusic(const TGameMusic&) = delete;
    TGameMusic& operator=(const TGameMusic&) = delete;

    bool Init();
    bool ReadMusicConfiguration();
    void Run();
    bool StartActionMusic(const TString& name, bool intro);
    bool StopActionMusic();
    void FadeOutBGM();
    void FadeInBGM();
    void Poll();
    void UpdateLevels();
    void Close();
    TMusicSegment* FindSegment(const TString& name);
    void MakeWaveResourceList(TLibVector<uint32_t>* list);
    TMusicSegment* GetCurrentPlayingSegment() const { return mAction; }
    int WriteUsedWavResources(bool) { return 0; }

    bool IsActive() const { return mActive; }
    int GetMusicChannel() const { return mMusicChannel; }
    TMusicSegment* GetBackgroundSegment() const { return mBackground; }
    const TLibVector<TMusicSegment>& GetSegments() const { return mSegments; }
    // Null restores the defaults: the library's music host and clock.
    void SetHost(TMusicHost* host);
    void SetClock(TSoundWorldClock* clock);

private:
    void ReadSegment(TIniFile& ini, const char* section, class TIniSourceLines& lines, int header);
    void ReadPart(const TString& text, TMusicSegmentPart& part, TIniSourceLines& lines, int line);

    TLibVector<TMusicSegment> mSegments;
    bool mActive = false;
    int mMusicChannel = -1;
    TMusicSegment* mAction = nullptr;
    TMusicSegment* mBackground = nullptr;
    TMusicHost* mHost;
    TSoundWorldClock* mClock;
};
