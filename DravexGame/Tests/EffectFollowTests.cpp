// An attached effect each frame: it follows its entity's model, stops its
// emitter while the model is out of the 3D world (and while scenery stands as
// a blueprint), resumes it after, and ends with its entity. Also the counted
// prototypes of EffectTestSupport.h.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "TarnBase/Resources/Resource.h"

#include <string>
#include <vector>

namespace {

using namespace ordertest;

// The same number starts the name of the description file added in SetUp, which is how
// CreateEntity finds the crate.
constexpr uint32_t kCrate = 69001;

// Draws nothing, because the tests look at the emitter's state: its position, stopped flag,
// finished flag and intensity.
class TFollowedEmitter : public TDVParticleEmitter {
public:
    void Process() override { TDVParticleEmitter::Process(); }
    void Draw(TSpriteFactory3D&) override {}
};

// A subclass: unlike a plain effect it outlives its emitter.
class TLastingEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TLastingEffect)
};
IMPLEMENT_CLASS_ID(TLastingEffect)
IMPLEMENT_CLASS_DERIVATION_1(TLastingEffect, TEffectInterface, "Tests/EffectFollowTests")

class EffectFollowTest : public TOrderWorldFixture {
protected:
    // The particle system must exist before a test makes an emitter, since it takes a reference to
    // each new one.
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Crate\nFilename=piece.gr2\n---\n---\n---\n",
                                      "69001_Crate.desc");
    }
    // Runs in the reverse order of SetUp. The tests' own references go first, while the effect
    // manager and the particle system still exist to take part in the cleanup.
    void TearDown() override {
        for (TEffectInterface* effect : mEffects) effect->Release();
        ShutdownEffectInterface();
        DestroyParticleSystemManager();
        TOrderWorldFixture::TearDown();
    }
    // Puts a crate on the centre of a tile, first into the game and then into the world, so a test
    // starts with a model that is present.
    TEntScenery* PlaceCrate(int x, int y) {
        auto* crate =
            dynamic_cast<TEntScenery*>(CreateEntity(kCrate, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        crate->AddToGame(Player());
        crate->AddToWorld();
        return crate;
    }
    // An effect on the entity driving a bare emitter (no prototype needed).
    TEffectInterface* Follow(TEntity* entity, bool lasting = false) {
        // The manager holds the creation reference.
        TEffectInterface* effect = lasting ? new TLastingEffect : new TEffectInterface;
        // This second reference belongs to mEffects. It lets a test still ask an effect whether it
        // is finished after the manager has let go of it.
        effect->AddRef();
        mEffects.push_back(effect);
        mEmitter = new TFollowedEmitter; // the particle system holds its own
        // This reference belongs to the effect's m_pEmitter, which is assigned directly below and
        // so gets no count of its own.
        mEmitter->AddRef();
        effect->m_pEmitter = mEmitter;
        effect->SetEntity(entity);
        return effect;
    }
    // An object effect on the entity driving a bare emitter.
    TObjectEffect* FollowWithObjectEffect(TEntity* entity) {
        // Ownership is the same as in Follow. The derived type is returned so that a test can set
        // the active or nocturnal flag before the first Process.
        auto* effect = new TObjectEffect;
        effect->AddRef();
        mEffects.push_back(effect);
        mEmitter = new TFollowedEmitter;
        mEmitter->AddRef();
        effect->m_pEmitter = mEmitter;
        effect->SetEntity(entity);
        return effect;
    }
    // Holds one reference for each effect made by the two helpers, given back in TearDown.
    std::vector<TEffectInterface*> mEffects;
    // Borrowed pointer to the emitter made last; another call to a Follow helper replaces it.
    TFollowedEmitter* mEmitter = nullptr;
};

TEST_F(EffectFollowTest, TheEmitterStopsWhileTheModelIsAwayAndIsRestartedWhenItReturns) {
    TEntScenery* crate = PlaceCrate(3, 4);
    ASSERT_TRUE(crate->GetClump() && crate->GetClump()->IsInWorld());
    // A lasting effect is needed because the emitter is marked finished below and the effect must
    // outlive that.
    TEffectInterface* effect = Follow(crate, true);
    effect->Process();
    EXPECT_EQ(mEmitter->m_vPosition.x, crate->GetPosition().x);
    EXPECT_EQ(mEmitter->m_vPosition.y, crate->GetPosition().y);
    EXPECT_EQ(mEmitter->m_fFloorHeight, 0.0f) << "an entity standing on the floor keeps it as the floor";

    // The crate leaves the world but still exists, so the effect has to wait instead of ending.
    crate->RemoveFromWorld();
    effect->Process();
    EXPECT_TRUE(effect->m_bSuspended);
    EXPECT_TRUE(mEmitter->m_bStopped);
    mEmitter->SetFinished(); // its last particles died meanwhile
    effect->Process();
    EXPECT_FALSE(effect->IsFinished()) << "it waits for its model";

    // Clearing the stop flag would not be enough here, since the emitter has also finished; it
    // must be started anew.
    crate->AddToWorld();
    effect->Process();
    EXPECT_FALSE(effect->m_bSuspended);
    EXPECT_FALSE(mEmitter->m_bStopped);
    EXPECT_FALSE(mEmitter->IsFinished()) << "restarted in the particle system";
    EXPECT_FALSE(effect->IsFinished());
}

TEST_F(EffectFollowTest, OnABlueprintTheEmitterStaysStoppedUntilTheObjectIsBuilt) {
    TEntScenery* crate = PlaceCrate(3, 4);
    // Remembered so that the crate can go back to exactly this status, without assuming its
    // number.
    const int32_t built = crate->GetStatus();
    TEffectInterface* effect = Follow(crate);
    crate->RemoveFromWorld();
    // Suspends the effect first, so the later checks show that the returning model alone does not
    // resume it.
    effect->Process();
    ASSERT_TRUE(effect->m_bSuspended);
    crate->SetStatus(4); // a blueprint
    // The status change may already have put the model back, so it is added only if it is absent.
    if (!crate->GetClump()->IsInWorld()) crate->AddToWorld();
    ASSERT_TRUE(crate->GetClump()->IsInWorld());
    effect->Process();
    EXPECT_TRUE(effect->m_bSuspended);
    EXPECT_TRUE(mEmitter->m_bStopped);
    // The model stays in the world here, so the status alone accounts for the restart.
    crate->SetStatus(built);
    effect->Process();
    EXPECT_FALSE(effect->m_bSuspended);
    EXPECT_FALSE(mEmitter->m_bStopped);
}

// An "Active" effect burns only while its object works: not while it is
// switched off, being moved or marked for deletion.
TEST_F(EffectFollowTest, AnActiveObjectEffectRunsOnlyWhileItsObjectIsFullyBuilt) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Lamp\nFilename=piece.gr2\n---\n---\n---\n",
                                  "69002_Lamp.desc");
    auto* lamp =
        dynamic_cast<TEntObject*>(CreateEntity(69002, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(lamp, nullptr);
    lamp->AddToGame(Player());
    if (!lamp->GetClump()->IsInWorld()) lamp->AddToWorld();
    TObjectEffect* effect = FollowWithObjectEffect(lamp);
    // With this flag the object's status decides the intensity: status 0 gives 1, and statuses 1
    // to 3 give 0.
    effect->m_bActive = true;
    lamp->SetStatus(0);
    effect->Process();
    EXPECT_EQ(mEmitter->m_fIntensity, 1.0f) << "working";
    for (int32_t status : {1, 2, 3}) {
        lamp->SetStatus(status);
        effect->Process();
        EXPECT_EQ(mEmitter->m_fIntensity, 0.0f) << "status " << status;
    }
    lamp->SetStatus(0);
    effect->Process();
    EXPECT_EQ(mEmitter->m_fIntensity, 1.0f) << "working again";
}

TEST_F(EffectFollowTest, AnEffectEndsWithItsEntityAndOnlyAPlainOneEndsWithItsEmitter) {
    TEffectInterface* ended = Follow(PlaceCrate(3, 4));
    // The crate is still in the world, so the finished emitter is the one thing that can end this
    // effect.
    mEmitter->SetFinished();
    ended->Process();
    EXPECT_TRUE(ended->IsFinished()) << "a plain effect ends when its emitter has";

    TEntScenery* crate = PlaceCrate(5, 4);
    // Follow makes a new emitter, which is not finished, so the end checked below comes from the
    // entity.
    TEffectInterface* effect = Follow(crate);
    effect->Process();
    ASSERT_FALSE(effect->IsFinished());
    crate->Destroy();
    effect->Process();
    EXPECT_TRUE(effect->IsFinished()) << "its entity is gone";
}

} // namespace

// ---- Counted prototypes for other tests -----------------------------------------

namespace effecttest {

IMPLEMENT_CLASS_ID(TCountedEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCountedEffect, TEffectInterface, "Tests/EffectTestSupport")

void TCountedEffect::Start() {
    // Counted under the type held at this moment, before the base class runs. An effect that gets
    // its type during the base Start is therefore counted under its earlier value.
    ++Starts()[m_uEffectType];
    TEffectInterface::Start();
}

// The map is built on first use and lives until the program ends, so counts carry over between
// tests unless they are cleared.
std::map<uint32_t, int>& TCountedEffect::Starts() {
    static std::map<uint32_t, int> starts;
    return starts;
}

IMPLEMENT_CLASS_ID(TQuietEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TQuietEmitter, TDVParticleEmitter, "Tests/EffectTestSupport")

void AddPrototype(const char* type, const char* effectClass) {
    // For type FIRE and class TSFXFire the text ends in "sSFXClass=TSFXFire,sEffectName=FIRE". The
    // cast relies on the class name before the colon, which decides what is created.
    AddEffectParameters(static_cast<TSharedParticleParameters*>(
        TParameters::CreateFromString((std::string("TSharedParticleParameters:sEmitterClass=TQuietEmitter,sSFXClass=") +
                                       effectClass + ",sEffectName=" + type)
                                          .c_str())));
}

void AddCountedPrototypes(std::initializer_list<const char*> types) {
    // Old counts are dropped so that a test sees just the starts after this call. Unlike
    // AddPrototype, the texts below name no emitter class.
    TCountedEffect::Starts().clear();
    for (const char* type : types)
        AddEffectParameters(static_cast<TSharedParticleParameters*>(TParameters::CreateFromString(
            (std::string("TSharedParticleParameters:sSFXClass=TCountedEffect,sEffectName=") + type).c_str())));
}

// A type that never started gets a new entry with the value 0, so the lookup needs no separate
// check.
int CountStarts(const char* type) { return TCountedEffect::Starts()[TResource::StrToID(type)]; }

TEST_F(EffectFollowTest, ANocturnalObjectEffectIsDarkByDayStaysAliveAndLightsUpAtDusk) {
    TEntScenery* crate = PlaceCrate(3, 4);
    TObjectEffect* effect = FollowWithObjectEffect(crate);
    effect->m_bNocturnal = true;
    // The game clock is shared with other tests, so its date is put back at the end.
    const TDate saved = GetGameClock().GetDate();
    auto setClock = [](int seconds) { GetGameClock().SetDate(TDate(TTime::MakeSecondsFromInt(seconds), 2004, 120)); };

    // Noon, 43200 seconds into the day.
    setClock(12 * 3600);
    effect->Process();
    EXPECT_EQ(mEmitter->m_fIntensity, 0.0f);
    mEmitter->SetFinished();
    effect->Process();
    EXPECT_FALSE(effect->IsFinished()) << "the flag keeps it while its emitter rests";

    // A quarter past six in the evening, 65700 seconds. The intensity is compared with the clock's
    // own night factor, and the check after it rules out that both are zero.
    setClock(18 * 3600 + 900);
    effect->Process();
    EXPECT_FLOAT_EQ(mEmitter->m_fIntensity, GetGameClock().GetNightFactor());
    EXPECT_GT(mEmitter->m_fIntensity, 0.0f);
    EXPECT_FALSE(mEmitter->IsFinished()) << "restarted at dusk";
    GetGameClock().SetDate(saved);
}

} // namespace effecttest
