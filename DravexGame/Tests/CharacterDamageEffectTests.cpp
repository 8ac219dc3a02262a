// A hurt character's flash and sparkle, and the indicators of a low
// condition.
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/EntityEffects.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Resources/Resource.h"

#include <string>

namespace {

using namespace minionstest;

// These tests cover what a character in trouble shows: the flash and sparkle of a blow, the
// skeleton of an electrocution, a fade sharing the model with a flash, low-condition markers, and
// the icon and stat bars of its orders. Effects are either updated directly with a chosen time
// step or run by the special effects globals, which also remove the finished ones. Several effects
// compete for one model, so the tests check that the model's look, lighting and place in the world
// come back when an effect ends. Where a test reads an effect after it may have been let go, it
// holds a reference of its own.
constexpr uint32_t kHenchman = 75006;

// Sets up one minion, standing in the world with a model, for the effects to work on.
class CharacterDamageEffectTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        // Models come from text built here, and a name not listed returns false. The source has to
        // be in place before the minion is made, since its model is looked up by name.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "Skeleton_Medium_A.GR2") {
                // The skeleton needs at least one bone, because one without bones ends at its
                // first frame.
                text = "Radius=1\nMesh=b\nVertex=0,0,0,0,0,1\nBone=Bip01 Head\n";
                return true;
            }
            if (std::string(name) == "fx_wrench.gr2") {
                text = "Radius=1\nMesh=w\nVertex=0,0,0,0,0,1\n";
                return true;
            }
            if (std::string(name) != "fx_henchman.gr2") return false;
            // The animations give the skeleton something to copy, and the two bones are the ones
            // that the flashes of kinds 4 and 2 are attached to.
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=idle,1\nAnimation=wave,1\nAnimation=nod,1\n"
                   "Bone=Bip01 Spine1\nBone=Bip01 Head\n";
            return true;
        });
        AddDescription(kHenchman, "Minion",
                       "Filename=fx_henchman.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\n"
                       "Endurance=100\nAdvancementSchemeType=Basic\n");
        mHenchman = AddMinion(kHenchman, nullptr, TVector3(4.0f, 4.0f, 0.0f));
        if (!mHenchman->GetClump()) mHenchman->CreateClump();
        mHenchman->AddToWorld();
    }
    void TearDown() override {
        // The effects go first, while the models and the world they refer to still exist. The
        // model source is shared by all clumps, so it is reset to keep this fixture's models out
        // of later tests.
        ShutdownEffectInterface();
        TElementClump::SetModelSource(nullptr);
        TMinionFixture::TearDown();
    }
    TEntMinion* mHenchman = nullptr;
};

TEST_F(CharacterDamageEffectTest, TheFlashTakesTheKindsColourAndBoneAndTheSparklePeaksHalfway) {
    TCharacterDamageEffect* flash = CreateCharacterDamageEffect(mHenchman, 2);
    ASSERT_NE(flash, nullptr);
    // While the first flash runs, a second request gets null even for another kind, so callers
    // have to expect null.
    EXPECT_EQ(CreateCharacterDamageEffect(mHenchman, 0), nullptr) << "one at a time";
    EXPECT_EQ(TCharacterDamageEffect::GetKindColour(2), 0xFFFF00u) << "smarts: yellow";
    EXPECT_EQ(flash->GetBone(), mHenchman->GetClump()->GetBoneIndex("Bip01 Head"));
    EXPECT_EQ(TCharacterDamageEffect::GetKindColour(4), 0x00FF00u);
    EXPECT_STREQ(TCharacterDamageEffect::GetKindBone(4), "Bip01 Spine1");
    // The sparkle has the kind's colour with full alpha in front, 0xFFFF00 becoming 0xFFFFFF00.
    // Yellow has no blue, which is why the blue of the light's tint below is 0.
    EXPECT_EQ(flash->GetSparkle()->GetColour(0), 0xFFFFFF00u);
    EXPECT_EQ(flash->GetLighting()->m_TintDiffuse.b, 0.0f);

    // A step of zero sets the size without using up any time. Over the 0.5 s life the size goes
    // from 0 to 2 at the halfway point and back to 0, where Update returns false.
    EXPECT_TRUE(flash->Update(0.0f));
    EXPECT_FLOAT_EQ(flash->GetSparkleSize(), 0.0f) << "at 0.5 s left";
    EXPECT_TRUE(flash->Update(0.25f));
    EXPECT_FLOAT_EQ(flash->GetSparkleSize(), 2.0f) << "at 0.25 s left";
    EXPECT_FALSE(flash->Update(0.25f));
    EXPECT_FLOAT_EQ(flash->GetSparkleSize(), 0.0f) << "at 0 s left";
    flash->SetFinished();
    // Marking the flash finished is not enough by itself; the test lets the globals process once
    // before it expects the character to be free for a new flash.
    GetSpecialEffectsGlobals()->Process();
    EXPECT_FALSE(HasCharacterDamageEffect(mHenchman));
    EXPECT_NE(CreateCharacterDamageEffect(mHenchman, 0), nullptr) << "the next blow flashes again";
}

// The flash draws with the character state and one more stage that adds
// the texture factor, which carries the flash's colour, to the colour.
TEST_F(CharacterDamageEffectTest, AFlashAddsTheTextureFactorToTheCharactersColour) {
    // The shaders are set up before the flash is made, and destroyed only after the flash has been
    // finished and processed.
    InitialiseCharacterShaders();
    TCharacterDamageEffect* flash = CreateCharacterDamageEffect(mHenchman, 2);
    ASSERT_NE(flash, nullptr);
    const TRenderState* drawn = mHenchman->GetClump()->GetRenderState();
    ASSERT_NE(drawn, nullptr);
    // The added stage is the last one, index 2 of 3, so it works on the result of the character's
    // own stages.
    const TTextureStageSettings& added = drawn->GetStage(drawn->GetNumTextureStages() - 1);
    EXPECT_EQ(drawn->GetNumTextureStages(), 3);
    EXPECT_EQ(added.mColourOp, TOP_ADD);
    EXPECT_EQ(added.mColourArg1, TA_CURRENT);
    EXPECT_EQ(added.mColourArg2, TA_TFACTOR);
    // Alpha is passed through as it stands, so the flash changes the colour of the character but
    // not its transparency.
    EXPECT_EQ(added.mAlphaOp, TOP_SELECTARG1);
    EXPECT_EQ(added.mAlphaArg1, TA_CURRENT);
    flash->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    DestroyCharacterShaders();
}

// A lightning's electrocuted target shows its skeleton while it is a
// target: removing the target or ending the lightning ends the skeleton and
// shows the character again. An object is struck without one.
TEST_F(CharacterDamageEffectTest, AnElectrocutedTargetShowsItsSkeletonUntilTheLightningLetsItGo) {
    auto* prototype = new TLightningParameters;
    prototype->LoadStringA(TString("sEffectName=CHARGECANNON,sSFXClass=TSFXLightning,sEmitterClass=TLightningEmitter"));
    AddEffectParameters(prototype);
    AddDescription(82001, "BuildingBlock", "Health=5\n");
    TEntity* block = Make(82001);
    // Two rounds for the two ways out: in the first the target is removed before the lightning
    // ends, in the second it is still a target when the lightning ends.
    for (bool removeTarget : {true, false}) {
        TSFXLightning* bolt = CreateLightning(SFX_CHARGECANNON);
        ASSERT_NE(bolt, nullptr);
        // The object goes in first, so index 0 is the block and index 1 the henchman in the checks
        // that follow.
        bolt->AddTarget(block, -1, true);
        bolt->AddTarget(mHenchman, -1, true);
        ASSERT_EQ(bolt->m_Targets.size(), 2u);
        EXPECT_EQ(bolt->m_Targets[0].skeleton, nullptr) << "no skeleton for an object";
        EXPECT_EQ(bolt->m_Targets[1].dummy, 3);
        TCharacterSkeletonEffect* skeleton = bolt->m_Targets[1].skeleton;
        ASSERT_NE(skeleton, nullptr);
        // The lightning may let go of the skeleton when the target is removed or the bolt ends.
        // This reference keeps it readable for the checks after that and is given back at the end
        // of the round.
        skeleton->AddRef();
        EXPECT_TRUE(skeleton->Update(0.3f)) << "past the first flicker";
        ASSERT_TRUE(skeleton->IsShowing());
        // The character and its skeleton take turns in the world, so the body must be out of it
        // while the bones show.
        EXPECT_FALSE(mHenchman->GetClump()->IsInWorld());
        if (removeTarget) {
            bolt->RemoveTarget(mHenchman);
            EXPECT_EQ(bolt->m_Targets.size(), 1u);
        }
        EndLightning(bolt);
        EXPECT_TRUE(skeleton->IsFinished()) << removeTarget;
        EXPECT_TRUE(mHenchman->GetClump()->IsInWorld()) << removeTarget;
        skeleton->Release();
    }
}

TEST_F(CharacterDamageEffectTest, DamageToACharacterFlashesIt) {
    mHenchman->TakeDamage(5.0f, 3, nullptr, false);
    EXPECT_TRUE(HasCharacterDamageEffect(mHenchman));
}

// A fade (Wind Walk's, an agent's invisibility, a promotion's) and a damage
// flash on one character with a wrench in hand, in either order: the later
// one's look shows; when the flash ends the character and its wrench wear
// the fade's look, and when the fade ends their own. No model is left with
// a state either effect deleted.
class FlashAndFadeTest : public CharacterDamageEffectTest {
protected:
    static constexpr uint32_t kWrench = 75007;
    void SetUp() override {
        CharacterDamageEffectTest::SetUp();
        AddDescription(kWrench, "Item", "Filename=fx_wrench.gr2\n");
        mWrench = dynamic_cast<TEntItem*>(Make(kWrench, mHenchman->GetPosition()));
        ASSERT_NE(mWrench, nullptr);
        if (!mWrench->GetClump()) mWrench->CreateClump();
        mWrench->AddToGame(mHenchman->GetPlayer());
        mHenchman->AddInventoryItem(mWrench, 0, 2);
    }
    // Effect frames of a tenth of a second.
    void Frames(int count) {
        // The flash lasts 0.5 s, so six or seven of these frames are enough to see it through to
        // its end and removal.
        for (int i = 0; i < count; ++i) {
            mClock.Step(0.1);
            GetSpecialEffectsGlobals()->Process();
        }
    }
    // A fade from full to half, held until it is ended.
    TEntityFadeEffect* Fade() {
        auto* fade = new TEntityFadeEffect(mHenchman, 0.0f, 0.2f, 255, 128, false, false);
        // The hold keeps the fade in force until End is called, so it is sure to outlast the
        // flash.
        fade->SetHold(true);
        return fade;
    }
    // The look of the character's and the wrench's models and of each of
    // their meshes.
    void ExpectLook(const TRenderState* look, const char* when) {
        // Meshes have a render state of their own besides the model's, so each is checked.
        // Comparing pointers shows any model or mesh still left with the state of an effect that
        // is gone.
        for (TEntity* entity : {static_cast<TEntity*>(mHenchman), static_cast<TEntity*>(mWrench)}) {
            TElementClump* model = entity->GetClump();
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->GetRenderState(), look) << when << ": entity " << entity->GetEntityID();
            for (int32_t i = 0; i < model->GetNumMeshHeaders(); ++i)
                EXPECT_EQ(model->GetMeshHeader(i)->GetRenderState(), look)
                    << when << ": entity " << entity->GetEntityID() << ", mesh " << i;
        }
    }
    TEntItem* mWrench = nullptr;
    enttest::TGameTimeStepper mClock;
};

TEST_F(FlashAndFadeTest, InEitherOrderTheFadesLookOutlastsTheFlashAndThenTheCharactersOwnReturns) {
    mHenchman->RestoreRenderState(); // its own look, as after any effect
    const TRenderState* own = mHenchman->GetClump()->GetRenderState();
    ExpectLook(own, "at the start");
    for (bool fadeFirst : {true, false}) {
        SCOPED_TRACE(fadeFirst ? "a hit during a fade" : "a fade during a flash");
        TEntityFadeEffect* fade = fadeFirst ? Fade() : nullptr;
        // One frame lets the first effect put its look on before the second starts. When the flash
        // comes first, this frame passes without any effect.
        Frames(1);
        mHenchman->TakeDamage(5.0f, 0, nullptr, false);
        ASSERT_TRUE(HasCharacterDamageEffect(mHenchman));
        if (!fadeFirst) fade = Fade();
        Frames(1);
        ASSERT_TRUE(fade->HasSetRenderState());
        if (fadeFirst)
            EXPECT_NE(mHenchman->GetClump()->GetRenderState(), fade->GetRenderState()) << "the later flash shows";
        else
            ExpectLook(fade->GetRenderState(), "the later fade shows");
        // With the frame before it this makes 0.7 s, past the flash's 0.5 s, while the held fade
        // is still running.
        Frames(6);
        ASSERT_FALSE(HasCharacterDamageEffect(mHenchman));
        ExpectLook(fade->GetRenderState(), "after the flash");
        fade->End();
        // Checked without another frame, so End itself has to give the character and its wrench
        // their own look back.
        ExpectLook(own, "after the fade");
        Frames(1);
    }
}

// The killing blow's flash pins its tint on the character and its wrench;
// dying drops the wrench inside the flash, which lights as its place does.
TEST_F(FlashAndFadeTest, AWeaponDroppedByTheKillingBlowLightsAsItsPlace) {
    // The blow is ten times the henchman's health of 100, but death waits for Process. Until then
    // the wrench is still in hand and shares the flash's pinned lighting.
    mHenchman->TakeDamage(1000.0f, 0, nullptr, false);
    ASSERT_TRUE(HasCharacterDamageEffect(mHenchman));
    ASSERT_TRUE(mWrench->IsLightingPinned());
    ASSERT_NE(mWrench->GetClump(), nullptr);
    const TLightingBase* tint = mWrench->GetClump()->GetLighting();
    mHenchman->Process(); // its scales: it dies and drops what it holds
    ASSERT_FALSE(mHenchman->IsCarrying(mWrench));
    // The pin must go at the moment of the drop and not when the flash ends, since from then on
    // the wrench lies in a place of its own.
    EXPECT_FALSE(mWrench->IsLightingPinned());
    EXPECT_NE(mWrench->GetClump()->GetLighting(), tint) << "not the flash's tint";
    // The flash runs out during these frames, and its end must not pin or tint an item that the
    // character no longer holds.
    Frames(7);
    EXPECT_FALSE(mWrench->IsLightingPinned());
    EXPECT_NE(mWrench->GetClump()->GetLighting(), tint);
}

TEST_F(CharacterDamageEffectTest, ALowConditionShowsItsIndicatorUntilItRecovers) {
    // The marker is an effect made from a prototype of this name, so the prototype has to be there
    // before health drops.
    effecttest::AddCountedPrototypes({"StateHealth"});
    TCharacterStateIndicator* indicator = GetCharacterStateIndicator(mHenchman);
    ASSERT_NE(indicator, nullptr) << "made with the minion";
    const uint32_t health = TResource::StrToID("StateHealth");
    // The limit is 20 and is exclusive: 19 shows the marker, exactly 20 takes it away.
    mHenchman->SetScale(0, 19.0f);
    EXPECT_TRUE(indicator->Update(0.1f));
    EXPECT_TRUE(indicator->HasIndicator(health));
    EXPECT_EQ(indicator->GetIndicators()[0]->m_iAttachDummy, 1);
    mHenchman->SetScale(0, 20.0f);
    indicator->Update(0.1f);
    EXPECT_FALSE(indicator->HasIndicator(health));

    // Flown out hurt, it shows nothing while away and its marker again when
    // it is back.
    mHenchman->SetScale(0, 19.0f);
    mHenchman->RemoveFromWorld();
    // A model out of the world is no reason to end. Update still returns true but drops the
    // markers, so the indicator can make them again after the return.
    EXPECT_TRUE(indicator->Update(0.1f)) << "it waits for the model";
    EXPECT_TRUE(indicator->GetIndicators().empty());
    mHenchman->AddToWorld();
    EXPECT_TRUE(indicator->Update(0.1f));
    EXPECT_TRUE(indicator->HasIndicator(health)) << "back from its trip";
}

} // namespace

namespace {

// Hiding the character takes its model out of the world, which a save must not find. Stopping the
// skeleton effects puts the model back without finishing them, so they can carry on afterwards.
TEST_F(CharacterDamageEffectTest, ASaveShowsTheCharacterAgainAndTheSkeletonFlickersOnAfterwards) {
    ASSERT_TRUE(mHenchman->GetClump()->IsInWorld());
    auto* skeleton = new TCharacterSkeletonEffect(mHenchman);
    EXPECT_TRUE(skeleton->Update(0.3f)) << "past the first flicker";
    ASSERT_TRUE(skeleton->IsShowing());
    EXPECT_FALSE(mHenchman->GetClump()->IsInWorld()) << "hidden behind its skeleton";
    // The model is missing because the skeleton itself hid it, and the effect must not take that
    // for the character having left.
    EXPECT_TRUE(skeleton->Update(0.0f)) << "a showing skeleton goes on without the model in the world";

    StopSkeletonEffects(*GetSpecialEffectsGlobals());
    EXPECT_TRUE(mHenchman->GetClump()->IsInWorld());
    EXPECT_FALSE(skeleton->IsShowing());
    EXPECT_FALSE(skeleton->IsFinished());
    EXPECT_TRUE(skeleton->Update(0.3f));
    EXPECT_TRUE(skeleton->IsShowing()) << "flickers again";
    skeleton->SetFinished();
    EXPECT_TRUE(mHenchman->GetClump()->IsInWorld());
}

// The skeleton plays what its character plays, every quarter second: an
// endless loop loops on it, an animation holding its end holds, one played
// once plays once, and what the character stopped the skeleton stops.
TEST_F(CharacterDamageEffectTest, TheSkeletonKeepsInStepWithItsCharactersAnimations) {
    TAnimationModel* body = mHenchman->GetClump()->GetAnimationModel();
    ASSERT_NE(body, nullptr);
    body->PlayAnimation(0.0f, TResource::StrToID("idle"), AnimationLoop);
    body->PlayAnimation(0.0f, TResource::StrToID("wave"), AnimationHoldAtEnd);
    auto* skeleton = new TCharacterSkeletonEffect(mHenchman);
    TAnimationModel* bones = skeleton->GetSkeleton()->GetAnimationModel();
    ASSERT_NE(bones, nullptr);
    // Gives the flags of a playing animation, or -1 if it is not playing. An animation played once
    // has flags 0, so 0 could not stand for absence.
    auto flagsOf = [bones](const char* name) {
        const TAnimationControl* control = bones->GetPlayingAnimation(TResource::StrToID(name));
        return control ? int(control->mFlags) : -1;
    };
    EXPECT_TRUE(skeleton->Update(0.1f));
    EXPECT_EQ(flagsOf("idle"), AnimationLoop);
    EXPECT_EQ(flagsOf("wave"), AnimationHoldAtEnd);
    body->StopAnimation(TResource::StrToID("wave"));
    body->PlayAnimation(0.0f, TResource::StrToID("nod"), 0);
    // Only 0.1 s has gone by since the first copy, less than the quarter second between copies, so
    // the skeleton still plays the old set.
    EXPECT_TRUE(skeleton->Update(0.1f));
    EXPECT_EQ(flagsOf("wave"), AnimationHoldAtEnd) << "until the next synchronisation";
    // Now 0.3 s have passed since the first copy, so the next one is due: the wave stops, the nod
    // starts and the idle loop goes on.
    EXPECT_TRUE(skeleton->Update(0.2f));
    EXPECT_EQ(flagsOf("wave"), -1);
    EXPECT_EQ(flagsOf("nod"), 0);
    EXPECT_EQ(flagsOf("idle"), AnimationLoop) << "still the same control";
    skeleton->SetFinished();
}

// A skeleton with nothing to play ends at its first frame: one without
// bones to move, and one whose character has no animations to copy.
TEST_F(CharacterDamageEffectTest, ASkeletonWithNothingToPlayEnds) {
    // Takes the place of the fixture's source. The henchman already has its model; what changes is
    // the skeleton found for it, now without bones, while the small skeleton has a bone but goes
    // with a character without animations.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        const std::string model = name;
        if (model == "Skeleton_Medium_A.GR2")
            text = "Radius=1\nMesh=b\nVertex=0,0,0,0,0,1\n";
        else if (model == "Skeleton_Small_A.GR2")
            text = "Radius=1\nMesh=b\nVertex=0,0,0,0,0,1\nBone=Bip01 Head\n";
        else if (model == "fx_still.gr2")
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nBone=Bip01 Head\n";
        else
            return false;
        return true;
    });
    AddDescription(kHenchman + 1, "Minion",
                   "Filename=fx_still.gr2\nAnimationType=M_S\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\n"
                   "Endurance=100\nAdvancementSchemeType=Basic\n");
    TEntMinion* still = AddMinion(kHenchman + 1, nullptr, TVector3(6.0f, 4.0f, 0.0f));
    if (!still->GetClump()) still->CreateClump();
    still->AddToWorld();
    ASSERT_STREQ(TCharacterSkeletonEffect::GetSkeletonModel(0), "Skeleton_Small_A.GR2");

    const struct {
        TEntMinion* mCharacter;
        const char* mWhy;
    } cases[] = {{mHenchman, "a skeleton without bones"}, {still, "a character without animations"}};
    for (const auto& c : cases) {
        auto* skeleton = new TCharacterSkeletonEffect(c.mCharacter);
        // The step is as long as the one that makes a working skeleton show in the other tests, so
        // a false result here means that it ended and not that it was between flickers.
        EXPECT_FALSE(skeleton->Update(0.3f)) << c.mWhy;
        EXPECT_FALSE(skeleton->IsShowing()) << c.mWhy;
        // An effect that cannot show anything must not hide the character either.
        EXPECT_TRUE(c.mCharacter->GetClump()->IsInWorld()) << c.mWhy;
        skeleton->SetFinished();
    }
}

TEST_F(CharacterDamageEffectTest, TheEffectInterfacesSkeletonShowsSteadilyUntilFinished) {
    auto* effect = dynamic_cast<TSFXSkeletonEffect*>(CreateSFXFromString("TSFXSkeletonEffect:"));
    ASSERT_NE(effect, nullptr);
    effect->AddRef();
    effect->SetEntity(mHenchman);
    effect->Start();
    ASSERT_EQ(effect->GetSkeletons().size(), 1u);
    TCharacterSkeletonEffect* skeleton = effect->GetSkeletons()[0];
    skeleton->AddRef();
    // Four steps cover 1.2 s, time enough for a flickering skeleton to change over; this kind has
    // to be showing at the end of it.
    for (int frame = 0; frame < 4; ++frame) skeleton->Update(0.3f);
    EXPECT_TRUE(skeleton->IsShowing()) << "no flicker";
    // Finishing the outer effect has to finish the skeleton it made, which in turn brings the
    // character back. The two extra references keep both objects readable until then.
    effect->SetFinished();
    EXPECT_TRUE(skeleton->IsFinished());
    EXPECT_TRUE(mHenchman->GetClump()->IsInWorld());
    skeleton->Release();
    effect->Release();
}

} // namespace

// ---- Order feedback ----

namespace {

// An order that carries nothing but a type number, which is what the icon lookup goes by.
class TTypedOrder : public minionstest::TTestOrder {
public:
    explicit TTypedOrder(int32_t type) : mType(type) {}
    int32_t GetOrderType() const override { return mType; }
    int32_t mType;
};

class OrderFeedbackTest : public CharacterDamageEffectTest {
protected:
    void SetUp() override {
        CharacterDamageEffectTest::SetUp();
        ScreenSpriteBatch = new TEffectScreenSpriteBatch(64, 1);
        // The global points into the fixture, so TearDown has to clear it before the fixture goes
        // away.
        MinionTaskFeedbackImageSet = &mImages;
        // Only some of the task labels are in the set, which leaves others to serve for the case
        // of a missing picture.
        for (const char* label :
             {"MinionTask_Recreation", "MinionTask_BuildRoom", "MinionTask_Panic", "MinionStats_Background"})
            mImages.AddImage(label, TRectangle(0.0f, 0.5f, 0.0f, 0.5f), 1, 32, 32);
        for (const char* label : {"MinionStats_Health", "MinionStats_Loyalty", "MinionStats_Smarts",
                                  "MinionStats_Attention", "MinionStats_Endurance"})
            mImages.AddImage(label, TRectangle(0.5f, 1.0f, 0.5f, 0.6f), 1, 32, 4);
    }
    void TearDown() override {
        MinionTaskFeedbackImageSet = nullptr;
        ScreenSpriteBatch->Release();
        ScreenSpriteBatch = nullptr;
        CharacterDamageEffectTest::TearDown();
    }
    TImageSet mImages;
};

TEST_F(OrderFeedbackTest, AnOrdersIconComesFromItsTypeAndMissingLabelsFallBack) {
    struct {
        int32_t type;
        const char* label;
    } cases[] = {{0, "MinionTask_Arming"},    {43, "MinionTask_BuildObject"}, {38, "MinionTask_BuildRoom"},
                 {19, "MinionTask_Combat"},   {15, "MinionTask_money"},       {39, "MinionTask_Panic"},
                 {64, "MinionTask_Training"}, {6, "MinionTask_Recreation"}};
    // The label depends on the type alone and needs no picture, so labels that are not in the
    // image set are still returned here.
    for (const auto& c : cases) {
        TTypedOrder order(c.type);
        EXPECT_STREQ(GetMinionTaskIconLabel(&order), c.label) << c.type;
    }
    // Type 3 leads to the same label as type 38 above, and that label is in the set; the label for
    // type 8 is not.
    TTypedOrder build(3), arm(8);
    EXPECT_EQ(GetMinionTaskIcon(&build), mImages.GetLabelID("MinionTask_BuildRoom"));
    EXPECT_EQ(GetMinionTaskIcon(&arm), TImageSet::NotFound) << "a label the set lacks";
    MinionTaskFeedbackImageSet = nullptr;
    EXPECT_EQ(GetMinionTaskIcon(&build), -1) << "no set loaded";
    // Put back for the rest of the test after the case without a set.
    MinionTaskFeedbackImageSet = &mImages;

    auto* feedback = new TCharacterOrderFeedback(mHenchman);
    EXPECT_STREQ(feedback->GetMinionSlotLabel(), "MinionTask_Recreation") << "no order";
    // The henchman has no order before or after this line, so the change of label comes from the
    // panic flag alone.
    mHenchman->SetMovementFlags(kMovePanicked);
    EXPECT_STREQ(feedback->GetMinionSlotLabel(), "MinionTask_Panic");
}

TEST_F(OrderFeedbackTest, AMinionsStatBarsShowTheirShareFromTheBackgroundsLeftEdge) {
    GetGameCamera().SetView(TVector3(4.0f, -10.0f, 10.0f), TVector3(4.0f, 4.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    // Health is emptied to test the shortest bar: it still shows a share of 0.05 and does not
    // vanish. The next bar is full, with a share of 1.
    mHenchman->SetScale(0, 0.0f);
    auto* feedback = new TCharacterOrderFeedback(mHenchman);
    ASSERT_TRUE(feedback->Update(0.1f));
    const auto& quads = ScreenSpriteBatch->GetQuads();
    ASSERT_EQ(quads.size(), 7u) << "the task icon, the background and five bars";
    const float w = quads[0].mSize.x, h = quads[0].mSize.y;
    EXPECT_FLOAT_EQ(h / w, 0.8f / 0.6f);
    const auto& background = quads[1];
    // A quad's position is its centre, so half the width is taken off to get the left edge.
    const float left = background.mPosition.x - w * 0.5f;
    EXPECT_NEAR(left, quads[0].mPosition.x + w * 0.5f, 1e-5f) << "beside the icon";
    struct {
        const TSpriteFactory3D::TQuad& bar;
        float k;
    } bars[] = {{quads[2], 0.05f}, {quads[3], 1.0f}};
    for (const auto& b : bars) {
        // A bar's centre lies half its share to the right of that edge: 0.025 of the width for the
        // share of 0.05, and half the width for a full bar. This way bars of different length
        // start from one line.
        EXPECT_NEAR(b.bar.mPosition.x - b.k * w * 0.5f, left, 1e-5f) << "from the background's left edge";
        // The drawn width is a little less than the share of the background, 59/64 of it, though
        // the centre is placed by the full width.
        EXPECT_NEAR(b.bar.mSize.x, b.k * w * 0.921875f, 1e-5f);
        // For a share of 0.05 the left coordinate is 0.5 + 0.5 * 0.95 = 0.975, so the last
        // twentieth of the bar's picture is drawn; for a full bar it is 0.5, the whole picture.
        EXPECT_NEAR(b.bar.mUV.mU0, 0.5f + 0.5f * (1.0f - b.k), 1e-5f) << "the right-hand share of the picture";
        EXPECT_EQ(b.bar.mUV.mU1, 1.0f);
    }

    mHenchman->RemoveFromWorld();
    // Unlike the low-condition indicator, which waits for the model to return, this feedback ends
    // for good and would have to be made again.
    EXPECT_FALSE(feedback->Update(0.1f)) << "ends once its character leaves the world";
}

} // namespace
