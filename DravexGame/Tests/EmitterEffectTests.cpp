// The gas, fire and explosion emitters and the effects that start them:
// the particle rings, the flame that turns to smoke, the blast that spreads
// over the grid and hurts who stands there, and the explosion's own damage.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/EmitterEffects/Rain.h"
#include "DravexGame/Visuals/EmitterEffects/Ripple.h"
#include "DravexGame/Visuals/EmitterEffects/Sparks.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/EmitterEffects/WindEffect.h"
#include "DravexGame/Visuals/SpecialEffects/EntityEffects.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "DravexGame/Visuals/SpecialEffects/ObjectDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/TypedResource.h"
#include "TestSupport/ScratchDir.h"
#include "DravexGame/World/GridTile.h"

#include <gtest/gtest.h>

namespace {

using namespace abilitytest;

// Common ground for the emitter tests: a stepped clock, an agent description with every scale at
// 100, and the particle system manager that emitters live in. Tests drive one emitter by hand with
// Frame, or run the manager's own pass when they need finished emitters let go.
class EmitterEffectTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
    }
    // Undoes SetUp backwards: the effects and their prototypes go while the particle system
    // manager still stands, and the world under both goes last.
    void TearDown() override {
        ShutdownEffectInterface();
        DestroyParticleSystemManager();
        TAbilityFixture::TearDown();
    }
    // The parameters and the position have to be in place before Setup, which already uses them:
    // wind makes its first pieces there and an explosion picks its squares. The emitter keeps a
    // pointer to the set, so a change a test makes to it later takes effect on the next frame.
    template <class Emitter>
    Emitter* Make(TParticleEmitterParameters& parameters, const TVector3& position) {
        auto* emitter = new Emitter;
        emitter->m_pParameters = &parameters;
        emitter->SetPosition(position);
        emitter->Setup();
        return emitter;
    }
    // Runs this one emitter without the manager's pass, so an emitter that finishes here can still
    // be looked at afterwards.
    void Frame(TParticleEmitterBase* emitter, double seconds) {
        mClock.Step(seconds);
        emitter->Process();
    }
    // Tiles are 2 units wide and centred on even coordinates: tile (3, 4) has its centre at (6, 8,
    // 0).
    static TVector3 TileCentre(int column, int row) { return TVector3(2.0f * column, 2.0f * row, 0.0f); }
    TEntAgent* AgentOn(int column, int row) {
        TEntAgent* agent = agenttest::MakeAgent(TileCentre(column, row));
        // Files the agent under the tile it stands on, so that a blast looking through its squares
        // finds it.
        agent->UpdateGridBuckets();
        return agent;
    }
    enttest::TGameTimeStepper mClock;
};

// ---- Attractors -----------------------------------------------------------------------

TEST_F(EmitterEffectTest, GasDriftsIntoItsAttractorAndFadesAtIt) {
    CreateSpecialEffectsGlobals(nullptr);
    auto* attractor = dynamic_cast<TSFXAttractor*>(CreateSFXFromString("TSFXAttractor:,sName=Vent,fKillDist=1.0"));
    ASSERT_NE(attractor, nullptr);
    // Level with the gas and 6 units along x. A pull towards it therefore shows in x alone, while
    // ordinary gravity would show in z.
    attractor->m_vPosition = TVector3(10.0f, 4.0f, 1.0f);
    // No initial speed, drag or energy loss: whatever velocity a particle has after a frame comes
    // from the attractor, and a drop in energy comes from the kill distance.
    TGasParameters parameters;
    parameters.LoadStringA(TString("sAttractorName=Vent,fGravity=4,fAirDrag=0,fDyingEnergy=2,fEnergyLoss=0,"
                                   "minmaxInitialEnergy=(100|100),minmaxInitialSpeed=(0|0),fSpeedDeviation=0,"
                                   "minmaxCreateRate=(100|100),iParticlesPerCreate=1"));
    // The attractor has to exist by now, because Setup looks it up by name.
    auto* gas = Make<TGas>(parameters, TVector3(4.0f, 4.0f, 1.0f));
    ASSERT_EQ(gas->m_Attractor.Get(), attractor) << "the nearest of its name";
    Frame(gas, 0.1);
    ASSERT_GT(gas->LiveCount(), 0);
    TGasParticle& p = gas->Particle(gas->m_iFirst);
    EXPECT_GT(p.velocity.x, 0.0f) << "pulled towards the attractor";
    EXPECT_NEAR(p.velocity.z, 0.0f, 1e-5f) << "not upwards: gravity points at the attractor";
    // Half a unit from the attractor, inside its kill distance of 1. The particle still has its
    // energy of 100, so a value of 2 or less can only come from the start of dying.
    p.position = TVector3(9.5f, 4.0f, 1.0f);
    Frame(gas, 0.01);
    EXPECT_LE(p.energy, 2.0f) << "within its kill distance the particle starts dying";

    attractor->SetFinished();
    Frame(gas, 0.1);
    EXPECT_EQ(gas->m_Attractor.Get(), nullptr) << "a finished attractor is let go";
    // Set by hand once more, with no frame in between, so that it is ReleaseAll and not the
    // emitter's own check that clears it.
    gas->m_Attractor.Set(attractor);
    TEmitterAttractor::ReleaseAll();
    EXPECT_EQ(gas->m_Attractor.Get(), nullptr) << "the tear-down lets every one go";
    DestroySpecialEffectsGlobals();
}

// ---- Stopping effects -----------------------------------------------------------------

TEST_F(EmitterEffectTest, StoppingAMinionsFiresAlsoPutsOutTheItemsItCarries) {
    auto* fire = new TFireParameters;
    fire->LoadStringA(TString("sEffectName=FIRE,sSFXClass=TSFXFire,sEmitterClass=TFire"));
    AddEffectParameters(fire);
    auto* smokeParameters = new TGasParameters;
    smokeParameters->LoadStringA(TString("sEffectName=SMOKE,sSFXClass=TSFXGas,sEmitterClass=TGas"));
    AddEffectParameters(smokeParameters);
    TEntMinion* minion = AddMinion(kBasic, mPlayer, TileCentre(3, 3));
    TEntMinion* other = AddMinion(kBasic, mPlayer, TileCentre(8, 3));
    AddDescription(83002, "Item");
    auto* crate = dynamic_cast<TEntItem*>(CreateEntity(83002, TileCentre(3, 3), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    // Being carried is the crate's one tie to the minion, and the stop effect has to follow it.
    crate->SetCarrier(minion);
    std::vector<TGameSFXInterface*> held;
    // Each effect gets a reference of its own before it starts, so that it can still be examined
    // once stopped. EndEffectHandle gives the references back at the end.
    auto start = [&](uint32_t type, TEntity* on) {
        TGameSFXInterface* effect = CreateSFXByType(type);
        EXPECT_NE(effect, nullptr);
        effect->AddRef();
        held.push_back(effect);
        effect->SetEntity(on);
        effect->Start();
        EXPECT_FALSE(effect->IsFinished());
        return effect;
    };
    // One effect for each outcome: on the minion, on its item, on the minion but of another class,
    // and of the right class but on someone else.
    TGameSFXInterface* burning = start(SFX_FIRE, minion);
    TGameSFXInterface* carried = start(SFX_FIRE, crate);
    TGameSFXInterface* smoke = start(SFX_SMOKE, minion);
    TGameSFXInterface* elsewhere = start(SFX_FIRE, other);

    // The filter is the effect's class, not its type name: SMOKE runs as TSFXGas and so burns on.
    TGameSFXInterface* stop = CreateSFXFromString("TSFXStopEffect:,ClassName=TSFXFire");
    ASSERT_NE(dynamic_cast<TSFXStopEffect*>(stop), nullptr);
    // The stop effect does its work within Start and is finished straight after, so no frame is
    // needed before the checks.
    stop->SetEntity(minion);
    stop->Start();
    EXPECT_TRUE(burning->IsFinished());
    EXPECT_TRUE(carried->IsFinished()) << "the carried item's fire";
    EXPECT_FALSE(smoke->IsFinished()) << "another class";
    EXPECT_FALSE(elsewhere->IsFinished()) << "another minion";
    EXPECT_TRUE(stop->IsFinished());
    // Held here, the stopped fires live on: their emitters make no more flames.
    ASSERT_NE(burning->m_pEmitter, nullptr);
    EXPECT_TRUE(burning->m_pEmitter->m_bStopped);
    EXPECT_TRUE(carried->m_pEmitter->m_bStopped);
    EXPECT_FALSE(smoke->m_pEmitter->m_bStopped);
    EXPECT_FALSE(elsewhere->m_pEmitter->m_bStopped);
    for (TGameSFXInterface* effect : held) EndEffectHandle(effect);
}

// ---- Gas ------------------------------------------------------------------------------

TEST_F(EmitterEffectTest, TheGasRingDropsItsOldestAndAPausedGameFreezesIt) {
    TGasParameters parameters;
    parameters.minmaxInitialEnergy = TVector2(100.0f, 100.0f);
    // One more than the ring holds. All 257 are made in one frame, and the first live index moves
    // from 0 to 1 as the last one needs a place; the energy of 100 keeps any from dying meanwhile.
    parameters.iParticlesPerCreate = 257;
    auto* gas = Make<TGas>(parameters, TileCentre(4, 4));
    Frame(gas, 0.1);
    EXPECT_EQ(gas->LiveCount(), TGasPhysics::kRingSize);
    EXPECT_EQ(gas->m_iFirst, 1) << "the 257th particle took the oldest one's place";

    const TVector3 before = gas->Particle(gas->m_iFirst).position;
    GetGameTimer().PlayerPause();
    Frame(gas, 0.5);
    EXPECT_EQ(gas->Particle(gas->m_iFirst).position.z, before.z);
    EXPECT_EQ(gas->LiveCount(), TGasPhysics::kRingSize) << "no creation while the clock stands";
    // The game timer is shared, so a pause left on would freeze the tests that follow.
    GetGameTimer().PlayerUnpause();
}

// A gas holds its puffs' image set once, whatever its Setups, and lets it
// go when it is taken down.
TEST_F(EmitterEffectTest, AGasLetsGoOfItsImageSetWhenItGoes) {
    // A small resource bank on disk: the rule file maps a path in the tree to a resource name and
    // the type TImageSet, and the tree holds one image set with a single image.
    TScratchDir root;
    root.WriteFile("rules.rre", "PATHRULE \"./<Puffs.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
    root.WriteFile("tree/Puffs.is", "Puff_01 puffs.tga 0 0 0.5 0.5 32 32\n");
    // The factory has to be known before the image set is asked for, since it is what makes a
    // TImageSet of the file.
    GetResourceManager().RegisterFactory(TImageSet::mFactory);
    TResourceBank_I* bank =
        GetResourceManager().AddBank(0, TResource::TName((root / "tree").c_str()),
                                     TResource::TName((root / "rules.rre").c_str()), true, TResource::TName());
    ASSERT_NE(bank, nullptr);
    TImageSet* images = GetResourceAs<TImageSet>("Puffs.is");
    ASSERT_NE(images, nullptr);
    // Taken after the test's own hold, so the difference later on is the gas's share alone.
    const uint32_t held = images->GetRefCount();
    TGasParameters parameters;
    parameters.fnGasImageSet = "Puffs.is";
    auto* gas = Make<TGas>(parameters, TileCentre(4, 4));
    ASSERT_EQ(gas->m_pImageSet, images);
    // Make has already run Setup once. A second run has to keep the existing hold or swap it
    // evenly, or the set would never be let go.
    gas->Setup();
    EXPECT_EQ(images->GetRefCount(), held + 1) << "one hold, however often it is set up";
    gas->SetFinished();
    ParticleSystemManager->Process(); // lets the finished gas go
    EXPECT_EQ(images->GetRefCount(), held);
    // The test's own hold goes before the bank that the image set came from, and the factory goes
    // last.
    images->ReleaseRef();
    GetResourceManager().RemoveBank(bank);
    GetResourceManager().UnregisterFactory(TImageSet::mFactory);
}

TEST_F(EmitterEffectTest, GasFadesBelowItsDyingEnergyAndVanishesWhenThatIsZero) {
    TGasParameters parameters;
    // Without energy loss a particle keeps the energy the case gives it, and the alpha depends on
    // nothing else that changes.
    parameters.fEnergyLoss = 0.0f;
    parameters.fDyingEnergy = 2.0f;
    auto* gas = Make<TGas>(parameters, TileCentre(4, 4));
    gas->m_bStopped = true; // particles by hand only
    struct Case {
        float dying, energy, alpha, expected;
    };
    // Below the dying energy alpha is energy / dying energy: 1 / 2 = 0.5. At or above it alpha
    // rises by 1 a second, so 0.5 becomes 0.6 after 0.1 s. With a dying energy of 0 there is
    // nothing to divide by, and a spent particle goes straight to 0.
    for (const Case& c : {Case{2.0f, 1.0f, 1.0f, 0.5f}, Case{2.0f, 2.0f, 0.5f, 0.6f}, Case{0.0f, -0.5f, 1.0f, 0.0f}}) {
        parameters.fDyingEnergy = c.dying;
        // Puts exactly one live particle into slot 0 again, whatever the frame of the case before
        // did to the ring.
        gas->m_iFirst = 0;
        gas->m_iNext = 1;
        gas->Particle(0) = TGasParticle();
        gas->Particle(0).energy = c.energy;
        gas->Particle(0).alpha = c.alpha;
        Frame(gas, 0.1);
        EXPECT_FLOAT_EQ(gas->Particle(0).alpha, c.expected) << c.dying << " " << c.energy;
    }
}

// ---- Fire -----------------------------------------------------------------------------

TEST_F(EmitterEffectTest, ASpentFlameTurnsToSmokeAndTheRingDropsItsOldest) {
    TFireParameters parameters;
    // Less energy than a single frame costs, so every flame is spent by the end of the first one.
    parameters.minmaxInitialEnergy = TVector2(0.05f, 0.05f);
    parameters.fEnergyLoss = 1.0f;
    parameters.fSmokeInitialEnergy = 4.0f;
    parameters.fSmokeEnergyLoss = 1.0f;
    // One more than the ring's 512 places, to make it drop its oldest.
    parameters.iParticlesPerCreate = 513;
    auto* fire = Make<TFire>(parameters, TileCentre(4, 4));
    Frame(fire, 0.1);
    EXPECT_EQ(fire->LiveCount(), TFirePhysics::kRingSize);
    EXPECT_EQ(fire->m_iFirst, 1) << "the 513th particle took the oldest one's place";
    const TFireParticle& p = fire->Particle(fire->m_iFirst);
    EXPECT_EQ(p.flame, 0) << "energy 0.05 - 0.1 * 1: the flame is spent";
    EXPECT_EQ(p.alpha, 0.0f);
    // The smoke's full starting energy: its own loss of 1 a second does not count in the frame of
    // the change, or this would be 3.9. It also starts at alpha 0 and so has to fade in.
    EXPECT_EQ(p.energy, 4.0f);
    EXPECT_EQ(p.widthChange, 0.0f);
    EXPECT_EQ(fire->CountSmoke(), TFirePhysics::kRingSize);
}

// ---- Sparks ---------------------------------------------------------------------------

TEST_F(EmitterEffectTest, ASparkBouncesOnceAtItsDyingEnergyAndFadesIntoItsAlpha) {
    TSparkParameters parameters;
    parameters.fDyingEnergy = 20.0f;
    parameters.fMinInitialSpeed = parameters.fMaxInitialSpeed = 5.0f;
    auto* sparks = Make<TSparkEmitter>(parameters, TVector3(4.0f, 4.0f, 1.0f));
    ASSERT_EQ(sparks->m_iSparkCount, TSparkEmitter::kSparkCount);
    // Setup fills all the sparks. Spending every one and stopping the emitter leaves the single
    // spark set up below as the only live one.
    for (auto& spark : sparks->m_Sparks) spark.energy = 0.0f;
    sparks->m_bStopped = true; // no respawning
    TSparkEmitter::TSpark& falling = sparks->m_Sparks[0];
    // At 2 units a second it would be 0.15 below the floor after 0.1 s, so this one frame has to
    // hold the bounce: the height is clamped to 0 and the speed of 2 comes back as 1.
    falling = {TVector3(4.0f, 4.0f, 0.05f), TVector3(0.0f, 0.0f, -2.0f), 100.0f};
    Frame(sparks, 0.1);
    EXPECT_EQ(falling.position.z, 0.0f);
    EXPECT_FLOAT_EQ(falling.velocity.z, 1.0f) << "half the impact speed, upwards";
    // The bounce cuts the energy from 100 to the dying energy of 20, and the same frame then takes
    // 0.1 s at 5 a second off it, leaving 19.5.
    EXPECT_FLOAT_EQ(falling.energy, 20.0f - 0.1f * 5.0f) << "down to the dying energy, then fading";

    struct Case {
        float energy;
        uint32_t alpha;
    };
    // Alpha is the energy capped at 1, times 255: 0.4 gives 102, while 1 and 50 both give 255.
    for (const Case& c : {Case{0.4f, 102u}, Case{1.0f, 255u}, Case{50.0f, 255u}}) {
        falling.energy = c.energy;
        TSpriteFactory3D& batch = *ParticleSystemManager->GetBatch();
        // The batch keeps the quads of earlier cases, so new ones are counted from here.
        const size_t before = batch.GetQuads().size();
        sparks->Draw(batch);
        ASSERT_EQ(batch.GetQuads().size(), before + 2) << "two crossed streaks";
        EXPECT_EQ(batch.GetQuads().back().mColour.GetWord() >> 24, c.alpha) << c.energy;
    }
    // A frame costs 0.5, so the first one takes the energy below zero and the second lets the
    // emitter see that no spark is left.
    falling.energy = 0.4f;
    Frame(sparks, 0.1);
    Frame(sparks, 0.1);
    EXPECT_TRUE(sparks->IsFinished()) << "stopped and every spark spent";
}

// ---- Wind -----------------------------------------------------------------------------

TEST_F(EmitterEffectTest, WindDebrisLiftsByGravitysSignBouncesAndFadesOutsideTheWind) {
    // With no wind, drag or new pieces, only gravity and the velocities set below move the debris,
    // and the references taken to single pieces keep pointing at them.
    TWindParameters parameters;
    parameters.LoadStringA(TString("fWindSpeed=0,fWindRange=10,fWindDropOff=2,fMinAirDrag=0,fMaxAirDrag=0,"
                                   "fMinSize=0.5,fMaxSize=0.5,fGravity=-10,fCreateRate=0,fEffectDuration=0"));
    auto* wind = Make<TWindEffect>(parameters, TVector3(4.0f, 4.0f, 5.0f));
    ASSERT_EQ(wind->LiveCount(), 5) << "five pieces to begin with";
    EXPECT_EQ(wind->Particle(wind->m_iFirst).position, TVector3(4.0f, 4.0f, 5.0f));
    EXPECT_EQ(wind->Particle(wind->m_iFirst).width, 0.5f);
    // The pieces start with values of their own; setting the same ones on all of them makes the
    // signs checked below certain.
    for (int32_t n = wind->m_iFirst; n < wind->m_iNext; ++n) {
        TWindEffect::TDebris& p = wind->Particle(n);
        p.velocity = TVector3(0.0f, 0.0f, 0.0f);
        p.u = TVector3(1.0f, 0.0f, 0.0f);
        p.a = TVector3(0.0f, 0.0f, 1.0f);
        p.b = TVector3(0.0f, 1.0f, 0.0f);
    }
    TWindEffect::TDebris& rising = wind->Particle(wind->m_iFirst);
    TWindEffect::TDebris& bouncing = wind->Particle(wind->m_iFirst + 1);
    // Falling at 2 units a second from 0.05, it meets the ground within the frame.
    bouncing.position = TVector3(4.0f, 4.0f, 0.05f);
    bouncing.velocity = TVector3(0.0f, 0.0f, -2.0f);
    TWindEffect::TDebris& leaving = wind->Particle(wind->m_iFirst + 2);
    // It is 9 units from the centre at x = 4: still inside the range of 10, but past the 8 where
    // the drop-off begins.
    leaving.position = TVector3(13.0f, 4.0f, 5.0f); // past 10 - 2
    Frame(wind, 0.1);
    EXPECT_GT(rising.velocity.z, 0.0f) << "negative gravity lifts";
    EXPECT_EQ(bouncing.position.z, 0.0f);
    EXPECT_GT(bouncing.velocity.z, 0.0f) << "bounced";
    EXPECT_LT(bouncing.velocity.z, 2.0f) << "with half its speed";
    EXPECT_TRUE(leaving.dying);
    // Dying cannot be undone: back at the wind's centre the piece still loses its life, and 11
    // frames of 0.1 s are just over the second that takes.
    leaving.position = TVector3(4.0f, 4.0f, 5.0f); // drifts back
    for (int i = 0; i < 11; ++i) Frame(wind, 0.1);
    EXPECT_LT(leaving.life, 0.0f) << "gone within a second all the same";

    // A copy, so that turning gravity round leaves the first emitter's set as it was.
    TWindParameters falling(parameters);
    falling.fGravity = 10.0f;
    auto* down = Make<TWindEffect>(falling, TVector3(4.0f, 4.0f, 5.0f));
    TWindEffect::TDebris& p = down->Particle(down->m_iFirst);
    p.velocity = TVector3(0.0f, 0.0f, 0.0f);
    p.a = TVector3(0.0f, 0.0f, 1.0f);
    p.b = TVector3(0.0f, 1.0f, 0.0f);
    Frame(down, 0.1);
    EXPECT_LT(p.velocity.z, 0.0f) << "positive gravity pulls down";

    down->m_bStopped = true;
    // One and a half seconds, more than the second a dying piece lasts, so the ring has time to
    // empty.
    for (int i = 0; i < 15; ++i) Frame(down, 0.1);
    EXPECT_TRUE(down->IsFinished()) << "stopped: every piece dies and the ring empties";
}

// ---- Weather ---------------------------------------------------------------------------

class WeatherTest : public EmitterEffectTest {
protected:
    // The controller comes last, once the effects' globals and the effect interface it works with
    // are up. A failed check here keeps the test body from running with a null controller.
    void SetUp() override {
        EmitterEffectTest::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        InitEffectInterface();
        CreateWeatherController();
        mWeather = GetWeatherController();
        ASSERT_NE(mWeather, nullptr);
    }
    // The base class shuts the effect interface down once more after this, so that call has to
    // bear finding nothing left.
    void TearDown() override {
        ShutdownEffectInterface();
        DestroySpecialEffectsGlobals();
        EmitterEffectTest::TearDown();
    }
    // Hides the base class's Frame: here the weather controller is what gets processed, not a
    // single emitter.
    void Frame(double seconds) {
        mClock.Step(seconds);
        mWeather->Process();
    }
    TSFXWeatherController* mWeather = nullptr;
};

TEST_F(WeatherTest, TheFirstRollComesAfterSixtySecondsAndStartsTheRain) {
    ASSERT_NE(mWeather->m_pRainEmitter, nullptr);
    EXPECT_TRUE(mWeather->m_pRainEmitter->IsFinished()) << "idle until it rains";
    // The timer counts down from 60, and 59 steps of a second leave it at 1, right before the
    // roll.
    for (int second = 0; second < 59; ++second) Frame(1.0);
    EXPECT_FLOAT_EQ(mWeather->m_fRollTimer, 1.0f);
    // The roll that comes next: idle, it rains when the draw is at most 0.014.
    TMTRand next = GetGameRandom();
    // The draw is made on a copy of the game's generator. The real one stays where it is, so the
    // controller's roll draws the same number, and the test holds whether that number brings rain
    // or not.
    const bool expected = float(double(next.iRand32()) / 4294967296.0) <= 0.014f;
    Frame(1.0);
    EXPECT_FLOAT_EQ(mWeather->m_fRollTimer, 60.0f);
    EXPECT_EQ(mWeather->IsRaining(), expected);

    // Set by hand, as a roll brings rain in little more than one case out of a hundred. The
    // emitter follows on the controller's next frame, both when it starts and when it stops.
    mWeather->SetRaining(true);
    Frame(0.1);
    EXPECT_FALSE(mWeather->m_pRainEmitter->IsFinished()) << "the rain begins";
    EXPECT_TRUE(IsWeatherRaining()) << "and the ambient sound hears it";
    Frame(0.1);
    EXPECT_FLOAT_EQ(mWeather->m_pRainEmitter->m_fIntensity, 1.0f) << "a level's outdoor view is whole";
    mWeather->SetRaining(false);
    Frame(0.1);
    EXPECT_TRUE(mWeather->m_pRainEmitter->IsFinished());
}

TEST_F(WeatherTest, ACulledRainEmitterQuartersItsDrops) {
    TRainEmitter* rain = mWeather->m_pRainEmitter;
    // An intensity of 0.5 stands for 375 drops. Culling divides that by 4 and drops the fraction:
    // 93.75 becomes 93.
    rain->m_fIntensity = 0.5f;
    rain->m_bCulled = true;
    // Only the emitter runs, not the controller, whose own pass works out the intensity and would
    // replace the value set above.
    mClock.Step(0.1);
    rain->Process();
    EXPECT_EQ(rain->m_iActiveDrops, 93) << "375 / 4";
    TSpriteFactory3D& batch = *ParticleSystemManager->GetBatch();
    const size_t before = batch.GetQuads().size();
    rain->Draw(batch);
    // 186 streaks and 18 splashes, as 93 / 5 is a whole-number division: 204 quads in all.
    EXPECT_EQ(batch.GetQuads().size() - before, size_t(93 * 2 + 93 / 5)) << "two streaks a drop, a splash per five";
}

TEST_F(WeatherTest, ALightningFlashWhitensTheScreenOnlyAtNight) {
    // The flash draws into this global batch, so the test has to supply one, and has to release
    // and clear it at the end lest later tests find a dead pointer.
    ScreenSpriteBatch = new TEffectScreenSpriteBatch(8, 1);
    TRainEmitter* rain = mWeather->m_pRainEmitter;
    // The first argument is what remains of the flash, the second says whether it is day. Neither
    // of the first two calls may draw, so the one quad counted below belongs to the third.
    EXPECT_FALSE(rain->DrawNightFlash(2, true)) << "by day";
    EXPECT_FALSE(rain->DrawNightFlash(0, false)) << "no flash left";
    EXPECT_TRUE(rain->DrawNightFlash(2, false));
    ASSERT_EQ(ScreenSpriteBatch->GetQuads().size(), 1u);
    EXPECT_EQ(ScreenSpriteBatch->GetQuads()[0].mSize, TVector2(1.0f, 1.0f)) << "the whole screen";
    EXPECT_EQ(ScreenSpriteBatch->GetQuads()[0].mPosition.x, 0.5f);
    // The flash puts its own render state on the batch's template sprite. Left there, it would be
    // used for every sprite added afterwards.
    EXPECT_NE(ScreenSpriteBatch->GetTemplateSprite().GetRenderState(), rain->GetFlashRenderState())
        << "the batch's own state comes back";
    ScreenSpriteBatch->Release();
    ScreenSpriteBatch = nullptr;
}

TEST_F(WeatherTest, NoRainStartsWhileTheOutdoorsIsCutAway) {
    // The lowest fade is kept globally, so a roof from another test could hold the rain back here.
    ResetCutAwaySystem();
    worldtest::AddDescriptionText("ObjType=CutAway\nObjName=Roof\n", "83003_Roof.desc");
    auto* roof = dynamic_cast<TEntCutAway*>(CreateEntity(83003, TileCentre(3, 3), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(roof, nullptr);
    TCutAwayView intoTheBase;
    intoTheBase.mHasGroundTiles = true;
    // Fades run at 2 a second: half a second takes the roof from solid to 0, and that becomes the
    // lowest fade, which the rain reads as the outdoor view factor.
    roof->UpdateFade(0.5f, intoTheBase);
    ASSERT_EQ(GetLowestCutAwayFade(), 0.0f);
    mWeather->SetRaining(true);
    Frame(0.1);
    EXPECT_TRUE(mWeather->m_pRainEmitter->IsFinished()) << "an outdoor view factor of 0 prevents rain";

    // The roof comes back solid; the next frame's grid pass lets the rain
    // through again once the roof no longer lowers the fade.
    TCutAwayView fromOutside = intoTheBase;
    fromOutside.mLooksAtOutdoors = true;
    roof->UpdateFade(0.5f, fromOutside);
    ASSERT_EQ(GetLowestCutAwayFade(), 0.0f) << "kept until the next frame";
    // The grid's pass forgets the lowest fade, so it has to come before the roof's update, which
    // reports the current one. The other way round the roof's report would be lost.
    GetWorldGrid().Process();
    roof->UpdateFade(0.1f, fromOutside);
    Frame(0.1);
    ASSERT_FALSE(mWeather->m_pRainEmitter->IsFinished());
    GetWorldGrid().Process();
    // From solid, 0.495 s at 2 a second leaves 1 - 0.99 = 0.01, which is already too little for
    // rain.
    roof->UpdateFade(0.495f, intoTheBase);
    Frame(0.1);
    EXPECT_TRUE(mWeather->m_pRainEmitter->IsFinished()) << "a factor at 0.01 stops it";
    ResetCutAwaySystem();
}

TEST_F(WeatherTest, ARippleFadesInScrollsFadesOutAndMovesOnEachCycle) {
    TEntity* pond = CreateEntity(kBasic, TileCentre(5, 5), kIdentityOrientation, NewEntityID());
    // Starting without an entity creates no model but does not spoil the effect: the same ripple
    // starts properly once it has the pond.
    auto* ripple = new TSFXRipple;
    ripple->Start();
    EXPECT_EQ(ripple->GetModel(), nullptr) << "nothing without an entity";
    ripple->SetEntity(pond);
    ripple->Start();
    ASSERT_NE(ripple->GetModel(), nullptr);
    const TVector3 first = ripple->m_vPosition;
    // The pond stands at (10, 10). The ripple appears at a random spot up to 10 units away along x
    // and 0.1 above the ground.
    EXPECT_LE(std::fabs(first.x - 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(first.z, 0.1f);
    struct {
        float step;
        uint32_t alpha;
    } frames[] = {{0.25f, 127u}, {3.0f, 255u}, {3.2166665f, 102u}};
    // The steps add up to 0.25, 3.25 and 6.4667 s. The alphas fit a fade of half a second at each
    // end of a cycle of 1 / 0.15 = 6.6667 s: 0.25 / 0.5 gives 127, and with 0.2 s left 0.2 / 0.5
    // gives 102.
    for (const auto& f : frames) {
        ripple->Step(f.step);
        EXPECT_NEAR(double(ripple->GetAlpha()), double(f.alpha), 1.0) << ripple->GetPhase();
    }
    EXPECT_NEAR(ripple->GetVOffset(), -0.15f * 6.4666665f, 1e-4f) << "the rings scroll";
    // This step runs past the end of the cycle. The time left over is dropped, so phase and offset
    // start at exactly 0, and a new spot is drawn to which the model moves as well.
    ripple->Step(0.5f);
    EXPECT_EQ(ripple->GetAlpha(), 0u) << "a new cycle";
    EXPECT_EQ(ripple->GetPhase(), 0.0f);
    EXPECT_EQ(ripple->GetVOffset(), 0.0f);
    EXPECT_NE(ripple->m_vPosition, first) << "somewhere else";
    EXPECT_EQ(ripple->GetModel()->GetWorldTrans().GetTranslate(), ripple->m_vPosition);
    EXPECT_FALSE(ripple->IsFinished());
    ripple->SetFinished();
}

// A fountain's ripple dummy, a unit up its model, rings the water where the
// fountain stands: on a plinth 2 units high, 3.1 up.
TEST_F(WeatherTest, ARipplesDummyIsTakenWhereTheModelStands) {
    // Supplies the model as text under one name and refuses all others. The source is global, so
    // it is cleared as soon as the fountain has its model.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "fountain.gr2") return false;
        text = "Mesh=m\nVertex=0,0,0,0,0,1\nDummy=pos_dummy_emitter_Ripple,0,0,1,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Fountain\nFilename=fountain.gr2\n---\n---\n---\n",
                                  "74003_Fountain.desc");
    TVector3 plinth = TileCentre(5, 5);
    plinth.z = 2.0f;
    TEntity* fountain = CreateEntity(74003, plinth, kIdentityOrientation, NewEntityID());
    fountain->AddToGame(mPlayer);
    fountain->AddToWorld();
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(fountain->GetClump(), nullptr);
    auto* ripple = new TSFXRipple;
    // Picks the model's first dummy, the only one there is.
    ripple->m_iAttachDummy = 0;
    ripple->SetEntity(fountain);
    ripple->Start();
    ASSERT_NE(ripple->GetModel(), nullptr);
    // The plinth's 2, the dummy's 1 and the ripple's own lift of 0.1 above the water.
    EXPECT_FLOAT_EQ(ripple->m_vPosition.z, 3.1f);
    EXPECT_LE(std::fabs(ripple->m_vPosition.x - plinth.x), 10.0f);
    ripple->SetFinished();
}

// ---- Lightning -------------------------------------------------------------------------

class LightningTest : public EmitterEffectTest {
protected:
    void SetUp() override {
        EmitterEffectTest::SetUp();
        // The least and greatest finger length are equal, and so are the strike rates, which takes
        // chance out of the numbers checked below. The set is a member so that a test can change
        // it for its own emitter.
        mParameters.LoadStringA(TString("sEffectName=CHARGECANNON,sSFXClass=TSFXLightning,"
                                        "sEmitterClass=TLightningEmitter,fInitialEnergy=1,fForkCreateRate=0.1,"
                                        "fEnergyLossRate=0.5,fForkEngeryTransfer=1,fMinFingerLength=10,"
                                        "fMaxFingerLength=10,iStrikePoints=3,fMinStrikeRate=1,fMaxStrikeRate=1,"
                                        "fBeamWidth=0.2"));
    }
    TLightningParameters mParameters;
};

TEST_F(LightningTest, EachStrikePassesEveryTargetsPointsInTargetOrder) {
    auto* prototype = new TLightningParameters(mParameters);
    AddEffectParameters(prototype);
    worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Pylon\nFilename=piece.gr2\n---\n---\n---\n",
                                  "74001_Pylon.desc");
    auto pylon = [&](int column) {
        TEntity* entity = CreateEntity(74001, TileCentre(column, 3), kIdentityOrientation, NewEntityID());
        entity->AddToGame(mPlayer);
        entity->AddToWorld();
        return entity;
    };
    TEntity* first = pylon(3);
    TEntity* second = pylon(6);
    ASSERT_NE(first->GetClump(), nullptr);
    auto* bolt = dynamic_cast<TSFXLightning*>(CreateSFXByType(SFX_CHARGECANNON));
    ASSERT_NE(bolt, nullptr);
    // The -1 asks for no dummy, so the strike falls on the target itself.
    bolt->AddTarget(first, -1, false);
    bolt->AddTarget(second, -1, false);
    bolt->Start();
    ASSERT_NE(bolt->m_pBoltEmitter, nullptr);
    mClock.Step(1.0);
    bolt->Process();
    // This refers to the emitter's own list, so it must not be read after SetFinished below, which
    // lets the emitter go.
    const std::vector<TVector3>& points = bolt->m_pBoltEmitter->m_PendingPoints;
    // Three strike points for each of the two targets, and all of the first target's come before
    // the second's.
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(points[i].x, (i < 3 ? first : second)->GetPosition().x) << i;
    EXPECT_FLOAT_EQ(bolt->m_fStrikeTimer, 0.75f) << "a long frame counts as 0.25 s";
    mClock.Step(1.0);
    bolt->Process();
    // Two long frames have taken 0.25 each off the strike interval of 1. No second strike has
    // come, as the timer is still running.
    EXPECT_FLOAT_EQ(bolt->m_fStrikeTimer, 0.5f);

    bolt->SetFinished();
    EXPECT_TRUE(bolt->m_Targets.empty());
    EXPECT_EQ(bolt->m_pBoltEmitter, nullptr);
    auto* none = static_cast<TSFXLightning*>(CreateSFXByType(SFX_CHARGECANNON));
    none->Start();
    EXPECT_TRUE(none->IsFinished()) << "no targets: nothing to strike";
    EXPECT_EQ(none->m_pEmitter, nullptr);
}

// A rig standing at (20, 20, 0) whose one vertex lies 5 units along x: a
// target without a dummy is struck on that vertex a quarter unit off the
// surface, one with a dummy at the dummy's place in the world.
TEST_F(LightningTest, TargetsAreStruckOnTheirModelsWhereTheModelsStand) {
    AddEffectParameters(new TLightningParameters(mParameters));
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "rig.gr2") return false;
        text = "Mesh=m\nVertex=5,0,0,1,0,0\nDummy=pos_dummy_spark,0,0,2,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Rig\nFilename=rig.gr2\n---\n---\n---\n", "74002_Rig.desc");
    TEntity* rig = CreateEntity(74002, TVector3(20.0f, 20.0f, 0.0f), kIdentityOrientation, NewEntityID());
    rig->AddToGame(mPlayer);
    rig->AddToWorld();
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(rig->GetClump(), nullptr);
    auto* bolt = dynamic_cast<TSFXLightning*>(CreateSFXByType(SFX_CHARGECANNON));
    ASSERT_NE(bolt, nullptr);
    // The same entity serves as two targets, once on its surface and once at dummy 0, so one bolt
    // shows both ways of placing a strike.
    bolt->AddTarget(rig, -1, false);
    bolt->AddTarget(rig, 0, false);
    bolt->Start();
    mClock.Step(1.0);
    bolt->Process();
    const std::vector<TVector3>& points = bolt->m_pBoltEmitter->m_PendingPoints;
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // On the surface: 20 + 5 + 0.25 along x, as the vertex's normal points that way. At the
        // dummy: 2 units straight above the rig's place.
        const TVector3 expected = i < 3 ? TVector3(25.25f, 20.0f, 0.0f) : TVector3(20.0f, 20.0f, 2.0f);
        EXPECT_NEAR(points[i].x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(points[i].y, expected.y, 1e-4f) << i;
        EXPECT_NEAR(points[i].z, expected.z, 1e-4f) << i;
    }
    bolt->SetFinished();
}

TEST_F(LightningTest, TheFirstSegmentReachesTheRootOfTheDistanceAndABigBoltWrapsThePool) {
    auto* emitter = Make<TLightningEmitter>(mParameters, TVector3(0.0f, 0.0f, 0.0f));
    emitter->AddStrike(TVector3(0.0f, 0.0f, 0.0f), {TVector3(16.0f, 0.0f, 0.0f)});
    // The first segment is made by AddStrike itself, before any frame has run.
    ASSERT_EQ(emitter->m_iSegmentCount, 1);
    EXPECT_FLOAT_EQ(emitter->m_Segments[0].end.x, 4.0f) << "a finger of 10 limited to the reach sqrt(16)";

    // The emitter reads its set through a pointer, so the new length counts for the next strike.
    // Fingers of 0.01 need at least 10000 segments for each point 100 units away, which is what
    // drives the bolt round the pool.
    mParameters.fMinFingerLength = mParameters.fMaxFingerLength = 0.01f;
    emitter->AddStrike(TVector3(0.0f, 0.0f, 0.0f), {TVector3(100.0f, 0.0f, 0.0f), TVector3(0.0f, 100.0f, 0.0f)});
    for (int frame = 0; frame < 5; ++frame) Frame(emitter, 0.05);
    EXPECT_TRUE(emitter->m_PendingPoints.empty());
    EXPECT_LT(emitter->m_iSegmentCount, TLightningEmitter::kPoolSize);
    const auto* begin = &emitter->m_Segments[0];
    const auto* end = begin + TLightningEmitter::kPoolSize;
    // Segments link to their children by pointer into the same array, so after a wrap each link
    // still has to lie between its first element and its end.
    for (const auto& segment : emitter->m_Segments)
        for (int32_t c = 0; c < segment.childCount; ++c)
            EXPECT_TRUE(segment.children[c] >= begin && segment.children[c] < end) << "a child outside the pool";
}

// ---- Explosion --------------------------------------------------------------------------

class ExplosionTest : public EmitterEffectTest {
protected:
    void SetUp() override {
        EmitterEffectTest::SetUp();
        // No flames of its own at the centre, so any flame counted was thrown onto a burnt square.
        mParameters.iCentreParticles = 0;
        mParameters.fDamage = 10.0f;
    }
    TExplosion* Explode(int column, int row) { return Make<TExplosion>(mParameters, TileCentre(column, row)); }
    // Walls all round the rectangle's tiles.
    static void WallIn(int minColumn, int minRow, int maxColumn, int maxRow) {
        // Visits the rectangle and a border one tile wide, and marks only the border. For tiles 5
        // to 6 both ways that is 16 tiles less the 4 inside, so 12 walls. Corners are included, so
        // nothing slips out diagonally.
        for (int row = minRow - 1; row <= maxRow + 1; ++row)
            for (int column = minColumn - 1; column <= maxColumn + 1; ++column)
                if (column < minColumn || column > maxColumn || row < minRow || row > maxRow)
                    GetWorldGrid().GetTile(column, row)->mFlags |= TileFlagInternalWalls;
    }
    // A cabinet on square (8, 8) whose damage look's "NORMAL" emitter is a
    // blast of four squares, the effects' globals made for it.
    TEntObject* MakeCabinetWithABlastingLook() {
        auto* normal = new TExplosionParameters;
        normal->LoadStringA(TString("sEffectName=NORMAL,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                                    "iSquaresToFill=4,iCentreParticles=0"));
        AddEffectParameters(normal);
        CreateSpecialEffectsGlobals(nullptr);
        AddDescription(75005, "Object", "Health=100\n");
        auto* cabinet = dynamic_cast<TEntObject*>(enttest::TEntityFixture::Make(75005, TileCentre(8, 8)));
        // The tile is entered by hand, so that the cabinet covers a square the blast can start
        // from. TakeDownCabinet clears the list again before the cabinet is destroyed.
        if (cabinet) cabinet->GetCoveredTiles().push_back(GetWorldGrid().GetTile(8, 8));
        return cabinet;
    }
    // The look's blast once the effects' pass has started it, held for the
    // test's look at it; null without one.
    static TExplosion* StartedBlastOf(TObjectDamageEffect* damage) {
        // The damage effect starts its emitter in this pass; before it there is no blast to find.
        GetSpecialEffectsGlobals()->Process();
        TGameSFXInterface* normal = damage->GetNormalEffect();
        auto* blast = normal ? dynamic_cast<TExplosion*>(normal->m_pEmitter) : nullptr;
        // This reference keeps the blast alive after its effect and the manager have let go.
        // TakeDownCabinet gives it back, so a caller that got a blast has to end there.
        if (blast) blast->AddRef();
        return blast;
    }
    // Runs the effects first and the emitters second, each through its manager. Finished effects
    // are let go on the way, which Frame on a single emitter does not do.
    void BlastFrame() {
        mClock.Step(0.1);
        GetEffectInterfaceManager()->Process();
        ParticleSystemManager->Process();
    }
    static void TakeDownCabinet(TEntObject* cabinet, TExplosion* blast) {
        blast->Release();
        cabinet->GetCoveredTiles().clear();
        cabinet->Destroy();
        DestroySpecialEffectsGlobals();
    }
    TExplosionParameters mParameters;
};

TEST_F(ExplosionTest, WithNoSquaresToFillItHurtsNobodyAndStopsAfterTheArmDelay) {
    TEntAgent* agent = AgentOn(5, 5);
    TExplosion* blast = Explode(5, 5);
    EXPECT_TRUE(blast->m_BurntSquares.empty());
    // The arm delay ends between the two frames: at 0.05 s the blast is still waiting, at 0.11 s
    // it has stopped.
    Frame(blast, 0.05);
    EXPECT_FALSE(blast->m_bStopped);
    Frame(blast, 0.06);
    EXPECT_TRUE(blast->m_bStopped);
    EXPECT_EQ(blast->LiveCount(), 0) << "no flames thrown onto squares";
    EXPECT_EQ(agent->GetScale(0), 100.0f);
}

TEST_F(ExplosionTest, TheFirstSquareTakesTheFullDamageAndTheLastItsShare) {
    mParameters.iSquaresToFill = 4;
    TExplosion* blast = Explode(8, 8);
    ASSERT_EQ(blast->m_BurntSquares.size(), 4u);
    int column = 0, row = 0;
    blast->m_BurntSquares[0]->GetCoords(column, row);
    // Packs both coordinates into one number, so that a single check shows them: column 8 and row
    // 8 give 808.
    EXPECT_EQ(column * 100 + row, 808) << "the blast's own square comes first";
    TEntAgent* first = AgentOn(8, 8);
    blast->m_BurntSquares[3]->GetCoords(column, row);
    TEntAgent* last = AgentOn(column, row);
    // Four short frames, 0.08 s in all, are enough for all four squares to burn.
    for (int frame = 0; frame < 4; ++frame) Frame(blast, 0.02);
    EXPECT_FLOAT_EQ(first->GetScale(0), 90.0f);
    // The last of four squares deals a quarter of the damage of 10, which leaves 97.5.
    EXPECT_FLOAT_EQ(last->GetScale(0), 100.0f - 10.0f / 4.0f);
    EXPECT_EQ(blast->m_iBurntCount, 4);
    EXPECT_GE(blast->CountFlames(), 4 * 3) << "three flames on each burnt square";
}

TEST_F(ExplosionTest, AClosedRoomSmallerThanTheBlastFillsExactlyTheRoom) {
    WallIn(5, 5, 6, 6);
    // More than the four tiles inside the walls: the blast has to settle for fewer squares than it
    // was asked for and not leak out to make up the number.
    mParameters.iSquaresToFill = 10;
    TExplosion* blast = Explode(5, 5);
    ASSERT_EQ(blast->m_BurntSquares.size(), 4u);
    for (TGridTile* tile : blast->m_BurntSquares) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        EXPECT_TRUE(column >= 5 && column <= 6 && row >= 5 && row <= 6) << column << "," << row;
    }
}

TEST_F(ExplosionTest, ASquareBeyondAWallIsReachedOnlyRoundIt) {
    // A wall east of the blast, open at its south end: the square just past
    // it is reached by growing round the end, not by a ray through it.
    for (int row = 7; row <= 10; ++row) GetWorldGrid().GetTile(9, row)->mFlags |= TileFlagExternalWalls;
    // Enough squares for the blast to grow round the wall's open end and up behind it.
    mParameters.iSquaresToFill = 200;
    TExplosion* blast = Explode(8, 8);
    // The blast keeps its cells row by row in a square window of its own, so a world tile is found
    // by taking off the window's origin first.
    const TExplosion::TCell* beyond =
        &blast->m_Cells[(8 - blast->m_iOriginRow) * TExplosion::kGridSize + (10 - blast->m_iOriginColumn)];
    EXPECT_TRUE(beyond->reached);
    const TExplosion::TCell* wall =
        &blast->m_Cells[(8 - blast->m_iOriginRow) * TExplosion::kGridSize + (9 - blast->m_iOriginColumn)];
    EXPECT_TRUE(wall->blocked);
    EXPECT_FALSE(wall->reached);
}

// ---- The explosion effect ------------------------------------------------------------

TEST_F(ExplosionTest, TheEffectsDamageReachesItsEmitterAndLeavesTheSharedSetAlone) {
    auto* shared = new TExplosionParameters;
    shared->LoadStringA(TString("sEffectName=GRENADE,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                                "iSquaresToFill=1,iCentreParticles=0"));
    AddEffectParameters(shared);
    TEntAgent* agent = AgentOn(6, 6);
    auto* effect = dynamic_cast<TSFXExplosion*>(CreateSFXByType(SFX_GRENADE));
    ASSERT_NE(effect, nullptr);
    effect->m_vPosition = TileCentre(6, 6);
    // The damage has to be set before Start, which is when the emitter gets its parameters.
    effect->SetDamage(3, 25.0f);
    effect->Start();
    auto* blast = dynamic_cast<TExplosion*>(effect->m_pEmitter);
    ASSERT_NE(blast, nullptr);
    // The effect's damage is written to a set of the emitter's own. The shared set keeps its 10 on
    // scale 0, or every later grenade would take over this one's damage.
    EXPECT_EQ(blast->m_pExplosionParameters->fDamage, 25.0f);
    EXPECT_EQ(blast->m_pExplosionParameters->eDamageScale, 3u);
    EXPECT_EQ(shared->fDamage, 10.0f);
    EXPECT_EQ(shared->eDamageScale, 0u);

    Frame(blast, 0.02);
    // With a single square the first is also the last, so its share is the whole 25.
    EXPECT_FLOAT_EQ(agent->GetScale(3), 75.0f) << "scale 3 lowered by the whole damage";
    EXPECT_FLOAT_EQ(agent->GetScale(0), 100.0f);
    // It ends with its emitter.
    for (int frame = 0; frame < 100 && !blast->IsFinished(); ++frame) Frame(blast, 0.1);
    ASSERT_TRUE(blast->IsFinished());
    // The effect learns of its emitter's end in its own pass, and drops its pointer to it there.
    effect->Process();
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(effect->m_pEmitter, nullptr);
}

// A damaged object's "NORMAL" emitter is a blast. When the object's status
// turns it to smoke (no prototype here), the damage effect ends the blast's
// effect early and
// the manager lets it go; the blast, stopped, still burns every square it
// chose, reading a parameter set of its own.
TEST_F(ExplosionTest, AnObjectDamageBlastWhoseEffectGoesEarlyBurnsAllItsSquares) {
    TEntObject* cabinet = MakeCabinetWithABlastingLook();
    ASSERT_NE(cabinet, nullptr);
    cabinet->ApplyDamage(50.0f, TEntObject::AttributeHealth, 0, false);
    TObjectDamageEffect* damage = TObjectDamageEffect::Find(cabinet);
    ASSERT_NE(damage, nullptr);
    TExplosion* blast = StartedBlastOf(damage);
    ASSERT_NE(blast, nullptr);
    ASSERT_EQ(blast->m_BurntSquares.size(), 4u);
    int column = 0, row = 0;
    blast->m_BurntSquares[3]->GetCoords(column, row);
    // Placed once the blast has chosen its squares, on the one that burns last. Its loss of health
    // shows that the burning went on after the effect had gone.
    TEntAgent* last = AgentOn(column, row);

    BlastFrame(); // the first square burns
    // Adds the one bit and keeps the rest of the status. The damage effect acts on it only in the
    // pass that follows.
    cabinet->SetStatus(cabinet->GetStatus() | 1);
    GetSpecialEffectsGlobals()->Process();
    EXPECT_EQ(damage->GetNormalEffect(), nullptr) << "smoke instead";
    EXPECT_TRUE(blast->m_bStopped);
    for (int i = 0; i < 100 && !blast->IsFinished(); ++i) BlastFrame(); // the effect goes in the first
    EXPECT_TRUE(blast->IsFinished());
    EXPECT_EQ(blast->m_iBurntCount, 4) << "every square burnt";
    EXPECT_FLOAT_EQ(last->GetScale(0), 100.0f - 10.0f / 4.0f) << "the last square takes its share";
    TakeDownCabinet(cabinet, blast);
}

// A level read with a damaged object shows the object's look again, blast
// and all. The blast went off when the object was damaged: the load's is a
// look, and the agents standing in its squares keep their health, where
// the same blast in play takes its share from each (above).
TEST_F(ExplosionTest, AnObjectReadDamagedShowsItsBlastWithoutHurtingAnyone) {
    TEntObject* cabinet = MakeCabinetWithABlastingLook();
    ASSERT_NE(cabinet, nullptr);
    // Lowers the health without going through ApplyDamage, so it is PostLoad that has to bring the
    // damage effect back.
    cabinet->AdjustAttribute(TEntObject::AttributeHealth, -50.0f); // as its record reads
    ASSERT_TRUE(cabinet->PostLoad());
    TObjectDamageEffect* damage = TObjectDamageEffect::Find(cabinet);
    ASSERT_NE(damage, nullptr) << "the damage shows again";
    TExplosion* blast = StartedBlastOf(damage);
    ASSERT_NE(blast, nullptr);
    ASSERT_EQ(blast->m_BurntSquares.size(), 4u);
    std::vector<TEntAgent*> standing;
    for (TGridTile* square : blast->m_BurntSquares) {
        int column = 0, row = 0;
        square->GetCoords(column, row);
        // All four agents are in place before the first frame of the blast, so none of them can
        // have missed a burning square.
        standing.push_back(AgentOn(column, row));
    }
    for (int i = 0; i < 100 && blast->m_iBurntCount < 4; ++i) BlastFrame();
    EXPECT_EQ(blast->m_iBurntCount, 4) << "every square burns, as a look";
    for (TEntAgent* agent : standing) EXPECT_FLOAT_EQ(agent->GetScale(0), 100.0f) << agent->GetEntityID();
    TakeDownCabinet(cabinet, blast);
}

TEST_F(ExplosionTest, AnExplosionWithNoPrototypeOrAPlainSetDamagesNothing) {
    // A set of the base type: it names the explosion classes but has no field for damage or for
    // squares.
    auto* plain = new TSharedParticleParameters;
    plain->LoadStringA(TString("sEffectName=NORMAL,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion"));
    AddEffectParameters(plain);
    // Names an effect that has no prototype, so Start finds nothing to run and finishes at once.
    auto* missing = new TSFXExplosion;
    missing->LoadStringA(TString("TSFXExplosion:Nothing"));
    missing->Start();
    EXPECT_TRUE(missing->IsFinished());
    auto* effect = static_cast<TSFXExplosion*>(CreateSFXByType(SFX_NORMAL));
    effect->SetDamage(2, 50.0f);
    effect->Start();
    ASSERT_NE(effect->m_pEmitter, nullptr);
    // The very same pointer: with no explosion set to copy, no set of its own is made for the
    // emitter.
    EXPECT_EQ(effect->m_pEmitter->m_pParameters, plain) << "runs on the shared set, damage ignored";
    effect->m_pEmitter->Process();
    EXPECT_TRUE(effect->m_pEmitter->IsFinished()) << "an explosion emitter has nothing to burn with a plain set";
}

// A wandering animal the blast catches reacts as to any hit: with no tree
// about, it flees, whether the blast knocks it back or chokes it.
TEST_F(ExplosionTest, AWanderingAnimalInTheBlastFlees) {
    AddDescription(1650, "Animal", "ObjName=Monkey\n---\nHealth=100\nEndurance=100\nSmarts=100\n");
    mParameters.iSquaresToFill = 1;
    // Two damage scales, one for each way the hit can take the animal.
    for (uint32_t scale : {0u, 2u}) {
        mParameters.eDamageScale = scale;
        auto* animal =
            dynamic_cast<TEntAnimal*>(CreateEntity(1650, TileCentre(8, 8), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(animal, nullptr);
        animal->AddToGame(nullptr);
        animal->SetMode(kAnimalWandering);
        // With its actions cleared, the wandering animal has nothing else under way that could
        // account for the change of mode.
        animal->ClearActions(2);
        animal->UpdateGridBuckets();
        TExplosion* blast = Explode(8, 8);
        for (int frame = 0; frame < 4; ++frame) Frame(blast, 0.02);
        EXPECT_LT(animal->GetScale(scale), 100.0f) << scale;
        EXPECT_EQ(animal->GetMode(), kAnimalFleeing) << scale;
        // Gone before the next round, so that one animal at a time stands on the square. The blast
        // of this round gets no more frames either, as Frame runs only the emitter it is given.
        animal->Destroy();
    }
}

// ---- The boost marker ----------------------------------------------------------------

// An order aimed at a tile.
class TTileOrder : public TMinionOrder {
public:
    int32_t GetOrderType() const override { return 1; }
    TString GetName() const override { return "Tile"; }
    TString GetStatusText(TEntMinion*) const override { return ""; }
    int32_t GetPriority() override { return 0; }
    int32_t GetAssignedPriority() override { return 0; }
    float GetSuitability(TEntMinion*) override { return 0.0f; }
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion*) override { return false; }
    // The one answer these tests depend on: the marker goes to this tile's centre, (6, 8). The
    // other overrides are there because the base class asks for them.
    TGridTile* GetTargetTile() const override { return GetWorldGrid().GetTile(3, 4); }
};

TEST_F(EmitterEffectTest, ABoostedOrderShowsItsFireMarkerAlsoAfterASaveAndLoad) {
    auto* boost = new TFireParameters;
    boost->LoadStringA(TString("sEffectName=OrderBoost,sSFXClass=TSFXFire,sEmitterClass=TFire"));
    AddEffectParameters(boost);
    // A failed ASSERT leaves only this lambda, which is enough to keep a null marker or emitter
    // from being used.
    auto expectMarker = [&](TMinionOrder& order) {
        auto* marker = dynamic_cast<TSFXFire*>(order.GetBoostEffect());
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(marker->m_pFireEmitter, nullptr);
        EXPECT_EQ(marker->m_pFireEmitter->m_vPosition.x, TileCentre(3, 4).x);
        EXPECT_EQ(marker->m_pFireEmitter->m_vPosition.y, TileCentre(3, 4).y);
        Frame(marker->m_pFireEmitter, 0.05);
        EXPECT_GT(marker->m_pFireEmitter->CountFlames(), 0) << "it burns";
        EXPECT_FALSE(marker->IsFinished());
    };
    TTileOrder order;
    order.ApplyBoost();
    expectMarker(order);

    enttest::TTextSink sink;
    order.Save(sink.Filter());
    EXPECT_NE(sink.Text().find("IsBoosted\n"), std::string::npos);
    TTileOrder loaded;
    enttest::TTextSource source(sink.Text());
    loaded.Load(source.Filter());
    // The marker is expected once Load and PostLoad have both run: the saved text carries the
    // boost as the word checked above, and the effect has to be made anew from it.
    loaded.PostLoad();
    expectMarker(loaded);
    // Both orders live on the stack, so each gives up its marker before it goes out of scope.
    order.RemoveBoost();
    loaded.RemoveBoost();
}

} // namespace
