// The playing animations in an entity's record: which controls are saved,
// which lines they write, and how a loaded block restarts its animation.
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"

#include <string>

using namespace enttest;

namespace {

// Plays animations on a building block that has a model, sets their Granny controls by hand and
// compares the text that saving writes; the other way round, it feeds such text to the loader and
// looks at the controls that come back. Loading a block just queues a pending record. Restoring an
// entity takes its own records off that queue and starts the animations, and the end of a whole
// load drops what is left. The queue is shared by all entities, so the fixture empties it after
// each test.
class PlayingAnimationTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The source knows one file, whose model has the animations spin and wave. Description 20
        // names that file and 22 names none, which gives an entity without an animation model.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "dancer.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=spin,2\nAnimation=wave,1\n";
            return true;
        });
        AddDescription(20, "BuildingBlock", "Filename=dancer.gr2\n");
        AddDescription(22, "BuildingBlock");
    }
    void TearDown() override {
        // Records a test leaves pending must not be met by the next one.
        ClearPendingPlayingAnimations();
        TEntityFixture::TearDown();
        TElementClump::SetModelSource(nullptr);
    }
    TEntity* Dancer() {
        TEntity* entity = Make(20, TVector3(4, 6, 0));
        entity->AddToGame(Player(0));
        return entity;
    }
    // Gives null when the animation is not playing, which tests use as a check. The entity must
    // have a model, since the clump and its animation model are used unchecked.
    static granny_control* Control(TEntity* entity, const char* name) {
        TAnimationControl* playing =
            entity->GetClump()->GetAnimationModel()->GetPlayingAnimation(TResource::StrToID(name));
        return playing ? playing->mControl : nullptr;
    }
    static std::string Saved(TEntity* entity) {
        TTextSink sink;
        SavePlayingAnimations(entity, sink.Filter());
        return sink.Text();
    }
    // The IDs are kept signed because the record writes them as signed decimals; to_string on the
    // unsigned value could give another text.
    const int32_t mSpin = int32_t(TResource::StrToID("spin"));
    const int32_t mWave = int32_t(TResource::StrToID("wave"));
};

TEST_F(PlayingAnimationTest, OnlyFullyWeightedControlsAreSaved) {
    TEntity* dancer = Dancer();
    dancer->PlayAnimation(uint32_t(mSpin), AnimationLoop);
    dancer->PlayAnimation(uint32_t(mWave), 0);
    // At half weight spin is left out altogether, so the expected text goes straight from the
    // heading to wave.
    GrannySetControlWeight(Control(dancer, "spin"), 0.5f); // a blend in progress
    granny_control* wave = Control(dancer, "wave");
    GrannySetControlLoopCount(wave, 3);
    GrannySetControlLoopIndex(wave, 2);
    // A control that does not check for its completion stays on its last frame; this is what
    // writes the HoldAtEnd line.
    GrannySetControlCompletionCheckFlag(wave, false);
    GrannySetControlSpeed(wave, 1.005f); // within 0.01 of 1: not written
    GrannySetControlRawLocalClock(wave, 0.25f);
    EXPECT_EQ(Saved(dancer), "PlayingAnimationData\nPlayingAnimation=" + std::to_string(mWave) +
                                 "\nLoopCount=3\nLoopIndex=2\nHoldAtEnd\nPosition=0.250000\n-----\n");
}

TEST_F(PlayingAnimationTest, LoopingForEverWritesItsCountAndNoIndexOrHold) {
    TEntity* dancer = Dancer();
    // AnimationLoop gives a loop count of 0, which stands for looping without end.
    dancer->PlayAnimation(uint32_t(mSpin), AnimationLoop);
    granny_control* spin = Control(dancer, "spin");
    ASSERT_EQ(GrannyGetControlLoopCount(spin), 0);
    // With no end to hold at, the cleared flag writes no HoldAtEnd here, and no LoopIndex appears
    // either. The speed is 1.0 away from normal, well past the 0.01 tolerance, so it is written.
    GrannySetControlCompletionCheckFlag(spin, false);
    GrannySetControlSpeed(spin, 2.0f);
    EXPECT_EQ(Saved(dancer), "PlayingAnimationData\nPlayingAnimation=" + std::to_string(mSpin) +
                                 "\nLoopCount=0\nSpeed=2.000000\nPosition=0.000000\n-----\n");
    EXPECT_EQ(Saved(Make(22)), "") << "nothing without an animation model";
}

TEST_F(PlayingAnimationTest, ALoadedBlockRestartsTheAnimationWhereItWas) {
    TEntity* dancer = Dancer();
    // The text starts after the PlayingAnimationData heading and goes on past the closing dashes,
    // to show where the loader stops.
    TTextSource source("PlayingAnimation=" + std::to_string(mWave) +
                       "\nLoopCount=4\nLoopIndex=1\nPosition=0.5\n-----\nNext=1\n");
    LoadPlayingAnimation(dancer, source.Filter());
    // The answer 0 is the index of the matched keyword: the loader has eaten the dashes and
    // nothing beyond them.
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "Next"), 0) << "the block ends at its own line";
    ASSERT_EQ(GetPendingPlayingAnimations().size(), 1u);
    const TPlayingAnimationRecord& record = *GetPendingPlayingAnimations()[0];
    EXPECT_FLOAT_EQ(record.mSpeed, 1.0f) << "no Speed line: speed 1";
    // A count of 4 is finite and there is no HoldAtEnd line, so no flag is set.
    EXPECT_EQ(record.mFlags, 0u);

    // Another entity's record stays pending.
    TTextSource other("PlayingAnimation=" + std::to_string(mSpin) + "\nLoopCount=0\n-----\n");
    LoadPlayingAnimation(Dancer(), other.Filter());
    EXPECT_EQ(GetPendingPlayingAnimations().back()->mFlags, uint32_t(TPlayingAnimationRecord::LoopForever));

    // Takes up the records of this one entity; of the two pending, the other dancer's remains.
    RestorePlayingAnimations(dancer);
    granny_control* wave = Control(dancer, "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlSpeed(wave), 1.0f);
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(wave), 0.5f);
    EXPECT_EQ(GrannyGetControlLoopCount(wave), 4);
    EXPECT_EQ(GrannyGetControlLoopIndex(wave), 1);
    EXPECT_EQ(GetPendingPlayingAnimations().size(), 1u);
}

TEST_F(PlayingAnimationTest, RecordsNoEntityTookUpAreDroppedAfterTheLoad) {
    TEntity* gone = Dancer();
    TTextSource source("PlayingAnimation=" + std::to_string(mWave) + "\nLoopCount=0\n-----\n");
    LoadPlayingAnimation(gone, source.Filter());
    // Destroying the entity leaves its record in the queue, where nothing can claim it any more.
    gone->Destroy();
    ASSERT_EQ(GetPendingPlayingAnimations().size(), 1u);
    PostLoadAllEntities();
    EXPECT_TRUE(GetPendingPlayingAnimations().empty()) << "no record waits into the next load";
}

TEST_F(PlayingAnimationTest, TheBuildingBlockRecordCarriesThem) {
    TEntity* dancer = Dancer();
    dancer->PlayAnimation(uint32_t(mSpin), AnimationLoop);
    GrannySetControlRawLocalClock(Control(dancer, "spin"), 1.5f);
    TTextSink sink;
    dancer->Save(sink.Filter());
    std::string text = sink.Text();
    EXPECT_NE(text.find("PlayingAnimationData\nPlayingAnimation="), std::string::npos) << text;

    TEntity* copy = Dancer();
    TTextSource source(text);
    // Load queues the record it finds within the entity's own text, and PostLoad restores it. The
    // copy has played nothing itself, so a spin control at 1.5 can come from the record alone.
    copy->Load(source.Filter());
    copy->PostLoad();
    ASSERT_NE(Control(copy, "spin"), nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(Control(copy, "spin")), 1.5f);
    EXPECT_TRUE(GetPendingPlayingAnimations().empty());
}

} // namespace
