/*
 * Checks how TMusicSection reads music files and moves from one description to the next, with time
 * driven by hand instead of by a mixer. A test writes a music file to a scratch directory, reads
 * it into a section and calls Play, Queue or Stop. The section asks TTestMusicHost for files, wave
 * lengths and streams, and hangs its post-frame step on the stream it gets. Frame and EndWave then
 * run that step, and the section reacts to the progress scripted for the stream. Progress has to
 * be set before the frame that should see it, and a stream's pointer fetched again after a due
 * point, since the next source may sit on another stream.
 */
#include "TarnSound/Managers/MusicSection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/SubBandStream.h"
#include "TestSupport/DebugCapture.h"

using testing::HasSubstr;

namespace {
typedef TMusicSectionDescription TDescription;

// Music files from a scratch directory, waves by name with their
// durations, a small pool of real streams that the test moves on frame by
// frame, and scripted progress for each stream.
class TTestMusicHost : public TMusicHost {
public:
    // What the host reports about a stream on top of the stream's own state. mEnded and mFadeDone
    // can only turn a yes of the real stream into a no, while mAtStart and mPlayTime are the whole
    // answer. A fresh record replaces the old one when the stream is handed out.
    struct TProgress {
        bool mEnded = false;   // the stream has stopped playing on its own
        bool mAtStart = false; // the step run as its wave ends
        float mPlayTime = 0.0f;
        bool mFadeDone = false;
    };

    explicit TTestMusicHost(int streams) {
        for (int i = 0; i < streams; ++i) mStreams.push_back(std::make_unique<TSubBandStream>());
    }

    // Gives the caller a new TIniFile that it hands back through ReleaseMusicFile, or null when
    // the file is missing or does not parse. On a failed parse the object is deleted here, because
    // the caller gets nothing to release.
    TIniFile* FetchMusicFile(const TString& name) override {
        std::string path = mDir / std::string(name);
        TRealFile file;
        if (!file.Open(TString(path.c_str()), TFileObj::FlagReadable)) return nullptr;
        TIniFile* ini = new TIniFile;
        bool loaded = static_cast<bool>(ini->LoadAscii(&file));
        file.Close();
        if (!loaded) {
            delete ini;
            return nullptr;
        }
        // The full scratch path is stored, since error reports are expected to name the file by
        // that path and not by the bare name passed to Read.
        ini->SetFilename(path.c_str());
        return ini;
    }
    void ReleaseMusicFile(TIniFile* ini) override { delete ini; }
    // Resources are known by ID only, so each wave name is hashed and compared. A wave left out of
    // mWaves is therefore a wave that is not there.
    bool KnowsResource(uint32_t id) override {
        for (auto& [name, duration] : mWaves)
            if (TResource::StrToID(name.c_str()) == id) return true;
        return false;
    }
    float GetWaveDuration(const TString& name) override { return mWaves[std::string(name)]; }
    // Hands out the first stream that is not playing among the first mAvailable ones. With
    // mAvailable at 0 every request fails, and at 1 it fails as long as the first stream plays.
    // The check uses the real stream's state, so a stream that is fading or ringing out is not
    // free.
    TSubBandStream* FindFreeSecondaryStream() override {
        for (int i = 0; i < mAvailable && i < int(mStreams.size()); ++i)
            if (!mStreams[size_t(i)]->IsPlaying()) {
                // A reused stream must not inherit mEnded or mFadeDone from its last wave, or the
                // new source would look finished from its first frame.
                mProgress[mStreams[size_t(i)].get()] = TProgress();
                ++mStarted;
                return mStreams[size_t(i)].get();
            }
        return nullptr;
    }
    // Only one channel exists, number 3 with gain 0.5; any other name gives -1. The gain differs
    // from 1 so that a test can see it arrive in the stream's level.
    int FindChannel(uint32_t id) override { return id == TResource::StrToID("Music Main Score") ? 3 : -1; }
    float GetChannelGain(int channel) override { return channel == 3 ? 0.5f : 1.0f; }
    bool IsStreamPlaying(const TSubBandStream& s) override { return s.IsPlaying() && !mProgress[&s].mEnded; }
    bool IsStreamFading(const TSubBandStream& s) override { return s.IsFading() && !mProgress[&s].mFadeDone; }
    float GetStreamPlayTime(const TSubBandStream& s) override { return mProgress[&s].mPlayTime; }
    bool IsStreamAtStart(const TSubBandStream& s) override { return mProgress[&s].mAtStart; }

    // One mixing period: the post-frame step of every stream that has one.
    void Frame() {
        // The streams are collected before any step runs, because a step may start a source on a
        // stream that was idle. Such a stream gets its first step in the next frame, not in this
        // one.
        std::vector<TSubBandStream*> live;
        for (auto& s : mStreams)
            if (s->IsPlaying() && s->GetPostFrameCallback().mFunction) live.push_back(s.get());
        for (TSubBandStream* s : live) {
            // The callback is read again here, since the step of an earlier stream in the same
            // frame may have removed or replaced it.
            TSubBandStream::TCallback call = s->GetPostFrameCallback();
            if (call.mFunction) call.mFunction(s->GetSerial(), call.mContext);
        }
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // The stream's wave ends: the step it runs as it wraps, then it stops
    // and is free for other music, as a stream that does not loop does.
    void EndWave(TSubBandStream* s) {
        // During this last step the stream still counts as playing and reports that it is at its
        // start, which makes the step a due point on a one-frame grid. Because the stream is not
        // free yet, a source started inside the step goes to another stream. The frame also steps
        // the other live streams.
        mProgress[s].mAtStart = true;
        Frame();
        mProgress[s].mAtStart = false;
        // Stays set until the stream is handed out again, when FindFreeSecondaryStream resets the
        // record.
        mProgress[s].mEnded = true;
        // Cleared before the stop, so that the stream returns to the pool without the step of the
        // music that used it.
        s->ClearCallbacks();
        s->Stop();
    }

    TScratchDir mDir;
    std::map<std::string, float> mWaves;
    std::vector<std::unique_ptr<TSubBandStream>> mStreams;
    std::map<const TSubBandStream*, TProgress> mProgress;
    int mAvailable = 1000;
    int mStarted = 0;
};

// The section keeps a pointer to the host, so mHost is declared first: it is built before mSection
// and destroyed after it. The fixed seed makes choices drawn from rand the same in every run.
class MusicSectionTest : public testing::Test {
protected:
    MusicSectionTest() : mHost(8), mSection(&mHost) {
        mHost.mWaves = {{"a.wav", 10.0f}, {"b.wav", 10.0f}, {"c.wav", 10.0f}, {"s.wav", 3.0f}, {"short.wav", 0.5f}};
        std::srand(7);
    }
    // Reads the text into the one section of the fixture, so a second Load appends to what the
    // first one read. Debug output is captured during the read, and a caller that wants to check
    // the error messages passes report.
    bool Load(const std::string& text, std::string* report = nullptr) {
        mHost.mDir.WriteFile("test.mus", text);
        TDebugCapture capture;
        bool read = mSection.Read("test.mus");
        if (report) *report = capture.mText;
        return read;
    }
    TDescription* D(const char* name) { return mSection.FindDescription(TString(name)); }
    // The name must exist, as the description is dereferenced unchecked. A null result means the
    // description is there but holds no stream.
    TSubBandStream* StreamOf(const char* name) { return D(name)->mStream; }

    TTestMusicHost mHost;
    TMusicSection mSection;
};

// Three descriptions that loop endlessly on a one-frame grid, and a sting.
const char* const kPlayList = "[Segment]\nName=Level\nStartWith=Calm\n"
                              "[Description]\nName=Calm\nQuantise=0\nDrySources=\"a.wav\"\n"
                              "[Description]\nName=Fight\nQuantise=0\nStopMode=FADEOUT\nFadeOutTime=1\n"
                              "DrySources=\"b.wav\"\n"
                              "[Description]\nName=Walk\nQuantise=0\nStopMode=PLAYOUT\nDrySources=\"c.wav\"\n"
                              "[Description]\nName=Hit\nQuantise=0\nSting=yes\nDrySources=\"s.wav\"\n";

// Three descriptions cover the defaults, the clamping of negative numbers to 0 and the modes that
// fall back. Folders are cut from wave names with either kind of slash. Wet's tail of 1 second is
// longer than short.wav with its 0.5 seconds, so it becomes 0, and three wet sources against two
// dry ones turn WETOUT into INSTANT.
TEST_F(MusicSectionTest, ReadsDescriptionsWithTheirDefaultsAndRules) {
    ASSERT_TRUE(Load("[Segment]\nName=Menu\nAutoStart=no\n[Other]\nName=Ignored\n"
                     "[Description]\nDrySources=\"music\\\\a.wav\"\n"
                     "[Description]\nName=Wet\nMixerChannel=Nowhere\nTempo=-5\nQuantise=-2\nPlayCount=-1\n"
                     "RepeatMode=repeats\nStopMode=wetout\nTailTime=1\n"
                     "DrySources= \"a.wav\" \"short.wav\"\nWetSources=\"a.wav\"\"b.wav\"\"c.wav\"\n"
                     "[Description]\nName=Fade\nStopMode=FADE\nRepeatMode=OTHER\nDrySources=\"dir/b.wav\"\n"));
    EXPECT_EQ(std::string(mSection.GetName()), "Menu");
    EXPECT_EQ(mSection.GetID(), TResource::StrToID("Menu"));
    EXPECT_FALSE(mSection.GetAutoStart());
    // No StartWith was given, so the ID stays 0 although the name is filled in from the first
    // description.
    EXPECT_EQ(mSection.GetStartWithID(), 0u);
    EXPECT_EQ(std::string(mSection.GetStartWithName()), "NoName"); // completed from the first description
    ASSERT_EQ(mSection.GetDescriptionCount(), 3);

    TDescription* first = mSection.GetDescription(0);
    EXPECT_EQ(std::string(first->mName), "NoName");
    EXPECT_EQ(first->mMixerChannel, 3);
    EXPECT_EQ(first->mQuantise, 1);
    EXPECT_EQ(first->mRepeatMode, TDescription::NOREPEATS);
    EXPECT_EQ(first->mStopMode, TDescription::INSTANT);
    ASSERT_EQ(first->mDrySources.size(), 1u);
    EXPECT_EQ(std::string(first->mDrySources[0].mFileName), "a.wav");
    EXPECT_EQ(first->mDrySources[0].mWaveID, TResource::StrToID("a.wav"));
    EXPECT_FLOAT_EQ(first->mDrySources[0].mDuration, 10.0f);

    TDescription* wet = D("Wet");
    EXPECT_EQ(wet->mMixerChannel, -1);
    EXPECT_EQ(wet->mTempo, 0.0f);
    EXPECT_EQ(wet->mQuantise, 0);
    EXPECT_EQ(wet->mPlayCount, 0);
    EXPECT_EQ(wet->mRepeatMode, TDescription::REPEATS);
    EXPECT_EQ(wet->mTailTime, 0.0f) << "a tail longer than a source is dropped";
    EXPECT_EQ(wet->mDrySources.size(), 2u);
    EXPECT_EQ(wet->mWetSources.size(), 3u);
    EXPECT_EQ(wet->mStopMode, TDescription::INSTANT) << "WETOUT needs as many wet as dry sources";

    TDescription* fade = D("Fade");
    EXPECT_EQ(fade->mStopMode, TDescription::INSTANT);
    EXPECT_EQ(fade->mRepeatMode, TDescription::REPEATS);
    EXPECT_EQ(std::string(fade->mDrySources[0].mFileName), "b.wav");
}

TEST_F(MusicSectionTest, ReadAppendsAndAMissingFileChangesNothing) {
    EXPECT_FALSE(mSection.Read("none.mus"));
    EXPECT_EQ(mSection.GetDescriptionCount(), 0);
    ASSERT_TRUE(Load(kPlayList));
    TDescription* calm = D("Calm");
    mSection.Play(calm);
    // The second file has one description and no [Segment], so the count goes from 4 to 5 and the
    // start description stays Calm.
    ASSERT_TRUE(Load("[Description]\nName=More\nDrySources=\"a.wav\"\n"));
    EXPECT_EQ(mSection.GetDescriptionCount(), 5);
    EXPECT_EQ(D("Calm"), calm) << "descriptions stay where playing streams point";
    EXPECT_EQ(std::string(mSection.GetStartWithName()), "Calm");
}

TEST_F(MusicSectionTest, BrokenLinesAreReportedWithFileAndLine) {
    std::string report;
    ASSERT_TRUE(Load("[Description]\n"                     // 1
                     "Name=Broken\n"                       // 2
                     "Tempo=fast\n"                        // 3
                     "Quantise=4x\n"                       // 4
                     "StopMode=LATER\n"                    // 5
                     "DrySources=\"gone.wav\" \"a.wav\"\n" // 6
                     "WetSources=\"b.wav\" \"c.wav\n",     // 7
                     &report));
    const std::string file = mHost.mDir / "test.mus";
    EXPECT_THAT(report, HasSubstr("Error in " + file + " at line 3"));
    EXPECT_THAT(report, HasSubstr("Error in " + file + " at line 4"));
    EXPECT_THAT(report, HasSubstr("Error in " + file + " at line 5"));
    EXPECT_THAT(report, HasSubstr("at line 6: DrySources names a wave that is not there: \"gone.wav\""));
    EXPECT_THAT(report, HasSubstr("at line 7: WetSources has a quote that is not closed"));
    // A reported line still leaves a usable value: fast gives tempo 0, 4x keeps its leading 4, and
    // an unknown stop mode stays INSTANT. In the source lists only the bad entry is lost, so a.wav
    // and b.wav remain.
    TDescription* d = D("Broken");
    EXPECT_EQ(d->mTempo, 0.0f);
    EXPECT_EQ(d->mQuantise, 4);
    EXPECT_EQ(d->mStopMode, TDescription::INSTANT);
    EXPECT_EQ(d->mDrySources.size(), 1u);
    EXPECT_EQ(d->mWetSources.size(), 1u);

    ASSERT_TRUE(Load(kPlayList, &report));
    EXPECT_EQ(report, "") << "a sound file reports nothing";
}

TEST_F(MusicSectionTest, NoRepeatsCycleHoldsAtMost32Sources) {
    std::string list;
    for (int i = 0; i < 33; ++i) {
        std::string name = "w" + std::to_string(i) + ".wav";
        mHost.mWaves[name] = 1.0f;
        list += "\"" + name + "\"";
    }
    std::string report;
    ASSERT_TRUE(Load("[Description]\nName=Many\nDrySources=" + list + "\n", &report));
    EXPECT_THAT(report, HasSubstr("at line 3"));
    EXPECT_EQ(D("Many")->mDrySources.size(), 32u);
}

// A boundary comes every 60 / tempo * quantise seconds, at 38.28125 frames a second. Tempo 120
// with quantise 4 gives 0.5 * 4 = 2 seconds, or 76.5625 frames; tempo 60 with quantise 1 gives one
// second. Quantise 0 means every frame, whatever the tempo.
TEST(MusicSectionGrid, FramesPerBoundary) {
    struct TCase {
        float mTempo;
        int mQuantise;
        double mFrames;
    } cases[] = {{120.0f, 4, 76.5625}, {120.0f, 0, 1.0}, {0.0f, 0, 1.0}, {60.0f, 1, 38.28125}};
    for (const TCase& c : cases) {
        TDescription d;
        d.mTempo = c.mTempo;
        d.mQuantise = c.mQuantise;
        EXPECT_DOUBLE_EQ(d.ComputeFramesPerBoundary(), c.mFrames) << c.mTempo << " " << c.mQuantise;
    }
    // With no tempo but a quantise above 0 the distance is infinite, so no boundary is ever
    // reached.
    TDescription silent; // tempo 0, quantise 1
    EXPECT_TRUE(std::isinf(silent.ComputeFramesPerBoundary()));
}

TEST(MusicSectionChoice, NoRepeatsPlaysEachOncePerCycleAndNeverRepeatsAcrossCycles) {
    TDescription d;
    d.mDrySources.resize(3);
    std::srand(11);
    int last = -1;
    for (int cycle = 0; cycle < 50; ++cycle) {
        std::set<int> seen;
        for (int i = 0; i < 3; ++i) {
            int index = d.ChooseSource();
            // The test records the choice itself, as ChooseSource is called here without Play. The
            // next cycle needs the last index to avoid opening with the same source.
            d.mSourceIndex = index;
            if (i == 0 && last >= 0) {
                EXPECT_NE(index, last) << "cycle " << cycle;
            }
            seen.insert(index);
            last = index;
        }
        EXPECT_EQ(seen.size(), 3u);
    }
    // A single source has no alternative, so the rule against repeats across cycles must give way
    // and index 0 comes each time.
    TDescription one;
    one.mDrySources.resize(1);
    for (int i = 0; i < 3; ++i) {
        one.mSourceIndex = one.ChooseSource();
        EXPECT_EQ(one.mSourceIndex, 0);
    }
}

// With three plays the first two wave ends start sources two and three, and the third finishes
// without a fourth start. Without a PlayCount, 40 ends in a row still leave a source playing.
TEST_F(MusicSectionTest, PlayCountEndsAtTheLastDuePointAndZeroPlaysOn) {
    ASSERT_TRUE(Load("[Description]\nName=Three\nQuantise=0\nPlayCount=3\nDrySources=\"a.wav\"\"b.wav\"\n"
                     "[Description]\nName=Endless\nQuantise=0\nDrySources=\"a.wav\"\n"));
    mSection.Play(TString("Three"));
    TSubBandStream* s = StreamOf("Three");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetLevel(), 0.5f) << "levelled by its mixer channel";
    for (int source = 0; source < 2; ++source) {
        mHost.Frames(5);
        // Looked up anew in each round, because every due point moves the description to another
        // stream.
        mHost.EndWave(StreamOf("Three"));
        EXPECT_FALSE(mSection.HasFinished());
    }
    EXPECT_EQ(mHost.mStarted, 3);
    mHost.EndWave(StreamOf("Three"));
    EXPECT_TRUE(mSection.HasFinished());
    EXPECT_EQ(StreamOf("Three"), nullptr);
    EXPECT_EQ(mHost.mStarted, 3);

    mSection.Play(TString("Endless"));
    for (int i = 0; i < 40; ++i) mHost.EndWave(StreamOf("Endless"));
    EXPECT_FALSE(mSection.HasFinished());
    EXPECT_NE(StreamOf("Endless"), nullptr);
}

// The tail point is the wave's length less the tail, 10 - 2 = 8 seconds. The next source needs
// both a play time of at least 8 and a grid boundary. At frame 77 the boundary has passed but the
// time is 7.9; 77 + 76 = 153 frames are just short of 153.125, so frame 154 makes the change.
TEST_F(MusicSectionTest, NextSourceStartsOnTheGridAfterTheTailPoint) {
    ASSERT_TRUE(Load("[Description]\nName=Grid\nTempo=120\nQuantise=4\nTailTime=2\nDrySources=\"a.wav\"\n"));
    mSection.Play(TString("Grid"));
    TSubBandStream* first = StreamOf("Grid");
    mHost.mProgress[first].mPlayTime = 7.9f;
    mHost.Frames(77); // the first boundary (76.5625) comes before the tail point
    EXPECT_EQ(StreamOf("Grid"), first);
    mHost.mProgress[first].mPlayTime = 8.0f;
    mHost.Frames(76); // 153 frames: the second boundary is at 153.125
    EXPECT_EQ(StreamOf("Grid"), first);
    mHost.Frame();
    EXPECT_NE(StreamOf("Grid"), first) << "the second boundary starts the next source";
    EXPECT_EQ(first->GetPostFrameCallback().mFunction, nullptr) << "the old source rings out alone";
    EXPECT_TRUE(first->IsPlaying());
}

// Tempo 0 with the default quantise of 1 has no boundary, so even the end of the wave is no due
// point: nothing follows and no finish is reported.
TEST_F(MusicSectionTest, TempoZeroPlaysOneSourceAndFallsSilentWithoutFinishing) {
    ASSERT_TRUE(Load("[Description]\nName=Once\nDrySources=\"a.wav\"\n"));
    mSection.Play(TString("Once"));
    TSubBandStream* s = StreamOf("Once");
    mHost.Frames(10);
    mHost.EndWave(s);
    mHost.Frames(10);
    EXPECT_EQ(mHost.mStarted, 1);
    EXPECT_FALSE(mSection.HasFinished());
}

// A gridded source whose wave ends between two boundaries: its stream stops
// there, so the description lets go of it. What waits for the end follows
// (a stop under way, a queued description, the music under a sting); with
// nothing waiting the description falls silent without finishing.
TEST_F(MusicSectionTest, ASourceEndingOffTheGridLetsGoOfItsStream) {
    mHost.mDir.WriteFile("grid.mus",
                         "[Description]\nName=Grid\nTempo=120\nQuantise=4\nDrySources=\"a.wav\"\n"
                         "[Description]\nName=Out\nTempo=120\nQuantise=4\nStopMode=PLAYOUT\nDrySources=\"a.wav\"\n"
                         "[Description]\nName=Fade\nTempo=120\nQuantise=4\nStopMode=FADEOUT\nFadeOutTime=5\n"
                         "DrySources=\"a.wav\"\n"
                         "[Description]\nName=Hit\nTempo=120\nQuantise=4\nSting=yes\nDrySources=\"s.wav\"\n"
                         "[Description]\nName=Calm\nQuantise=0\nDrySources=\"b.wav\"\n");
    // For each case, plays are started in order and act runs while the last of them sounds. The
    // remaining fields are what must hold after its wave has ended: the finished flag, the current
    // description and whether that one has a stream.
    struct TCase {
        const char* name;
        std::vector<const char*> plays;
        std::function<void(TMusicSection&)> act;
        bool finished;
        const char* current;
        bool sounding;
    } cases[] = {
        {"nothing waits", {"Grid"}, [](TMusicSection&) {}, false, "Grid", false},
        {"queued again", {"Grid"}, [](TMusicSection& m) { m.Queue(TString("Grid")); }, true, "Grid", true},
        {"another queued", {"Grid"}, [](TMusicSection& m) { m.Queue(TString("Calm")); }, true, "Calm", true},
        {"played out", {"Out"}, [](TMusicSection& m) { m.Stop(); }, true, "Out", false},
        {"fading out", {"Fade"}, [](TMusicSection& m) { m.Stop(); }, true, "Fade", false},
        {"a sting", {"Calm", "Hit"}, [](TMusicSection&) {}, true, "Calm", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TMusicSection section(&mHost);
            ASSERT_TRUE(section.Read("grid.mus"));
            for (const char* name : c.plays) section.Play(TString(name));
            // Taken before act and the wave's end, since either may make another description
            // current. In the sting case this is Hit, not Calm.
            TDescription* ending = section.GetCurrentDescription();
            TSubBandStream* stream = ending->mStream;
            ASSERT_NE(stream, nullptr);
            c.act(section);
            mHost.Frames(10);
            mHost.EndWave(stream); // frame 11: the first boundary is at 76.5625
            // Compared with the old stream and not with null, because a description queued again
            // already holds a new stream at this point.
            EXPECT_NE(ending->mStream, stream);
            EXPECT_EQ(section.HasFinished(), c.finished);
            TDescription* current = section.GetCurrentDescription();
            ASSERT_EQ(current, section.FindDescription(TString(c.current)));
            EXPECT_EQ(current->mStream != nullptr, c.sounding);
            if (current->mStream) {
                EXPECT_TRUE(current->mStream->IsPlaying());
            }
        }
        // The streams belong to the host and play on after the section is gone, so they are
        // stopped here to give the next case a full pool.
        for (auto& stream : mHost.mStreams) stream->Stop();
    }
}

// The stack top is the description that resumes when the sting ends. Playing the interrupted one
// or the sting itself changes nothing, while playing a third one replaces the stack top and leaves
// the sting sounding.
TEST_F(MusicSectionTest, StingInterruptsAndTheResumingDescriptionFollows) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Fight"));
    TSubBandStream* fight = StreamOf("Fight");
    mSection.Play(TString("Hit"));
    EXPECT_EQ(mSection.GetStackTop(), D("Fight"));
    EXPECT_TRUE(fight->IsFading()) << "stopped by its own stop mode";
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Hit"));

    TSubBandStream* sting = StreamOf("Hit");
    mSection.Play(TString("Fight")); // the interrupted one: nothing changes
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Hit"));
    EXPECT_EQ(StreamOf("Hit"), sting);
    mSection.Play(TString("Hit")); // the sting plays on
    EXPECT_EQ(StreamOf("Hit"), sting);

    mHost.EndWave(sting);
    EXPECT_TRUE(mSection.HasFinished());
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Fight"));
    EXPECT_NE(StreamOf("Fight"), nullptr);
    // The old stream is still playing out its fade when the sting ends, so the pool cannot offer
    // it again.
    EXPECT_NE(StreamOf("Fight"), fight) << "starts again from a fresh source";
    EXPECT_EQ(mSection.GetStackTop(), nullptr);

    mSection.Play(TString("Hit"));
    mSection.Play(TString("Walk")); // another one resumes instead
    EXPECT_EQ(mSection.GetStackTop(), D("Walk"));
    mHost.EndWave(StreamOf("Hit"));
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Walk"));
    EXPECT_NE(StreamOf("Walk"), nullptr);
}

TEST_F(MusicSectionTest, PlayFallsBackToTheStartWithDescription) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Nothing"));
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Calm"));

    // A second section on the same host, read from a file without a [Segment]. Here an unknown
    // name leaves Only as the current description.
    TMusicSection bare(&mHost);
    mHost.mDir.WriteFile("bare.mus", "[Description]\nName=Only\nDrySources=\"a.wav\"\n");
    ASSERT_TRUE(bare.Read("bare.mus"));
    bare.Play(bare.FindDescription(TString("Only")));
    bare.Stop(); // INSTANT: finished
    EXPECT_TRUE(bare.HasFinished());
    bare.Play(TString("Nothing"));
    EXPECT_FALSE(bare.HasFinished()) << "only the flag is cleared";
    EXPECT_EQ(bare.GetCurrentDescription(), bare.FindDescription(TString("Only")));
}

TEST_F(MusicSectionTest, PlayReportsAFinishOnlyForAnInstantStop) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Calm"));
    mSection.Play(TString("Walk"));
    EXPECT_TRUE(mSection.HasFinished());
    EXPECT_EQ(StreamOf("Calm"), nullptr);

    mSection.Play(TString("Fight"));
    // The flag was true just before, so this also shows that Play clears an earlier finish.
    EXPECT_FALSE(mSection.HasFinished()) << "PLAYOUT ends at its next due point";
    mSection.Play(TString("Calm"));
    EXPECT_FALSE(mSection.HasFinished()) << "FADEOUT ends with its fade";
}

TEST_F(MusicSectionTest, FadeOutAndPlayOutReleaseTheirStreams) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Fight"));
    TSubBandStream* fight = StreamOf("Fight");
    mSection.Stop();
    mHost.Frames(3);
    EXPECT_TRUE(fight->IsPlaying());
    // Frames only run the steps and decode nothing, so the end of the fade has to be scripted. The
    // section's next step sees it and stops the stream itself.
    mHost.mProgress[fight].mFadeDone = true;
    mHost.Frame();
    EXPECT_FALSE(fight->IsPlaying());
    EXPECT_EQ(StreamOf("Fight"), nullptr);
    EXPECT_TRUE(mSection.HasFinished());

    mSection.Play(TString("Walk"));
    TSubBandStream* walk = StreamOf("Walk");
    mSection.Stop();
    mHost.Frames(3);
    EXPECT_FALSE(mSection.HasFinished());
    mHost.EndWave(walk);
    EXPECT_TRUE(mSection.HasFinished());
    EXPECT_EQ(mHost.mStarted, 2) << "no further source after a play-out";
}

// The queue holds one description: a later valid request replaces it, and a refused one leaves it
// as it was. Calm would loop endlessly, but the queued Walk takes over at its next due point.
TEST_F(MusicSectionTest, QueuedDescriptionsTakeOverAtTheDuePoint) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Calm"));
    mSection.Queue(TString("Calm")); // the current one: starts again when it finishes
    EXPECT_EQ(mSection.GetQueuedDescription(), D("Calm"));
    mSection.Queue(TString("Hit"));  // stings are not queued
    mSection.Queue(TString("None")); // nor unknown names
    EXPECT_EQ(mSection.GetQueuedDescription(), D("Calm"));

    mSection.Queue(TString("Walk"));
    TSubBandStream* calm = StreamOf("Calm");
    mHost.Frames(4);
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Calm"));
    mHost.EndWave(calm);
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Walk"));
    EXPECT_EQ(mSection.GetQueuedDescription(), nullptr);
    EXPECT_NE(StreamOf("Walk"), nullptr);
    EXPECT_TRUE(mSection.HasFinished());
}

// An instant stop finishes inside Stop, which starts the queued description before it returns.
// When that is the same description, the stop must not clear the stream it has just been given.
TEST_F(MusicSectionTest, QueuingTheCurrentRestartsItAfterAnInstantStop) {
    ASSERT_TRUE(Load(kPlayList));
    mSection.Play(TString("Calm"));
    mSection.Queue(TString("Calm"));
    mSection.Stop();
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Calm"));
    EXPECT_NE(StreamOf("Calm"), nullptr) << "the restarted description keeps its new stream";
    EXPECT_EQ(mSection.GetQueuedDescription(), nullptr);

    mSection.Queue(TString("Walk"));
    mSection.Stop(); // INSTANT with a queued one: it starts
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Walk"));
    EXPECT_NE(StreamOf("Walk"), nullptr);
}

TEST_F(MusicSectionTest, WithoutAFreeStreamTheDescriptionIsCurrentButSilent) {
    ASSERT_TRUE(Load(kPlayList));
    mHost.mAvailable = 0;
    mSection.Play(TString("Calm"));
    EXPECT_EQ(mSection.GetCurrentDescription(), D("Calm"));
    EXPECT_EQ(StreamOf("Calm"), nullptr);
    mHost.Frames(5);
    mSection.Stop();
    // A description that never got a stream has nothing to stop, so no finish is reported.
    EXPECT_FALSE(mSection.HasFinished());

    // A due point with no stream for the next source: the old one plays on
    // for the description until its wave ends, which leaves it silent.
    ASSERT_TRUE(Load("[Description]\nName=Tail\nQuantise=0\nTailTime=2\nDrySources=\"a.wav\"\n"));
    // The pool shrinks to the first stream, which Tail itself then occupies. At 9 seconds it is
    // past its tail point of 10 - 2 = 8, so the next frame looks for a stream and finds none.
    mHost.mAvailable = 1;
    mSection.Play(TString("Tail"));
    TSubBandStream* s = StreamOf("Tail");
    mHost.mProgress[s].mPlayTime = 9.0f;
    mHost.Frame();
    EXPECT_EQ(StreamOf("Tail"), s);
    EXPECT_NE(s->GetPostFrameCallback().mFunction, nullptr);
    mHost.EndWave(s);
    EXPECT_EQ(StreamOf("Tail"), nullptr);
    EXPECT_FALSE(mSection.HasFinished());
}

// The section removes its step but lets the stream sound on. A callback left behind would be run
// by the next frame after its section is gone. The stream pointer stays valid because the host
// owns the stream.
TEST_F(MusicSectionTest, DestroyingASectionLeavesNoCallbackBehind) {
    TSubBandStream* s = nullptr;
    {
        TMusicSection section(&mHost);
        mHost.mDir.WriteFile("one.mus", "[Description]\nName=One\nQuantise=0\nDrySources=\"a.wav\"\n");
        ASSERT_TRUE(section.Read("one.mus"));
        section.Play(TString("One"));
        s = section.FindDescription(TString("One"))->mStream;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetPostFrameCallback().mFunction, nullptr);
}
} // namespace
