// Attractors, the mover and the shrinker, the stop and fade effects of the
// effect interface, and the flying and orbiting models.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/EntityEffects.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "DravexGame/Visuals/SpecialEffects/FlyingModel.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kThing = 75002;
constexpr uint32_t kCrate = 75003;

// Runs effects made from their text on entities that have a bare model. The effect globals and the
// interface come up after the base fixture and go down in reverse order, with the effects held by
// the tests released before either.
class EntityMoverTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        InitEffectInterface();
        AddDescription(kThing, "Entity");
        AddDescription(kCrate, "Item");
    }
    void TearDown() override {
        // These releases match the AddRef in Started and must come while the effect interface
        // still exists.
        for (TGameSFXInterface* effect : mHeld) effect->Release();
        ShutdownEffectInterface();
        DestroySpecialEffectsGlobals();
        TEntityFixture::TearDown();
    }
    // An entity with a model in the world at the position.
    TEntity* Modelled(uint32_t description, const TVector3& position) {
        TEntity* entity = Make(description, position);
        // The entity takes the clump over. It is not added to the game here, so the clump is put
        // into a world by hand, with the fixture itself as that world.
        entity->SetClump(new TEntityElementClump);
        entity->GetClump()->SetWorld(this);
        return entity;
    }
    // An effect from its text, on the entity, started and held by the test.
    template <class T>
    T* Started(const char* text, TEntity* entity, const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        // The text names the class and its settings; the cast gives null if the text makes nothing
        // or another class. The check is an EXPECT followed by a return, because ASSERT works just
        // in functions that return void.
        auto* effect = dynamic_cast<T*>(CreateSFXFromString(text));
        EXPECT_NE(effect, nullptr) << text;
        if (!effect) return nullptr;
        // The test's own reference keeps the effect alive after it finishes, so IsFinished can
        // still be asked.
        effect->AddRef();
        mHeld.push_back(effect);
        // Entity and position are set before Start, since some effects do their work or look for
        // their target right there.
        effect->SetEntity(entity);
        effect->m_vPosition = position;
        effect->Start();
        return effect;
    }
    std::vector<TGameSFXInterface*> mHeld;
};

TEST_F(EntityMoverTest, TheNearestAttractorOfTheNameIsFound) {
    auto* pump = Started<TSFXAttractor>("TSFXAttractor:,sName=Pump", nullptr, TVector3(10.0f, 0.0f, 0.0f));
    auto* any = Started<TSFXAttractor>("TSFXAttractor:", nullptr, TVector3(2.0f, 0.0f, 0.0f));
    ASSERT_TRUE(pump && any);
    const TVector3 here(0.0f, 0.0f, 0.0f), there(9.0f, 0.0f, 0.0f);
    // Asking for Pump passes over the nearer unnamed attractor. Any and 0 accept every attractor,
    // so distance decides: from x = 9 the pump is 1 away and the other 7. Valve matches neither,
    // and an attractor without a name does not stand in for it.
    struct {
        uint32_t nameID;
        const TVector3& from;
        TSFXAttractor* found;
    } cases[] = {{TResource::StrToID("Pump"), here, pump},
                 {TResource::StrToID("Pump"), there, pump},
                 {TResource::StrToID("Any"), here, any},
                 {TResource::StrToID("Any"), there, pump},
                 {0, here, any},
                 {TResource::StrToID("Valve"), here, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(FindNearestAttractor(c.from, c.nameID), c.found) << c.nameID;
}

TEST_F(EntityMoverTest, AnAttractorLivesForItsDurationOrUntilFinished) {
    auto* timed = Started<TSFXAttractor>("TSFXAttractor:,fDuration=2.0", nullptr);
    auto* lasting = Started<TSFXAttractor>("TSFXAttractor:", nullptr);
    // Nineteen steps make 1.9 s of the two. The last step is 0.11 and not 0.1, so that rounding in
    // the sum cannot leave it just short of the end.
    for (int i = 0; i < 19; ++i) {
        timed->Step(0.1f);
        lasting->Step(0.1f);
    }
    EXPECT_FALSE(timed->IsFinished());
    timed->Step(0.11f);
    // Without a duration an attractor does not run out, not even after 100 seconds more.
    lasting->Step(100.0f);
    EXPECT_TRUE(timed->IsFinished());
    EXPECT_FALSE(lasting->IsFinished());
}

TEST_F(EntityMoverTest, AMoverGlidesStraightToTheAttractorAndArrivesExactly) {
    // The attractor is started first so that the mover has something to find.
    Started<TSFXAttractor>("TSFXAttractor:,sName=Pump", nullptr, TVector3(4.0f, 2.0f, 0.0f));
    TEntity* crate = Modelled(kThing, TVector3(0.0f, 0.0f, 0.0f));
    auto* mover = Started<TSFXMoveToAttractor>("TSFXMoveToAttractor:sAttractorName=Pump,fDuration=1.0", crate);
    mover->Step(0.5f);
    EXPECT_EQ(crate->GetClump()->GetWorldTrans().GetTranslate(), TVector3(2.0f, 1.0f, 0.0f)) << "halfway";
    EXPECT_FALSE(mover->IsFinished());
    // The steps add up to 1.2 s of a one-second move. The model stops at the attractor itself and
    // does not overshoot by the extra 0.2.
    mover->Step(0.7f);
    EXPECT_EQ(crate->GetClump()->GetWorldTrans().GetTranslate(), TVector3(4.0f, 2.0f, 0.0f));
    EXPECT_TRUE(mover->IsFinished());
    EXPECT_EQ(crate->GetPosition(), TVector3(0.0f, 0.0f, 0.0f)) << "only the model moves";

    // With nothing to go to, the time runs out where it stands.
    auto* lost = Started<TSFXMoveToAttractor>("TSFXMoveToAttractor:sAttractorName=Valve,fDuration=0.3", crate);
    // There is no Valve, but the duration still counts: 0.2 s is short of 0.3 and 0.4 is past it.
    lost->Step(0.2f);
    EXPECT_FALSE(lost->IsFinished());
    lost->Step(0.2f);
    EXPECT_TRUE(lost->IsFinished());
}

TEST_F(EntityMoverTest, AShrinkStopsAtATenth) {
    TEntity* crate = Modelled(kThing, TVector3(3.0f, 1.0f, 0.0f));
    auto* shrink = Started<TSFXShrinkMe>("TSFXShrinkMe:,fDuration=2.0", crate);
    ASSERT_FALSE(shrink->IsFinished());
    // The scale falls evenly from 1 to 0 over the duration: after 1 s of 2 it is 0.5. After 1.95 s
    // it would be 0.025 and is held at 0.1.
    shrink->Step(1.0f);
    EXPECT_FLOAT_EQ(crate->GetClump()->GetWorldTrans().GetScale().x, 0.5f);
    // Scaling leaves the model where it stands.
    EXPECT_EQ(crate->GetClump()->GetWorldTrans().GetTranslate(), TVector3(3.0f, 1.0f, 0.0f));
    shrink->Step(0.95f);
    EXPECT_FLOAT_EQ(crate->GetClump()->GetWorldTrans().GetScale().x, 0.1f) << "0.025 is below the least";
    shrink->Step(0.1f);
    EXPECT_TRUE(shrink->IsFinished());

    // Made without a clump, so the effect is already finished after Start, with no step taken.
    auto* bare = Started<TSFXShrinkMe>("TSFXShrinkMe:", Make(kThing));
    EXPECT_TRUE(bare->IsFinished()) << "nothing to shrink without a model";
}

// A set piece takes along what stands by its dummy in the world: the one at
// (20, 20), its dummy a unit ahead in its model, carries the character at
// (20, 21) and not what stands by that point beside the world's origin.
TEST_F(EntityMoverTest, ASetPieceCarriesWhatStandsByItsDummyInTheWorld) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "seat.gr2") return false;
        text = "Radius=1\nDummy=Pos_Dummy_Seat,0,1,0,0,0,1\n";
        return true;
    });
    AddDescription(75004, "SetPiece", "Filename=seat.gr2\n");
    AddDescription(75005, "Minion");
    TEntity* piece = Make(75004, TVector3(20.0f, 20.0f, 0.0f));
    // The clump is built and then moved to the piece's place. The effect looks for the dummy as it
    // starts, so both must be done before that.
    piece->CreateClump();
    piece->UpdateTransform();
    // The dummy lies at (0, 1, 0) in the model, which is (20, 21) in the world with the piece at
    // (20, 20). The second minion stands at the dummy's own model coordinates, and would be picked
    // if the piece's position were left out.
    TEntity* rider = Make(75005, TVector3(20.0f, 21.0f, 0.0f));
    Make(75005, TVector3(0.0f, 1.0f, 0.0f));
    auto* attach = Started<TSFXAttachToDummy>("TSFXAttachToDummy:,sAttach=Pos_Dummy_Seat", piece);
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->GetCarried(), rider);
    TElementClump::SetModelSource(nullptr);
}

TEST_F(EntityMoverTest, AStopEffectFinishesTheNamedEffectsOnTheEntityAndWhatItCarries) {
    TEntity* minion = Modelled(kThing, TVector3(0.0f, 0.0f, 0.0f));
    TEntity* other = Modelled(kThing, TVector3(5.0f, 0.0f, 0.0f));
    auto* crate = dynamic_cast<TEntItem*>(Modelled(kCrate, TVector3(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(crate, nullptr);
    // The carrier link is what brings the crate within reach of an effect stopped on the minion;
    // the other entity stands apart and has no such link.
    crate->SetCarrier(minion);
    auto* onMinion = Started<TSFXAttractor>("TSFXAttractor:,sName=Pump", minion);
    auto* onCrate = Started<TSFXAttractor>("TSFXAttractor:,sName=Pump", crate);
    auto* onOther = Started<TSFXAttractor>("TSFXAttractor:,sName=Pump", other);
    auto* mover = Started<TSFXMoveToAttractor>("TSFXMoveToAttractor:sAttractorName=Pump,fDuration=9", minion);

    // The stop takes effect on Start, so no step is needed. Naming a class spares the mover on the
    // same entity.
    Started<TSFXStopEffect>("TSFXStopEffect:ClassName=TSFXAttractor", minion);
    EXPECT_TRUE(onMinion->IsFinished());
    EXPECT_TRUE(onCrate->IsFinished()) << "carried";
    EXPECT_FALSE(onOther->IsFinished());
    EXPECT_FALSE(mover->IsFinished()) << "another class";

    // The mover, spared before, ends now. The other entity's effect still runs, so even without
    // names the stop keeps to its own entity.
    Started<TSFXStopEffect>("TSFXStopEffect:", minion);
    EXPECT_TRUE(mover->IsFinished()) << "no names: every effect on the entity";
    EXPECT_FALSE(onOther->IsFinished());
}

TEST_F(EntityMoverTest, AFadeEffectStartsAnEntityFadeThatLivesOnItsOwn) {
    TEntity* crate = Modelled(kThing, TVector3(0.0f, 0.0f, 0.0f));
    Started<TSFXEntityFadeEffect>("TSFXEntityFadeEffect:fSecsUntilStartFade=0.5,fSecsUntilEndFade=2,bFadeIn=true",
                                  crate);
    // The effect started above makes a separate fade, which is looked up by the entity it works
    // on. No time has passed, so a fade-in still has alpha 0.
    TEntityFadeEffect* fade = FindEntityFadeEffect(crate);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetAlpha(), 0.0f) << "fades in";
    EXPECT_FALSE(fade->IsDestroyAtEnd());
}

} // namespace

// ---- Flying and orbiting models ----

namespace {

// These models need just the effect globals, so the fixture does without entities and
// descriptions.
class FlyingModelTest : public testing::Test {
protected:
    void SetUp() override { CreateSpecialEffectsGlobals(nullptr); }
    void TearDown() override { DestroySpecialEffectsGlobals(); }
};

TEST_F(FlyingModelTest, AThrownModelMovesByMidpointStepsAndEndsWithItsLife) {
    T3DWorld world;
    auto* fragment = new TFlyingModel;
    // The model goes into the test's own world, which must outlive it; the effect is removed by
    // Process below, before the world goes out of scope.
    fragment->SetModel(new TElementClump, &world, nullptr);
    EXPECT_EQ(world.GetClumps().size(), 1u);
    fragment->mVelocity = TVector3(0.0f, 0.0f, 5.0f);
    fragment->mAcceleration = TVector3(0.0f, 0.0f, -10.0f);
    fragment->mLife = 0.3f;
    // The velocity at the middle of the step is used: it falls from 5 to 4 over 0.1 s, so the
    // model rises 4.5 * 0.1 = 0.45. Using the velocity at the start of the step would give 0.5,
    // and at its end 0.4.
    EXPECT_TRUE(fragment->Update(0.1f));
    EXPECT_FLOAT_EQ(fragment->mPosition.z, 0.45f);
    EXPECT_FLOAT_EQ(fragment->mVelocity.z, 4.0f);
    EXPECT_FLOAT_EQ(fragment->GetModel()->GetWorldTrans().GetTranslate().z, 0.45f);
    EXPECT_TRUE(fragment->Update(0.1f));
    // Update returns false once the life of 0.3 s is used up. The step of 0.11 goes clearly past
    // it, so rounding does not matter.
    EXPECT_FALSE(fragment->Update(0.11f)) << "0.31 s have passed";
    // Marking the effect finished does not remove it; the next Process of the globals does, and
    // takes the model out of the world.
    fragment->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    EXPECT_TRUE(world.GetClumps().empty()) << "the model leaves its world with the effect";
}

TEST_F(FlyingModelTest, AnOrbitThatDoesNotTurnStaysAtItsStartPlusItsOwnMotion) {
    // The start is the centre plus 1.5 along x, so x is 1 + 1.5 = 2.5. The velocity adds 1 * 0.5
    // to y, giving 2.5, and z stays at 3.
    auto* figure = new TOrbitingModel(TVector3(1.0f, 2.0f, 3.0f), 1.5f, 0.5f, 2.0f);
    figure->mVelocity = TVector3(0.0f, 1.0f, 0.0f);
    figure->Update(0.5f);
    EXPECT_FLOAT_EQ(figure->mPosition.x, 2.5f);
    EXPECT_FLOAT_EQ(figure->mPosition.y, 2.5f);
    EXPECT_FLOAT_EQ(figure->mPosition.z, 3.0f);
    figure->SetFinished();
}

} // namespace
