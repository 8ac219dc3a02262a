// The particle system: the limits a manager starts with, thinning and
// culling by priority group, far-first drawing with each emitter's cost, the
// shared parameters' priority and the emitter's looping sound.
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Issues one sprite a frame at its position; records the draw order.
class TProbeEmitter : public TDVParticleEmitter {
public:
    // The vector belongs to the test and may be null, in which case no order is recorded. Creating
    // an emitter is enough for the manager to process and draw it; the tests never add one by
    // hand.
    explicit TProbeEmitter(std::vector<TProbeEmitter*>* drawn = nullptr) : mDrawn(drawn) {}
    void Setup() override { TDVParticleEmitter::Setup(); }
    void Process() override {
        TDVParticleEmitter::Process();
        // The bounds are rebuilt each frame, or they would keep growing over all the places the
        // emitter has been. The margin 0.5 is half the width of the 1 x 1 sprite.
        ResetBounds();
        AddToBounds(m_vPosition, 0.5f);
    }
    void Draw(TSpriteFactory3D& batch) override {
        if (mDrawn) mDrawn->push_back(this);
        // Exactly one sprite a call, so the counts expected in the drawing test can be read off
        // directly.
        batch.DrawSprite(m_vPosition, TVector2(1.0f, 1.0f), TPackColour(0xFFFFFFFFu));
    }
    std::vector<TProbeEmitter*>* mDrawn;
};

class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override {
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
        // The seed is set after the manager is made, so creation cannot replace it. With it fixed,
        // the counts from Allowed are the same on each run.
        ParticleCullRandom.SetSeed(1234u); // the tick count's seed, fixed
    }
    void TearDown() override { DestroyParticleSystemManager(); }
    TProbeEmitter* Emitter(float priority, bool visible, int particles = 10) {
        auto* emitter = new TProbeEmitter;
        emitter->m_fPriority = priority;
        // Visibility and particle count are normally results of drawing. They are set by hand here
        // so that a test can call Process without Draw.
        emitter->m_bVisible = visible;
        emitter->m_Stats.Particles = particles;
        return emitter;
    }
    // What AllowParticle gives in 4000 draws.
    static int Allowed(TParticleEmitterBase* emitter) {
        int allowed = 0;
        // Each true adds 1, so the result out of 4000 is the share of particles let through.
        for (int i = 0; i < 4000; ++i) allowed += emitter->AllowParticle();
        return allowed;
    }
};

TEST_F(ParticleSystemTest, AManagerStartsWithLimitsFromItsCapacity) {
    // The expected limits come from a capacity of 4096: a quarter, 1024, for particles and half,
    // 2048, for sprites.
    const TParticleStats& limits = ParticleSystemManager->m_Limits;
    EXPECT_EQ(limits.ScreenArea, 250.0f);
    EXPECT_EQ(limits.Particles, 4096 / 4);
    EXPECT_EQ(limits.SpritesDrawn, 4096 / 2);
    EXPECT_EQ(limits.SpritesIssued, 4096 / 2);
    EXPECT_EQ(limits.DrawTime, 0.01f);
    // A manager made by its class name starts from a capacity of 5000 instead, which gives 1250
    // particles. The test made this one itself, so it also releases it.
    auto* made = static_cast<TParticleSystemManager*>(TClassIDFactory::CreateClass("TParticleSystemManager"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Limits.Particles, 5000 / 4);
    made->Release();
    // The ".psl" text form lists the keys in their order.
    TString text;
    TParticleStats().SaveString(text);
    EXPECT_EQ(std::string(text.GetData()),
              "TParticleStats:ScreenArea=0.000000,Particles=0,SpritesIssued=0,SpritesDrawn=0,DrawTime=0.000000");
}

TEST_F(ParticleSystemTest, HiddenEmittersAreThinnedToOneParticleInFour) {
    TProbeEmitter* hidden = Emitter(100.0f, false);
    TProbeEmitter* seen = Emitter(100.0f, true);
    // A visible emitter drops by one level with each Process: 3 becomes 2, then 1, and the third
    // call leaves it at 1, where every particle passes.
    seen->m_uCullLevel = 3;
    ParticleSystemManager->Process();
    EXPECT_EQ(hidden->m_uCullLevel, 32u);
    EXPECT_EQ(seen->m_uCullLevel, 2u);
    ParticleSystemManager->Process();
    ParticleSystemManager->Process();
    EXPECT_EQ(seen->m_uCullLevel, 1u) << "down to 1, no further";
    EXPECT_EQ(Allowed(seen), 4000);
    const int allowed = Allowed(hidden);
    // One in four of 4000 is 1000, and the bounds leave 150 either way for chance.
    EXPECT_GT(allowed, 850);
    EXPECT_LT(allowed, 1150);
    // The level is now four times the 32 of a hidden emitter, so about a quarter as many pass:
    // 4000 / 16 is 250, well under 350.
    hidden->m_uCullLevel = 128;
    EXPECT_LT(Allowed(hidden), 350) << "about one in sixteen";
    // Level 1 alone would let all 4000 through, so the 0 comes from the stop.
    hidden->m_bStopped = true;
    hidden->m_uCullLevel = 1;
    EXPECT_EQ(Allowed(hidden), 0);
}

TEST_F(ParticleSystemTest, OverTheLimitsTheFirstGroupOverIsThinnedAndTheRestCulled) {
    TParticleStats& limits = ParticleSystemManager->m_Limits;
    limits.Particles = 15;
    // A lower number comes first, so the 0.5 emitters form the first group, ahead of 100 and 200.
    TProbeEmitter* a = Emitter(0.5f, true);
    TProbeEmitter* b = Emitter(0.5f, true);
    TProbeEmitter* hiddenInGroup = Emitter(0.5f, false);
    TProbeEmitter* later = Emitter(100.0f, true);
    TProbeEmitter* last = Emitter(200.0f, true);
    for (TProbeEmitter* e : {a, b, later, last}) e->m_uCullLevel = 5;
    // This total is what Process compares with the limit. Drawing would normally fill it; 100
    // against 15 starts the thinning.
    ParticleSystemManager->m_Totals.Particles = 100;
    ParticleSystemManager->Process();
    // The first group alone holds 20 particles, over 15: it is thinned
    // (visible ones by two after their drop by one), the rest culled.
    EXPECT_EQ(a->m_uCullLevel, 6u);
    EXPECT_EQ(b->m_uCullLevel, 6u) << "equal priority, equal treatment";
    // A hidden emitter is set to 32 and then raised by one, where the visible ones are raised by
    // two.
    EXPECT_EQ(hiddenInGroup->m_uCullLevel, 33u);
    EXPECT_FALSE(a->m_bCulled);
    for (TProbeEmitter* e : {later, last}) {
        EXPECT_TRUE(e->m_bCulled);
        // Culling also replaces the level 5 set above with 32, so an emitter that comes back
        // starts thinned.
        EXPECT_EQ(e->m_uCullLevel, 32u);
        EXPECT_FALSE(e->AllowParticle());
    }
    EXPECT_EQ(ParticleSystemManager->m_Totals.Particles, 0) << "cleared for the next draw";

    // Within the limits again every emitter is back.
    ParticleSystemManager->Process();
    // The previous call left the total at 0, which is within 15, so this one takes the culling
    // back.
    EXPECT_FALSE(later->m_bCulled);

    // A limit of zero culls everything past the first group once a particle lives.
    limits.Particles = 0;
    // The total 1 is over the limit 0. The first group is over it too, but it is only thinned, so
    // something stays on screen even with no allowance.
    a->m_Stats.Particles = 1;
    ParticleSystemManager->m_Totals.Particles = 1;
    ParticleSystemManager->Process();
    EXPECT_FALSE(b->m_bCulled);
    EXPECT_TRUE(later->m_bCulled);
}

TEST_F(ParticleSystemTest, DrawingGoesFarFirstAndMeasuresEachEmitter) {
    std::vector<TProbeEmitter*> drawn;
    // The near emitter is made before the far one, so the order far, near must come from sorting
    // and not from creation.
    auto* near = new TProbeEmitter(&drawn);
    auto* far = new TProbeEmitter(&drawn);
    auto* finished = new TProbeEmitter(&drawn);
    near->SetPosition(TVector3(1.0f, 0.0f, 0.0f));
    far->SetPosition(TVector3(50.0f, 0.0f, 0.0f));
    finished->AddRef(); // the manager lets it go once finished
    finished->SetFinished();
    ParticleSystemManager->Process();
    ParticleSystemManager->Draw();
    EXPECT_EQ(drawn, (std::vector<TProbeEmitter*>{far, near}));
    EXPECT_TRUE(near->m_bVisible);
    EXPECT_FALSE(finished->m_bVisible);
    // Gives back the extra reference, after the last read of the emitter. Without that reference
    // the visibility check above could touch a freed object.
    finished->Release();
    EXPECT_EQ(near->m_Stats.SpritesIssued, 1);
    EXPECT_EQ(near->m_Stats.SpritesDrawn, 1);
    EXPECT_EQ(near->m_Stats.Particles, 1);
    const TParticleStats& totals = ParticleSystemManager->m_Totals;
    // One sprite and one particle each from near and far. The finished emitter adds nothing.
    EXPECT_EQ(totals.SpritesIssued, 2);
    EXPECT_EQ(totals.Particles, 2);
    EXPECT_EQ(ParticleSystemManager->GetBatch()->GetQuads().size(), 2u);

    // A renderer counter reset meanwhile: zero, never negative.
    TBaseSpriteFactory::ms_iTotalSpritesIssued = 1000;
    class TResetting : public TProbeEmitter {
    public:
        void Draw(TSpriteFactory3D&) override { TBaseSpriteFactory::ms_iTotalSpritesIssued = 0; }
    };
    auto* resetting = new TResetting;
    ParticleSystemManager->Process();
    ParticleSystemManager->Draw();
    EXPECT_EQ(resetting->m_Stats.SpritesIssued, 0);
    EXPECT_EQ(resetting->m_Stats.SpritesDrawn, 0);
}

TEST_F(ParticleSystemTest, TheSharedPriorityReplacesTheEmittersOnlyWhenNotOne) {
    // The priority 1.0 means that the parameters have no wish of their own, so Setup leaves the
    // emitter at its default of 100.
    auto* parameters = static_cast<TSharedParticleParameters*>(TParameters::CreateFromString(
        "TSharedParticleParameters:sEffectName=FIRE,sSFXClass=NoSuchClass,fEmitterPriority=1.0"));
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->m_uSFXClassID, 0u) << "an unknown class has no ID";
    EXPECT_EQ(parameters->m_uEffectNameID, TResource::StrToID("FIRE"));
    auto* emitter = new TProbeEmitter;
    emitter->m_pParameters = parameters;
    emitter->Setup();
    EXPECT_EQ(emitter->m_fPriority, 100.0f);
    // Changing the parameters does not reach the emitter by itself; Setup has to run again to take
    // over the 0.5.
    parameters->LoadStringA("fEmitterPriority=0.5");
    emitter->Setup();
    EXPECT_EQ(emitter->m_fPriority, 0.5f);
    // The emitters point at the parameters without owning them, so they are destroyed first.
    ParticleSystemManager->DestroyAll();
    delete parameters;
}

TEST_F(ParticleSystemTest, InheritedVelocityFollowsTheEmitterButNotAJumpOrAPause) {
    auto* parameters = new TSharedParticleParameters;
    parameters->LoadStringA("fVelocityDamping=0.5,fVelocityScale=1.0");
    auto* emitter = new TProbeEmitter;
    emitter->m_pParameters = parameters;
    emitter->Setup();
    // The frame step is 0 here (no frame has run): nothing moves, nothing is
    // remembered.
    emitter->SetPosition(TVector3(3.0f, 0.0f, 0.0f));
    emitter->Process();
    // The emitter now stands at x = 3, but a step of no length must not record that as its last
    // position or divide by it to get a velocity.
    EXPECT_EQ(emitter->m_vLastPosition.x, 0.0f);
    EXPECT_EQ(emitter->m_vInheritedVelocity.x, 0.0f);
    ParticleSystemManager->DestroyAll();
    delete parameters;
}

// The sound library over one bank with a looping crackle.
class EmitterSoundTest : public sfxtest::SfxManagerFixture {
protected:
    void SetUp() override {
        SfxManagerFixture::SetUp();
        // The three names are joined by dashes to make the sound's full name, "Fire-Loop-Crackle",
        // which the tests ask for.
        Open({sfxtest::BankRecord("Fire", "Loop", "Crackle", {{"IsLooped", "1"}})});
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The emitters go first, while their parameters and the sound library still exist.
        // Deleting the parameters is harmless if the test made none.
        DestroyParticleSystemManager();
        delete mParameters;
        SfxManagerFixture::TearDown();
    }
    TProbeEmitter* Emitter(const char* sound) {
        // The fixture keeps one set of parameters, so a test calls this once; a second call would
        // lose the first set.
        mParameters = static_cast<TSharedParticleParameters*>(TParameters::CreateFromString(
            (std::string("TSharedParticleParameters:sEffectName=FIRE,sSoundEffect=") + sound).c_str()));
        auto* emitter = new TProbeEmitter;
        emitter->m_pParameters = mParameters;
        emitter->Setup();
        return emitter;
    }
    TSharedParticleParameters* mParameters = nullptr;
};

TEST_F(EmitterSoundTest, AnUnknownSoundNameGivesNoSound) {
    // The bank holds Crackle but no Hiss. The name then resolves to ID 0, and Process starts
    // nothing, leaving the tag at 0.
    TProbeEmitter* emitter = Emitter("Fire-Loop-Hiss");
    EXPECT_EQ(mParameters->m_uSoundID, 0u);
    emitter->Process();
    EXPECT_EQ(emitter->m_uSoundTag, 0u);
}

TEST_F(EmitterSoundTest, TheSoundPlaysWhileTheEmitterIsAboveATenthAndStopsWithIt) {
    TProbeEmitter* emitter = Emitter("Fire-Loop-Crackle");
    ASSERT_EQ(mParameters->m_uSoundID, sfxtest::ID("Fire-Loop-Crackle"));
    emitter->Process();
    const uint32_t first = emitter->m_uSoundTag;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(SfxManager.IsStillPlaying(first));
    emitter->m_fIntensity = 0.5f;
    // Process runs each frame, so it must keep the sound it has. A changed tag would mean that the
    // loop was started again.
    emitter->Process();
    EXPECT_EQ(emitter->m_uSoundTag, first) << "one sound follows the emitter";

    emitter->m_fIntensity = 0.1f; // exactly a tenth: released
    emitter->Process();
    EXPECT_EQ(emitter->m_uSoundTag, 0u);
    // The second call matters: the tag is already 0, so this checks the condition for starting,
    // not the one for releasing. Both must treat exactly 0.1 as too low, or the sound would
    // flicker on and off.
    emitter->Process();
    EXPECT_EQ(emitter->m_uSoundTag, 0u) << "and not started again at a tenth";

    emitter->m_fIntensity = 0.2f;
    emitter->Process();
    EXPECT_NE(emitter->m_uSoundTag, 0u);
    emitter->m_bStopped = true;
    emitter->Process();
    EXPECT_EQ(emitter->m_uSoundTag, 0u) << "a stopped emitter lets its sound go";

    // Restart takes back the stop, and the next Process starts a sound again.
    emitter->Restart();
    emitter->Process();
    EXPECT_NE(emitter->m_uSoundTag, 0u);
    // No Process follows, so SetFinished has to release the sound itself. A finished emitter may
    // get no further Process in which to do it.
    emitter->SetFinished();
    EXPECT_EQ(emitter->m_uSoundTag, 0u) << "finishing releases it at once";
}

} // namespace
