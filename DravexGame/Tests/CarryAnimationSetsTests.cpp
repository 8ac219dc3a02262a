// Body types, the carry animation sets and track masks read through the
// resource manager, the carried body put down, and the retained animations.
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/CharacterAttachment.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/GameTreeFixture.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "Middleware/Granny/GrannyAnimation.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Middleware/TarnGraphics/RenderState.h"

namespace {

using namespace animtest;

// Nine codes map to indices 0 to 8, and 9 stands for everything else: wrong case, a trailing
// space, an empty string or null. The set lookups return null for 9 and for −1, so an unknown body
// type can be passed on without a range check first.
TEST(AnimBodyTypes, CodesAreExactAndCaseSensitive) {
    const struct {
        const char* mCode;
        int mIndex;
    } cases[] = {{"M_S", 0}, {"M_M", 1}, {"m_m", 9}, {"M_M_A", 3}, {"A_M", 8}, {"M_M ", 9}, {"", 9}};
    for (const auto& c : cases) EXPECT_EQ(GetAnimBodyTypeIndex(c.mCode), c.mIndex) << c.mCode;
    EXPECT_EQ(GetAnimBodyTypeIndex(nullptr), 9);
    EXPECT_EQ(GetCarryingSet(9, 1), nullptr);
    EXPECT_EQ(GetBeingGuardedSet(-1), nullptr);
}

TEST(RetainedAnimations, RetainingTwiceAndReleasingTwiceLeavesTheCountAndPurgeDropsOrphans) {
    TStoredAnimationBank bank;
    const TStoredAnimation* wave = bank.Add("wave", 1.0f);
    TAnimationCacheNode* node = wave->GetCacheNode();
    // The list of retained animations is global, so counts are compared with the value found at
    // the start and not with zero.
    int before = GetRetainedAnimationCount();
    int32_t references = node->GetRefCount();
    RetainAnimation(wave);
    RetainAnimation(wave);
    // Each retain adds a reference and an entry of its own, even for the same animation, so every
    // call needs one matching release.
    EXPECT_EQ(node->GetRefCount(), references + 2);
    PurgeRetainedAnimations();
    EXPECT_EQ(GetRetainedAnimationCount(), before + 2) << "a node still in its bank stays";
    ReleaseAnimation(wave);
    ReleaseAnimation(wave);
    ReleaseAnimation(wave); // no entry left: nothing happens
    EXPECT_EQ(node->GetRefCount(), references);
    EXPECT_EQ(GetRetainedAnimationCount(), before);

    // The orphan's only remaining entry comes from this retain. Once the bank is cleared, the
    // purge recognises that the node has left its bank and drops the entry, which it did not do
    // for the wave above.
    RetainAnimation(bank.Add("orphan", 1.0f));
    bank.Clear(); // the node outlives its animation while retained
    EXPECT_EQ(GetRetainedAnimationCount(), before + 1);
    PurgeRetainedAnimations();
    EXPECT_EQ(GetRetainedAnimationCount(), before);
}

// The sets and masks come from a resource tree of their own.
class CarryAnimationSetsTest : public gametree::TGameTreeFixture {
protected:
    // The order matters: the files are written before Prepare, and the carry sets are loaded after
    // it because they are found through the resource manager. Only one pair of body types gets
    // files, so other pairs serve as the missing-file case. Descriptions 3001 to 3004 are
    // characters and 3100 to 3102 are items.
    void SetUp() override {
        TGameTreeFixture::SetUp();
        // The part in angle brackets becomes the tag, extension included, which is why an item's
        // motion set is named as Wrench_M_M.as below.
        Write("dynamicresources/config/resource.rre", "PATHRULE \"./<*.as>\" Tag=\"$1\" Type=\"TAnimationSet\"\n"
                                                      "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n");
        Write("Resource/M_L_Carrying_M_M_A.as", "carry 2 4\nput_down 1.5\n");
        Write("Resource/M_M_A_CarriedBy_M_L.as", "# the carried body\ncarry 2 4\nput_down 1.5\n");
        // The lower-case name, the blank line and the trailing spaces are there to be tolerated:
        // both bones must still get their weight. No lower-body file is written, so that mask
        // covers the missing-file case.
        Write("Resource/AnimMask_UpperBody.ini", "bip01 spine\n\nBip01 R Hand  \n");
        Write("Resource/Wrench_M_M.as", "carry 2 4\nattached 2 4\n");
        Prepare("[State]\nStartupState=1\n");
        LoadCarryAnimationSets();
        UseModelTable(mModels);
        mModels["walker.gr2"] = kWalkerModel;
        // The bones stand in another order than in the walker, so a mask shared by both models
        // visibly keeps the bone indices of the one it was built from.
        mModels["big.gr2"] = "Radius=1\nBone=Bip01 R Hand\nBone=Bip01\nBone=Bip01 Spine\nAnimation=idle,1\n";
        AddCharacterDescription("Filename=walker.gr2\nAnimationType=M_M\n", 3001);
        AddCharacterDescription("Filename=big.gr2\nAnimationType=M_M\n", 3002);
        AddCharacterDescription("Filename=big.gr2\nAnimationType=M_L\n", 3003);
        // This model has a carry animation of its own, so a carrier can be playing it before it
        // takes an item.
        mModels["carrier.gr2"] = std::string(kWalkerModel) + "Animation=carry,2\n";
        AddCharacterDescription("Filename=carrier.gr2\nAnimationType=M_M\n", 3004);
        mModels["wrench.gr2"] = "Radius=0.2\nBone=Handle\n";
        // The wrench has a motion set for M_M carriers only; an M_L carrier has none and exercises
        // the fallback to the bone.
        auto* wrench = new TEntItemDescription;
        wrench->SetDescriptionID(3100);
        ReadText("Filename=wrench.gr2\nItemVisiblyCarried=true\nItemMotionSet=M_M,Wrench_M_M.as\n",
                 [&](TAsciiInFilter& in) { wrench->ReadAscii(in); });
        GetEntityDescriptions()->Insert(wrench);
        // The same wrench with a bone for when it is not in use: stowing it leaves it visible on
        // that bone, with carry state kCarriedVisible.
        auto* slung = new TEntItemDescription;
        slung->SetDescriptionID(3101);
        ReadText("Filename=wrench.gr2\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Spine\n"
                 "ItemMotionSet=M_M,Wrench_M_M.as\n",
                 [&](TAsciiInFilter& in) { slung->ReadAscii(in); });
        GetEntityDescriptions()->Insert(slung);
        // This one fits in a pocket and names no such bone, so stowing it gives kCarriedPocket and
        // hides it.
        auto* pocketable = new TEntItemDescription;
        pocketable->SetDescriptionID(3102);
        ReadText("Filename=wrench.gr2\nItemVisiblyCarried=true\nItemFitsInPocket=true\n",
                 [&](TAsciiInFilter& in) { pocketable->ReadAscii(in); });
        GetEntityDescriptions()->Insert(pocketable);
    }
    // The item goes into the game and into the world, so the visibility tests start from a shown
    // item. The cast holds only for item descriptions. The entity is not deleted by the caller:
    // DestroyAllEntities in TearDown takes it.
    TEntItem* MadeItem(uint32_t description) {
        auto* item = static_cast<TEntItem*>(
            CreateEntity(description, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID()));
        item->AddToGame(nullptr);
        item->AddToWorld();
        return item;
    }
    // An entity without a clump counts as not shown.
    static bool Shown(const TEntity* entity) { return entity->GetClump() && entity->GetClump()->IsInWorld(); }
    // Entities go first, while the sets, descriptions and models they use still exist. The model
    // source is reset before the fixture's model table is destroyed, so that no later lookup
    // reaches a dead map.
    void TearDown() override {
        DestroyAllEntities();
        GetATNManager()->ClearEvents();
        ReleaseCarryAnimationSets();
        ReleaseEntityDescriptions();
        TElementClump::SetModelSource(nullptr);
        TGameTreeFixture::TearDown();
    }
    // The character joins the game but not the world; tests that look at visibility call
    // AddToWorld themselves.
    TEntCharacter* Added(uint32_t description) {
        TEntCharacter* character =
            new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(description), NewEntityID());
        character->AddToGame(nullptr);
        return character;
    }
    // The model source reads this table at lookup time, so entries may be added after
    // UseModelTable, as SetUp and the gantry test do.
    std::map<std::string, std::string> mModels;
};

TEST_F(CarryAnimationSetsTest, PairsLoadTheirFilesAndOthersAreNull) {
    constexpr int M_S = 0, M_M = 1, M_L = 2, M_M_A = 3;
    // The carried body type comes first and the carrier second, the reverse of the order in the
    // file name M_L_Carrying_M_M_A.as.
    TAnimationSet* carrying = GetCarryingSet(M_M, M_L);
    TAnimationSet* carriedBy = GetCarriedBySet(M_M, M_L);
    ASSERT_NE(carrying, nullptr);
    ASSERT_NE(carriedBy, nullptr);
    EXPECT_NE(carrying, carriedBy);
    EXPECT_NE(carriedBy->FindAnimation(TResource::StrToID("put_down")), nullptr);
    EXPECT_EQ(GetCarriedBySet(M_M_A, M_L), carriedBy) << "pairs share a file";
    // No body type can be carried by an M_S carrier, so the whole column of the table is null.
    for (int carried = 0; carried < 9; ++carried) {
        EXPECT_EQ(GetCarryingSet(carried, M_S), nullptr) << carried;
        EXPECT_EQ(GetCarriedBySet(carried, M_S), nullptr) << carried;
    }
    EXPECT_EQ(GetCarryingSet(M_M, M_M), nullptr) << "a missing file leaves its entry null";
    EXPECT_EQ(GetBeingGuardedSet(M_M), nullptr);
    // After a release the lookup gives null and not a stale pointer. TearDown releases again, so a
    // second release must do no harm.
    ReleaseCarryAnimationSets();
    EXPECT_EQ(GetCarryingSet(M_M, M_L), nullptr);
}

TEST_F(CarryAnimationSetsTest, OneUpperBodyMaskIsSharedPerBodyType) {
    TEntCharacter* first = Added(3001);
    TEntCharacter* second = Added(3002);
    // The first request for a body type builds the mask from that character's skeleton, and later
    // requests return the same pointer. Asking for the second character first would give the mask
    // the bone order of its model.
    granny_track_mask* mask = GetTrackMask(first, kAnimMaskUpperBody);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(GetTrackMask(second, kAnimMaskUpperBody), mask) << "built from the first of the body type";
    EXPECT_NE(GetTrackMask(first, kAnimMaskLowerBody), mask);
    // walker.gr2: Bip01, Bip01 Spine, Bip01 L Thigh, Bip01 R Hand; names compared ignoring case.
    const float expected[] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int bone = 0; bone < 4; ++bone) EXPECT_EQ(GrannyGetTrackMaskBoneWeight(mask, bone), expected[bone]) << bone;
    EXPECT_EQ(GrannyGetTrackMaskBoneWeight(GetTrackMask(first, kAnimMaskLowerBody), 2), 0.0f)
        << "a missing mask file leaves every weight 0";
}

// The carrier is M_L (index 2) and the body M_M (index 1), the one pair that has files here.
// Dropping the body starts put_down and moves its clock straight to the end, 1.5 s, without a
// Process call in between. It also has to stay there: an animation that ended and was removed
// would let the body return to another pose.
TEST_F(CarryAnimationSetsTest, ADroppedBodyLiesInTheLastFrameOfPutDown) {
    TEntCharacter* carrier = Added(3003);
    TEntCharacter* body = Added(3001);
    carrier->AddInventoryItem(body, 0, kCarriedVisible);
    ASSERT_EQ(carrier->GetItemAttachments().size(), 1u);
    auto* attachment = dynamic_cast<TCarriedCharacterAttachment*>(carrier->GetItemAttachments()[0]);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->GetCarriedBySet(), GetCarriedBySet(1, 2));

    carrier->DropInventoryItem(body);
    EXPECT_TRUE(carrier->GetItemAttachments().empty());
    TAnimationControl* putDown = ModelOf(body)->GetPlayingAnimation(TResource::StrToID("put_down"));
    ASSERT_NE(putDown, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(putDown->mControl), 1.5f);
    EXPECT_TRUE(body->IsAnimationFinished(TResource::StrToID("put_down")));
    ModelOf(body)->Process(GetAnimationTime() + 5.0f);
    EXPECT_TRUE(ModelOf(body)->IsPlaying(TResource::StrToID("put_down"))) << "held on its last frame";
}

TEST_F(CarryAnimationSetsTest, AHeldItemLoopsItsCarryInStepWithTheCarrier) {
    TEntCharacter* carrier = Added(3004);
    const uint32_t carry = TResource::StrToID("carry");
    carrier->PlayAnimation(carry, AnimationLoop);
    // Process takes an absolute time, so the offset is added to the current animation time. The
    // carrier is then 0.7 s into its loop when it takes the item, and the item must start at 0.7
    // as well, not at 0.
    ModelOf(carrier)->Process(GetAnimationTime() + 0.7f);
    TEntity* wrench = CreateEntity(3100, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID());
    auto* item = static_cast<TEntItem*>(wrench);
    item->AddToGame(nullptr);
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    ASSERT_EQ(carrier->GetItemAttachments().size(), 1u);
    TAnimationModel* itemModel = item->GetClump()->GetAnimationModel();
    TAnimationControl* itemCarry = itemModel->GetPlayingAnimation(carry);
    ASSERT_NE(itemCarry, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(itemCarry->mControl), 0.7f);
    EXPECT_EQ(GrannyGetControlLoopCount(itemCarry->mControl), 0) << "it loops";
}

// After a load the carried item resumes where the carrier's record left the
// animation, not at its start.
TEST_F(CarryAnimationSetsTest, ACarriedItemResumesTheLoadedAnimationInStep) {
    TEntCharacter* carrier = Added(3004);
    const uint32_t carry = TResource::StrToID("carry");
    carrier->PlayAnimation(carry, AnimationLoop);
    TEntity* wrench = CreateEntity(3100, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID());
    auto* item = static_cast<TEntItem*>(wrench);
    item->AddToGame(nullptr);
    // The item is attached before the record is read, so PostLoad has to bring it into step along
    // with the carrier.
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    // The animation ID is written as a signed number. Speed 1.5 and position 0.9 differ from a
    // fresh start, so an item that merely restarted its animation would fail the checks below.
    enttest::TTextSource record("PlayingAnimation=" + std::to_string(int32_t(carry)) +
                                "\nLoopCount=0\nSpeed=1.5\nPosition=0.9\n-----\n");
    // Reading only keeps the record as pending; PostLoad then applies it to the models.
    LoadPlayingAnimation(carrier, record.Filter());
    carrier->PostLoad();
    for (TEntity* entity : {static_cast<TEntity*>(carrier), wrench}) {
        TAnimationControl* playing = entity->GetClump()->GetAnimationModel()->GetPlayingAnimation(carry);
        ASSERT_NE(playing, nullptr) << entity->GetEntityID();
        EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(playing->mControl), 0.9f) << entity->GetEntityID();
        EXPECT_FLOAT_EQ(GrannyGetControlSpeed(playing->mControl), 1.5f) << entity->GetEntityID();
        EXPECT_EQ(GrannyGetControlLoopCount(playing->mControl), 0) << entity->GetEntityID();
    }
    // Pending records are global state and would otherwise carry over into later tests.
    ClearPendingPlayingAnimations();
}

// A pocket keeps a visibly carried item out of the world until it is held
// again or put down, also for a pocket read from a saved game.
TEST_F(CarryAnimationSetsTest, APocketHidesAnItemUntilItIsHeldOrDroppedAndAfterALoad) {
    TEntCharacter* carrier = Added(3001);
    // The carrier itself is in the world, so when the item is hidden, the pocket is the reason.
    carrier->AddToWorld();
    TEntItem* item = MadeItem(3102);
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    carrier->StowHeldItem(item);
    ASSERT_EQ(item->GetCarryState(), kCarriedPocket);
    EXPECT_FALSE(Shown(item));
    EXPECT_TRUE(carrier->GetItemAttachments().empty()) << "a pocket item is not attached";
    carrier->TakeItemInHand(item);
    EXPECT_TRUE(Shown(item));
    carrier->StowHeldItem(item);
    carrier->DropInventoryItem(item);
    EXPECT_TRUE(Shown(item));

    carrier->AddInventoryItem(item, 0, kCarriedPocket);
    EXPECT_FALSE(Shown(item));
    const std::string record = WriteText([&](TAsciiOutFilter& out) { carrier->Save(out); });
    carrier->DropInventoryItem(item); // as loaded, the item lies in the world
    // The loading order is construct, Load, AddToGame, PostLoad. The item is looked up among the
    // entities still alive, and after PostLoad it must again be carried and hidden, although it
    // was lying in the world just before.
    TEntCharacter* loaded = new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(3001), NewEntityID());
    ReadText(record, [&](TAsciiInFilter& in) { loaded->Load(in); });
    loaded->AddToGame(nullptr);
    loaded->PostLoad();
    ASSERT_TRUE(loaded->IsCarrying(item));
    EXPECT_FALSE(Shown(item));
    loaded->TakeItemInHand(item);
    EXPECT_TRUE(Shown(item));
}

// What carries items takes them in and out of the world with it (a pocket's
// stay out), and its render state reaches them.
TEST_F(CarryAnimationSetsTest, ACarriersWorldAndRenderStateReachItsItems) {
    TEntCharacter* carrier = Added(3001);
    carrier->AddToWorld();
    TEntItem* slung = MadeItem(3101);
    TEntItem* pocket = MadeItem(3102);
    // The slung item is taken in hand and then stowed so that it ends up on its bone, while the
    // other goes directly into the pocket. Only the first may follow the carrier back into the
    // world.
    carrier->AddInventoryItem(slung, 0, kCarriedHand);
    carrier->StowHeldItem(slung);
    carrier->AddInventoryItem(pocket, 0, kCarriedPocket);
    ASSERT_EQ(slung->GetCarryState(), kCarriedVisible);
    carrier->RemoveFromWorld();
    EXPECT_FALSE(Shown(carrier));
    EXPECT_FALSE(Shown(slung));
    carrier->AddToWorld();
    EXPECT_TRUE(Shown(slung));
    EXPECT_FALSE(Shown(pocket));
    TRenderState state("test");
    carrier->SetRenderState(&state);
    // The item gets the very same state object, not a copy.
    EXPECT_EQ(slung->GetClump()->GetRenderState(), &state);
}

// The item's set changes how its carrier stands: in the hand its "carry" is
// the idle (the item keeping step), slung on its bone "attached", and put
// down, the carrier's own idle and bank again.
TEST_F(CarryAnimationSetsTest, AHeldItemsSetGivesTheCarrierItsStanceUntilItIsPutDown) {
    TEntCharacter* carrier = Added(3001);
    TCharacterAnimation* animation = carrier->GetAnimation();
    ASSERT_NE(animation, nullptr);
    const uint32_t carry = TResource::StrToID("carry"), attached = TResource::StrToID("attached");
    auto* item = static_cast<TEntItem*>(CreateEntity(3101, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID()));
    item->AddToGame(nullptr);
    // The carrier's clock is moved away from zero before the item is taken. Afterwards the two
    // carry clocks are compared with each other, since what counts is that they agree, not their
    // value.
    ModelOf(carrier)->Process(GetAnimationTime() + 0.3f);
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    // Index 1 is the carrier's body type, M_M. While the item is held, its set for that type
    // serves as the carrier's override bank, so animations are looked up there first.
    TAnimationSet* set = GetItemMotionSet(item->GetItemDescription(), 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(animation->GetAnimator().GetOverrideBank(), set);
    ASSERT_NE(animation->GetIdle().GetIdleAnimation(), nullptr);
    EXPECT_EQ(animation->GetIdle().GetIdleAnimation()->GetID(), carry);
    TAnimationControl* own = ModelOf(carrier)->GetPlayingAnimation(carry);
    TAnimationControl* its = item->GetClump()->GetAnimationModel()->GetPlayingAnimation(carry);
    ASSERT_NE(own, nullptr) << "the carrier plays carry as its idle";
    ASSERT_NE(its, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(its->mControl), GrannyGetControlRawLocalClock(own->mControl));

    // Stowing removes the override bank, yet the idle still comes from the item's set: only the
    // standing pose changes, and the carrier's other animations are its own again.
    carrier->StowHeldItem(item);
    EXPECT_EQ(item->GetCarryState(), kCarriedVisible);
    EXPECT_EQ(animation->GetAnimator().GetOverrideBank(), nullptr);
    ASSERT_NE(animation->GetIdle().GetIdleAnimation(), nullptr);
    EXPECT_EQ(animation->GetIdle().GetIdleAnimation()->GetID(), attached);

    // The item is taken in hand again so that the drop has both the override bank and the carry
    // idle to undo.
    carrier->TakeItemInHand(item);
    carrier->DropInventoryItem(item);
    EXPECT_EQ(animation->GetAnimator().GetOverrideBank(), nullptr);
    ASSERT_NE(animation->GetIdle().GetIdleAnimation(), nullptr);
    EXPECT_EQ(animation->GetIdle().GetIdleAnimation()->GetID(), TResource::StrToID("idle"));
}

// A character's file that names no motion sets is carried with the pair's
// carrying set, found when first asked for.
TEST_F(CarryAnimationSetsTest, ACharacterWithoutMotionSetLinesIsCarriedWithThePairsSet) {
    // A character's description is also an item description, because characters can be carried.
    // That makes this cast valid and lets GetItemMotionSet serve both.
    auto* body = static_cast<const TEntItemDescription*>(FindEntityDescription(3001));
    constexpr int M_L = 2, M_S = 0;
    EXPECT_EQ(GetItemMotionSet(body, M_L), GetCarryingSet(1, M_L));
    ASSERT_NE(GetItemMotionSet(body, M_L), nullptr);
    EXPECT_EQ(GetItemMotionSet(body, M_S), nullptr) << "no set for that pair";
}

TEST_F(CarryAnimationSetsTest, AnItemWithoutASetForTheCarriersBodyStaysPinnedToTheBone) {
    TEntCharacter* carrier = Added(3003); // M_L: the wrench has a set for M_M only
    carrier->SetPosition(TVector3(5.0f, 1.0f, 0.0f));
    carrier->UpdateTransform();
    TAnimationModel* model = ModelOf(carrier);
    // The translation stands in the fourth row, so this is a hand 1.2 above the character's
    // origin. With the carrier at (5, 1, 0), the item should end up at x = 5 and z = 1.2.
    TMatrix4 hand = TMatrix4::StaticI;
    hand[3][2] = 1.2f;
    model->SetBonePose(model->GetBoneIndex("Bip01 R Hand"), hand, hand);
    auto* item = static_cast<TEntItem*>(CreateEntity(3100, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID()));
    item->AddToGame(nullptr);
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    ASSERT_EQ(carrier->GetItemAttachments().size(), 1u);
    TCharacterAttachment* attachment = carrier->GetItemAttachments()[0];
    // No animation set fits this carrier, so the attachment has to copy the bone's world position
    // on each update, for which the carrier's matrices must have been calculated.
    EXPECT_TRUE(attachment->Update(GetAnimationTime()));
    EXPECT_TRUE(attachment->IsFollowingBone());
    const TVector3& at = item->GetClump()->GetWorldTrans().GetTranslate();
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 1.2f);
    EXPECT_GT(carrier->GetClump()->GetMatrixCalculations(), 0);
}

// A character carried on another model's dummy goes to the dummy where the
// model stands, and takes what it holds along: its item does not stay where
// the character was.
TEST_F(CarryAnimationSetsTest, ACharacterCarriedOnADummyTakesItsHeldItemAlong) {
    mModels["gantry.gr2"] = "Radius=1\nDummy=pos_dummy_hold,3,4,0,0,0,1\n";
    AddCharacterDescription("Filename=gantry.gr2\nAnimationType=M_M\n", 3005);
    TEntCharacter* gantry = Added(3005);
    // The dummy sits at (3, 4, 0) in the model, so with the gantry at x = 10 it stands at (13, 4,
    // 0) in the world. The values checked below come from this sum.
    gantry->SetPosition(TVector3(10.0f, 0.0f, 0.0f));
    gantry->UpdateTransform();
    TEntCharacter* carrier = Added(3003); // the wrench stays pinned to its hand
    auto* item = static_cast<TEntItem*>(CreateEntity(3100, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID()));
    item->AddToGame(nullptr);
    carrier->AddInventoryItem(item, 0, kCarriedHand);
    ASSERT_EQ(carrier->GetItemAttachments().size(), 1u);

    // The effect globals and the effect interface must exist before an effect can be created from
    // its string; they are shut down in the reverse order at the end.
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    auto* attach = dynamic_cast<TSFXAttachToDummy*>(CreateSFXFromString("TSFXAttachToDummy:"));
    ASSERT_NE(attach, nullptr);
    // The test holds a reference of its own, so the effect stays valid until the Release below,
    // which comes before the globals are destroyed.
    attach->AddRef();
    attach->SetEntity(gantry);
    attach->m_iAttachDummy = 0;
    attach->SetCarried(carrier);
    // One Process call must move both: the character to the dummy, and the held item with it in
    // the same step. The effect does not finish afterwards, because it goes on holding the
    // character there.
    attach->Process();
    EXPECT_FALSE(attach->IsFinished());
    EXPECT_FLOAT_EQ(carrier->GetPosition().x, 13.0f);
    const TVector3& at = item->GetClump()->GetWorldTrans().GetTranslate();
    EXPECT_FLOAT_EQ(at.x, 13.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    attach->SetFinished();
    attach->Release();
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
}

} // namespace
