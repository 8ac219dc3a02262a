/*
 * Stands in for the game's sound library and music sections, so that tests can check what the
 * audio code asked for without playing anything. Requests end up in public containers and fields,
 * which a test reads afterwards or fills beforehand to steer the answers. The sounds played share
 * one list of live tags: starting a sound adds a tag, while stopping or fading takes it out. The
 * fixture must install the sound and the section maker before the code under test runs, and remove
 * them before its own members are destroyed.
 */
#pragma once
// A sound library that records what the game's audio asked of it, music
// sections that record their calls, and a fixture that installs both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/MusicDirector.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "TarnBase/Resources/Resource.h"

// No list is ever cleared here, so a test that looks at one stage only must clear the lists itself
// or compare sizes. mCalls holds just some of the calls; plays, mixers, fades, pans and the like
// go to lists of their own.
class TRecordingSound : public TGameAudioSound {
public:
    std::vector<std::string> mCalls;
    std::vector<std::pair<int, float>> mGroupLevels;
    std::vector<uint32_t> mMixers;
    std::vector<uint32_t> mPlayed;
    // Tests may erase a tag here to make a sound end by itself, as nothing in this class runs out
    // with time.
    std::vector<uint32_t> mPlaying;                    // tags still playing
    std::vector<std::pair<uint32_t, TVector3>> mMoves; // UpdatePos calls
    std::vector<std::pair<uint32_t, float>> mFades;    // StartFadeOut: tag and seconds
    std::vector<uint32_t> mReverbs;                    // reverbs the bank holds
    struct TBlend {
        uint32_t a, b, c;
        float t1, t2;
    };
    std::vector<TBlend> mBlends;
    // Negative start values let a test tell that no modifier has been set yet.
    float mInputDamping = -1.0f, mFDNDamping = -1.0f;
    uint32_t mLastSetMixer = 0, mLastSnapshot = 0;
    uint32_t mNextTag = 100;
    // Makes each start return 0, as a failed play does; the attempt is still recorded in mPlayed.
    bool mPlayFails = false;
    // Time stands still unless the test moves it. The same holds for mPlayTime, which is reported
    // for every tag alike.
    double mTime = 0.0;
    float mPlayTime = 0.0f;
    TSfxManagerOutputConfiguration mOptions;

    void Init(const TSfxManagerOutputConfiguration&) override { mCalls.push_back("Init"); }
    void SetOptions(const TSfxManagerOutputConfiguration& c) override { mOptions = c; }
    void Close() override { mCalls.push_back("Close"); }
    void Poll() override {}
    void AlterPlaybackSpeed(float rate) override { mRate = rate; }
    float mRate = 1.0f;
    void SetPause(bool paused) override { mCalls.push_back(paused ? "Pause" : "Resume"); }
    void SetGroupLevel(int group, float level) override { mGroupLevels.push_back({group, level}); }
    // Returns the mixer set before this one, so a caller can put it back: from a fresh object,
    // setting 5 and then 9 returns 0 and then 5. The snapshot follows each set, but a test can
    // give it another value through the public field.
    uint32_t SetMixer(uint32_t id) override {
        uint32_t previous = mLastSetMixer;
        mLastSetMixer = mLastSnapshot = id;
        mMixers.push_back(id);
        return previous;
    }
    uint32_t GetLastSetMixer() const override { return mLastSetMixer; }
    uint32_t GetLastSnapshot() const override { return mLastSnapshot; }
    bool HasReverb(uint32_t id) const override {
        for (uint32_t r : mReverbs)
            if (r == id) return true;
        return false;
    }
    void SetReverb3Way(uint32_t a, uint32_t b, uint32_t c, float t1, float t2) override {
        mBlends.push_back({a, b, c, t1, t2});
    }
    void SetReverbInputDampingModifier(float x) override { mInputDamping = x; }
    void SetReverbFDNDampingModifier(float x) override { mFDNDamping = x; }
    void SetListener(const TVector3&, const TVector3&, const TVector3&) override {}
    // All Play overloads end here. The id is recorded before the failure check, so mPlayed also
    // shows plays that got no tag. Tags count up and are not reused: the first successful start
    // returns 101, the next 102, while 0 means that nothing plays.
    uint32_t Start(uint32_t id) {
        mPlayed.push_back(id);
        if (mPlayFails || !id) return 0;
        mPlaying.push_back(++mNextTag);
        return mNextTag;
    }
    uint32_t Play(uint32_t id) override { return Start(id); }
    // The three ids are joined by exclusive or, so their order doesn't matter and two equal ids
    // cancel out: 6, 3 and 0 are recorded as 5. A test must build its expected id in the same way.
    uint32_t Play(uint32_t a, uint32_t b, uint32_t c) override { return Start(a ^ b ^ c); }
    uint32_t Play(uint32_t id, const TVector3&, float, float) override { return Start(id); }
    uint32_t Play(const char* a, const char* b, const char* c, const TVector3&, float, float) override {
        return Start(TResource::StrToID(a) ^ TResource::StrToID(b) ^ TResource::StrToID(c));
    }
    // Every id has properties except that of the name "silent", which tests use to get the other
    // answer.
    bool HasProperties(uint32_t id) const override { return id != TResource::StrToID("silent"); }
    bool IsStillPlaying(uint32_t tag) const override {
        for (uint32_t t : mPlaying)
            if (t == tag) return true;
        return false;
    }
    float GetPlayTime(uint32_t) override { return mPlayTime; }
    // Tags from Start are unique, so at most one entry goes; an unknown tag, or 0, changes
    // nothing.
    void End(uint32_t tag) {
        for (size_t i = 0; i < mPlaying.size(); ++i)
            if (mPlaying[i] == tag) mPlaying.erase(mPlaying.begin() + long(i));
    }
    // The fade takes no time: the tag stops counting as playing at once, while IsFading reports it
    // from then on because mFades keeps the entry.
    void StartFadeOut(uint32_t tag, float seconds, float, bool) override {
        mCalls.push_back("StartFadeOut");
        mFades.push_back({tag, seconds});
        End(tag);
    }
    void Stop(uint32_t tag) override { End(tag); }
    void UpdatePos(uint32_t tag, const TVector3& position) override { mMoves.push_back({tag, position}); }
    void SetPan(uint32_t tag, float pan) override { mPans.push_back({tag, pan}); }
    void ChangeStartTime(uint32_t, float) override {}
    void SetVolume(uint32_t tag, float volume) override { mVolumes.push_back({tag, volume}); }
    bool IsFading(uint32_t tag) override {
        for (const auto& fade : mFades)
            if (fade.first == tag) return true;
        return false;
    }
    void StartSpeakerTest() override { mCalls.push_back("StartSpeakerTest"); }
    void StopSpeakerTest() override { mCalls.push_back("StopSpeakerTest"); }
    std::vector<std::pair<uint32_t, float>> mPans, mVolumes;
    int mSpeakers = 2;
    double GetTimeBase() const override { return mTime; }
    int GetSpeakerCount() const override { return mSpeakers; }
    void ListSpeakerModes(std::vector<std::string>& names) const override {
        // Appends to the caller's list and leaves what it already held.
        names.insert(names.end(), mSpeakerModes.begin(), mSpeakerModes.end());
    }
    bool GetCurrentSpeakerMode(std::string& name) const override {
        // The name is written even when the result is false, so callers must go by the return
        // value.
        name = mCurrentSpeakerMode;
        return mHasOutputDevice;
    }
    std::vector<std::string> mSpeakerModes;
    std::string mCurrentSpeakerMode;
    bool mHasOutputDevice = false;
    void PushDefaultWorld() override {}
    void PopWorld() override {}
    TVector3 GetListenerCross() override { return TVector3(1.0f, 0.0f, 0.0f); }
};

// Each made section records its calls, "Play:<name>" or "Play#<id>" etc.
class TRecordingSection : public TMusicSectionPort {
public:
    // The living sections in the order they were made. The pointers don't own anything: the code
    // that asked for a section owns it, and the destructor below takes it off the list, so a
    // pointer kept from here is valid only as long as that owner keeps the section.
    static std::vector<TRecordingSection*>& Made() {
        static std::vector<TRecordingSection*> made;
        return made;
    }
    TRecordingSection() { Made().push_back(this); }
    // Which section this is: a section made later may take a freed one's
    // memory, so tests tell sections apart by this number, not by address.
    const int mSerial = NextSerial();
    ~TRecordingSection() override {
        auto& made = Made();
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == this) made.erase(made.begin() + long(i));
    }
    std::vector<std::string> mCalls;
    // Set by queuing a name and not reset by Play or Stop, so a test that needs the queue to be
    // empty again clears it itself.
    bool mQueued = false;
    // No file is opened; reading succeeds whatever the name, which must not be null.
    bool Read(const char* file) override {
        mCalls.push_back(std::string("Read:") + file);
        return true;
    }
    // A null name is recorded as a bare "Play:"; Queue by name has no such check and needs a real
    // string.
    void Play(const char* name) override { mCalls.push_back(std::string("Play:") + (name ? name : "")); }
    void Play(uint32_t id) override { mCalls.push_back("Play#" + std::to_string(id)); }
    void Queue(const char* name) override {
        mCalls.push_back(std::string("Queue:") + name);
        mQueued = true;
    }
    void Queue(uint32_t id) override { mCalls.push_back("Queue#" + std::to_string(id)); }
    bool HasQueuedDescription() const override { return mQueued; }
    void Stop() override { mCalls.push_back("Stop"); }
    // A section never finishes by itself, so code waiting for the end of a piece keeps waiting.
    bool HasFinished() const override { return false; }
    void ClearHasFinished() override {}

private:
    // The count runs on through all tests in the process, so compare serials with each other and
    // don't expect a fixed number.
    static int NextSerial() {
        static int serial = 0;
        return ++serial;
    }
};

// Hands ownership to the caller; the test reaches the same section through Made().
inline std::unique_ptr<TMusicSectionPort> MakeRecordingSection() { return std::make_unique<TRecordingSection>(); }

// Builds the text that a section records for a call by id: the prefix "Play#" with a name gives
// "Play#" and that name's id in decimal.
inline std::string IdCall(const char* prefix, const char* name) {
    return prefix + std::to_string(TResource::StrToID(name));
}

class GameAudioTestBase : public testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the records start empty; what is
    // global has to be reset by hand here.
    void SetUp() override {
        SetGameAudioSound(&mSound);
        SetMusicSectionMaker(MakeRecordingSection);
        TMusicDirector::ResetMainThemePlayed();
        ShowSubtitle(0);
    }
    void TearDown() override {
        SetGameGuiController(nullptr);
        // Rain is turned off while mSound is still installed, so any sound call this leads to
        // still finds a valid object. The sound is taken out next, as the global pointer would
        // otherwise outlive the fixture's member.
        if (TSFXWeatherController* weather = GetWeatherController()) weather->SetRaining(false);
        SetGameAudioSound(nullptr);
        SetMusicSectionMaker(nullptr);
        ShowSubtitle(0);
    }
    static uint32_t ID(const char* name) { return TResource::StrToID(name); }
    // The in-game controller's camera, looking straight down from a point.
    void LookDownFrom(const TVector3& position) {
        SetGameGuiController(&mController);
        // The target is the point below on the plane z = 0, so the position needs a z above 0. Up
        // is the y axis because the view runs along z, and an up vector parallel to the view would
        // leave the camera's roll undefined.
        GetGameCamera().SetView(position, TVector3(position.x, position.y, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    }

    TRecordingSound mSound;
    TGameGuiController mController;
};
