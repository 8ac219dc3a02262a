// The Anim action: playing, finishing into the animation's end pose, the
// object created for the animation, interruption and the record.
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/CharacterAttachment.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace animtest;

// Each test runs one animation action on a character and reads the outcome from the character, its
// model, its inventory and its attachments. SetUp extends the walker model's text with three
// animations and registers the description of the object that one of them creates. A test then
// adds a character, queues the action, sets the root bone's pose where the end position matters,
// and steps time with Run. Queueing alone already starts the animation and takes the idle off, so
// several checks stand before the first Run.
constexpr uint32_t kWrenchDescription = 3100;

class EntityActionAnimTest : public CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        // The third field of an animation line is its flags in hexadecimal: 40 gives "spin" the
        // flag 0x40 and 100 gives "fetch" 0x100. The fourth is the description ID of the object to
        // create, so the 3100 here must stay equal to kWrenchDescription.
        mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=salute,1\nAnimation=spin,1,40\n"
                                                            "Animation=fetch,1,100,3100\n";
        auto* wrench = new TEntItemDescription;
        wrench->SetDescriptionID(kWrenchDescription);
        ReadText("ItemVisiblyCarried=true\n", [&](TAsciiInFilter& in) { wrench->ReadAscii(in); });
        GetEntityDescriptions()->Insert(wrench);
    }
    // The root bone ends the animation at (x, y, z), turned about the axis.
    static void SetRootPose(TEntCharacter* character, const TVector3& at, const TVector3& axis, float angle) {
        TAnimationModel* model = ModelOf(character);
        TMatrix4 pose;
        // The rotation fills the matrix first and the position is then written into the fourth
        // row, which holds the translation, so nothing the call writes can replace it.
        TQuaternion(axis, angle).ToRotationMatrix(&pose);
        pose[3][0] = at.x, pose[3][1] = at.y, pose[3][2] = at.z;
        model->SetBonePose(model->GetBoneIndex("Bip01"), pose, pose);
    }
    // Moves the clock, then updates the character once, so the whole time arrives in a single
    // update. Run(character, 1.2) therefore jumps past the end of a one-second animation in one
    // go.
    static void Run(TEntCharacter* character, double seconds) {
        Frame(seconds);
        character->Process();
    }
};

TEST_F(EntityActionAnimTest, AMissingAnimationCompletesAtTheFirstUpdateAndBringsBackTheIdle) {
    TEntCharacter* character = Added();
    character->QueueAction(new TCEntityActionAnim(ID("no_such_anim"), 0), 0);
    // The idle is off from the moment of queueing, even though no animation with this ID can play;
    // the action still needs one update to end and give the idle back.
    EXPECT_FALSE(character->GetAnimation()->GetIdle().IsEnabled());
    Run(character, 0.05);
    EXPECT_FALSE(character->HasActions());
    EXPECT_TRUE(character->GetAnimation()->GetIdle().IsEnabled());
    EXPECT_TRUE(ModelOf(character)->IsPlaying(ID("idle")));
}

TEST_F(EntityActionAnimTest, APlainAnimationRunsToItsEnd) {
    TEntCharacter* character = Added();
    character->QueueAction(new TCEntityActionAnim(ID("salute"), 0), 0);
    EXPECT_TRUE(ModelOf(character)->IsPlaying(ID("salute")));
    EXPECT_FALSE(character->GetAnimation()->GetIdle().IsEnabled());
    Run(character, 0.5);
    EXPECT_TRUE(character->HasActions());
    Run(character, 0.6);
    // The clock stands at 0.5 + 0.6 = 1.1 seconds, past the animation's end. The short extra frame
    // leaves room for an action that drops out one update after its animation has stopped.
    Run(character, 0.05);
    EXPECT_FALSE(character->HasActions());
    EXPECT_FALSE(ModelOf(character)->IsPlaying(ID("salute")));
}

// A game loaded from a save runs on a clock that started with the program,
// far behind the one the saved game ran on: an animation must take the same
// frames at any reading of the clock.
TEST_F(EntityActionAnimTest, AnAnimationTakesTheSameFramesEarlyAndLateInTheGame) {
    std::vector<int> frames;
    // Near 100000 a 32-bit float can only step by 1/128 of a second, so absolute time kept in one
    // would round the 0.1 second frames below and could change their count.
    for (double start : {0.0, 100000.1}) {
        // The time is given in whole microseconds, so 100000.1 seconds becomes 100000100000.
        GetGameTimer().SetTime(TTime(int64_t(start * 1e6)));
        GetGameTimer().ResetFrame();
        TEntCharacter* character = Added();
        character->QueueAction(new TCEntityActionAnim(ID("salute"), 0), 0);
        int count = 0;
        // The limit of 30 keeps an action that never ends from hanging the test; the count would
        // then be 30 and fail the check for 10.
        while (character->HasActions() && count < 30) {
            Run(character, 0.1);
            ++count;
        }
        frames.push_back(count);
        character->Destroy();
    }
    // Ten frames of 0.1 seconds make up the animation's length of 1, so the action has to end in
    // the very frame that reaches the end, not in the one after it.
    EXPECT_EQ(frames[0], 10);
    EXPECT_EQ(frames[1], frames[0]);
}

TEST_F(EntityActionAnimTest, TheEndPoseMovesAndTurnsTheCharacter) {
    // The character starts at (1, 1, 0.25) and the root ends at (2, 3, 0.7) from it. With 0x80 the
    // floor offset is added, 1 + 2 = 3 and 1 + 3 = 4. The root's own height of 0.7 must not show
    // up in any result: the height is either the one given to the action or the character's old
    // one.
    struct {
        int32_t mFlags;
        float mSetHeight;
        TVector3 mExpected;
    } cases[] = {
        {0x80, 1.5f, TVector3(3.0f, 4.0f, 1.5f)},      // at SetHeight
        {0x80, -FLT_MAX, TVector3(3.0f, 4.0f, 0.25f)}, // unset: keeps its height
        {0x40, -FLT_MAX, TVector3(1.0f, 1.0f, 0.25f)}, // turns only
    };
    for (const auto& c : cases) {
        TEntCharacter* character = Added(TVector3(1.0f, 1.0f, 0.25f));
        character->QueueAction(new TCEntityActionAnim(ID("salute"), c.mFlags, 0, c.mSetHeight), 0);
        // The root ends 2, 3 from the character, tilted and turned a quarter.
        TVector3 axis(0.3f, 0.2f, 1.0f);
        // A quaternion built from an axis and an angle is a pure rotation only if the axis has
        // unit length.
        axis.Norm();
        // The pose has to stand before Run, because the single 1.2 second frame finishes the
        // animation and applies the root's pose.
        SetRootPose(character, TVector3(2.0f, 3.0f, 0.7f), axis, 1.5708f);
        Run(character, 1.2);
        EXPECT_FALSE(character->HasActions()) << c.mFlags;
        const TVector3& at = character->GetPosition();
        EXPECT_NEAR(at.x, c.mExpected.x, 1e-4f) << c.mFlags;
        EXPECT_NEAR(at.y, c.mExpected.y, 1e-4f) << c.mFlags;
        EXPECT_NEAR(at.z, c.mExpected.z, 1e-4f) << c.mFlags;
        // The axis leans, so the root's quaternion has x and y parts, and the exact zeros show
        // that the lean is dropped. Its w is about 0.707 and its z about 0.665; keeping these
        // without rescaling would give squares summing to about 0.94, which the unit length check
        // rejects.
        if (c.mFlags & 0x40) {
            const TQuaternion& q = character->GetOrientation();
            EXPECT_EQ(q.x, 0.0f);
            EXPECT_EQ(q.y, 0.0f);
            EXPECT_NEAR(q.w * q.w + q.z * q.z, 1.0f, 1e-5f);
            EXPECT_GT(std::fabs(q.z), 0.5f) << "the turn about the vertical axis remains";
        }
        EXPECT_FALSE(ModelOf(character)->IsPlaying(ID("salute"))) << "stopped after the end pose";
        character->Destroy();
    }
}

TEST_F(EntityActionAnimTest, TheStoredAnimationsFlagsJoinTheActions) {
    // "spin" carries 0x40 itself: the action holds it on its last frame and turns.
    TEntCharacter* character = Added();
    // The action itself gets no flags, so the turn checked below can only come from the 0x40 in
    // the model's line for "spin".
    character->QueueAction(new TCEntityActionAnim(ID("spin"), 0), 0);
    SetRootPose(character, TVector3(0, 0, 0), TVector3(0, 0, 1), 3.14159f);
    Run(character, 0.5);
    EXPECT_TRUE(character->HasActions());
    Run(character, 1.0);
    EXPECT_FALSE(character->HasActions());
    // Half a turn about the vertical axis has z = sin(90 degrees) = 1. The sign is left out
    // because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(character->GetOrientation().z), 1.0f, 1e-4f);
}

TEST_F(EntityActionAnimTest, TheObjectIsCreatedOnceEvenWhenTheAnimationStartsAgain) {
    TEntCharacter* character = Added();
    // "fetch" names the object in its text (0x100); 0x40 holds it on its last frame.
    auto* action = new TCEntityActionAnim(ID("fetch"), 0x40);
    character->QueueAction(action, 0);
    // The object exists as soon as the action is queued, before any frame has run. The action was
    // given no entity ID and has taken 3100 from the animation's own line.
    EXPECT_TRUE(action->HasCreatedAttachment());
    EXPECT_EQ(action->GetEntityID(), kWrenchDescription);
    ASSERT_EQ(character->GetInventory().size(), 1u);
    TEntItem* wrench = character->GetInventory()[0];
    // This reference keeps the object readable after the character has let it go, so that
    // IsDestroyed can be asked at the end; the Release on the last line gives it back.
    wrench->AddRef();
    EXPECT_EQ(wrench->GetCarryState(), kCarriedHand);
    ASSERT_EQ(character->GetItemAttachments().size(), 1u);
    EXPECT_NE(dynamic_cast<TAnimationAttachment*>(character->GetItemAttachments()[0]), nullptr);

    std::string record = WriteText([&](TAsciiOutFilter& out) { character->Save(out); });
    EXPECT_NE(record.find("State=3\nAssociatedAnimID=" + std::to_string(ID("fetch")) + "\n"), std::string::npos)
        << record;

    // Stopped from outside: the action plays it again without a second object.
    ModelOf(character)->StopAnimation(ID("fetch"));
    Run(character, 0.05);
    EXPECT_TRUE(ModelOf(character)->IsPlaying(ID("fetch")));
    EXPECT_EQ(character->GetInventory().size(), 1u);

    // The object exists for the animation only: it goes when the animation ends.
    Run(character, 1.2);
    Run(character, 0.05);
    EXPECT_FALSE(character->HasActions());
    EXPECT_TRUE(character->GetInventory().empty());
    EXPECT_TRUE(character->GetItemAttachments().empty());
    EXPECT_TRUE(wrench->IsDestroyed());
    wrench->Release();
}

// An animation ID is a name hash over all 32 bits. The record of a character
// that holds the object of an animation whose ID lies above 2^31 gives it
// back as that animation's object, which goes when the animation ends.
TEST_F(EntityActionAnimTest, AnObjectOfAnAnimationWithAHighIDIsReadBackAsThatAnimationsAndGoesAtItsEnd) {
    std::string name;
    // Tries "writing0", "writing1" and so on until the hash has its top bit set, so that the ID
    // does not fit a signed 32-bit number. The test for an empty name makes the loop run at least
    // once.
    for (int i = 0; name.empty() || ID(name.c_str()) < 0x80000000u; ++i) name = "writing" + std::to_string(i);
    // The line has to be in the model's text before the writer is added, since the action looks
    // the animation up on that character.
    mModels["walker.gr2"] += "Animation=" + name + ",1,100,3100\n";
    TEntCharacter* writer = Added();
    writer->QueueAction(new TCEntityActionAnim(ID(name.c_str()), 0), 0);
    ASSERT_EQ(writer->GetInventory().size(), 1u);
    const std::string held = "Item=" + std::to_string(writer->GetInventory()[0]->GetEntityID()) + "\n";
    std::string record = WriteText([&](TAsciiOutFilter& out) { writer->Save(out); });
    ASSERT_NE(record.find(held), std::string::npos) << record;
    ASSERT_NE(record.find("AssociatedAnimID=" + std::to_string(ID(name.c_str())) + "\n"), std::string::npos);

    // The same record for another character, holding an object of its own.
    auto* object = dynamic_cast<TEntItem*>(
        CreateEntity(kWrenchDescription, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(object, nullptr);
    object->AddToGame(nullptr);
    object->AddRef();
    // Without this swap the record would name the object that the writer still holds, and two
    // characters would claim the same one.
    record.replace(record.find(held), held.size(), "Item=" + std::to_string(object->GetEntityID()) + "\n");
    TEntCharacter* loaded = MakeCharacter();
    ReadText(record, [&](TAsciiInFilter& in) { ASSERT_TRUE(bool(loaded->Load(in))); });
    loaded->AddToGame(nullptr);
    // By now the object named in the record is in the game under its own ID, so the loaded
    // character can be joined to it.
    ASSERT_TRUE(bool(loaded->PostLoad()));
    ASSERT_EQ(loaded->GetItemAttachments().size(), 1u);
    auto* attachment = dynamic_cast<TAnimationAttachment*>(loaded->GetItemAttachments()[0]);
    ASSERT_NE(attachment, nullptr) << "still the animation's object";
    EXPECT_EQ(attachment->GetAnimationID(), ID(name.c_str()));

    // At most 40 frames of 0.05 seconds, or 2 seconds, which is twice the animation's length.
    for (int frame = 0; frame < 40 && loaded->HasActions(); ++frame) Run(loaded, 0.05);
    Run(loaded, 0.05);
    EXPECT_TRUE(loaded->GetInventory().empty()) << "it goes with the animation";
    EXPECT_TRUE(object->IsDestroyed());
    object->Release();
}

TEST_F(EntityActionAnimTest, AnInterruptionAppliesTheEndPoseOnlyWhenAsked) {
    for (bool always : {false, true}) {
        TEntCharacter* character = Added(TVector3(0.0f, 0.0f, 0.0f));
        // 0x880 joins 0x80, which moves the character to the end position, with 0x800, which sets
        // the clump flag 0x02. The root pose below has height 0, so a height of 2 can only come
        // from the action's own value.
        character->QueueAction(new TCEntityActionAnim(ID("salute"), 0x880, 0, 2.0f, always), 0);
        EXPECT_EQ(character->GetClump()->GetClumpFlags() & 0x02, 0x02u);
        SetRootPose(character, TVector3(1.0f, 0.0f, 0.0f), TVector3(0, 0, 1), 0.0f);
        Run(character, 0.3);
        // Only 0.3 of the animation's 1 second has passed, so this cuts it off midway. The idle,
        // the model and the clump flag must be restored in both cases; only the move depends on
        // the last constructor argument.
        character->ClearActions(2);
        EXPECT_FLOAT_EQ(character->GetPosition().z, always ? 2.0f : 0.0f) << always;
        EXPECT_TRUE(character->GetAnimation()->GetIdle().IsEnabled());
        EXPECT_FALSE(ModelOf(character)->IsPlaying(ID("salute")));
        EXPECT_EQ(character->GetClump()->GetClumpFlags() & 0x02, 0u);
        character->Destroy();
    }
}

// Here the animation runs out by itself, where the test above interrupts it; the clump flag must
// be cleared on both ways out.
TEST_F(EntityActionAnimTest, TheClumpFlagIsSetWhileA0x800AnimationPlays) {
    TEntCharacter* character = Added();
    character->QueueAction(new TCEntityActionAnim(ID("salute"), 0x800), 0);
    EXPECT_EQ(character->GetClump()->GetClumpFlags() & 0x02, 0x02u);
    Run(character, 1.2);
    Run(character, 0.05);
    EXPECT_EQ(character->GetClump()->GetClumpFlags() & 0x02, 0u);
}

TEST_F(EntityActionAnimTest, TheRecordRoundTrips) {
    TCEntityActionAnim action(0x9abcdef0u, 0x882, 17, 1.5f, true);
    std::string text = WriteText([&](TAsciiOutFilter& out) { action.Save(out); });
    // The ID is written as a signed number: 0x9abcdef0 is 2596069104, and less 2^32 that is
    // -1698898192. The flags are written in decimal, 0x882 = 2048 + 128 + 2 = 2178.
    EXPECT_EQ(text, "EntityActionState=0\nAnimID=-1698898192\nFlags=2178\nEntityID=17\nCreatedAttachment=false\n"
                    "SetHeight=1.500000\nAlwaysFinishedTransform=true\n");
    TCEntityActionAnim loaded;
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(loaded.Load(in)); });
    EXPECT_EQ(loaded.GetAnimID(), 0x9abcdef0u);
    EXPECT_EQ(loaded.GetFlags(), 0x882);
    EXPECT_EQ(loaded.GetEntityID(), 17u);
    EXPECT_FLOAT_EQ(loaded.GetHeight(), 1.5f);
    EXPECT_TRUE(loaded.GetAlwaysFinishedTransform());
    // Saving the loaded action again and comparing the whole text also covers the fields that are
    // not read through a getter above, such as the state and CreatedAttachment.
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { loaded.Save(out); }), text);
    EXPECT_EQ(loaded.GetDebugString(), "Anim(9abcdef0)");
}

TEST_F(EntityActionAnimTest, AQueuedActionKeepsItsAnimationRetained) {
    TEntCharacter* character = Added();
    // Both counts are compared with their values before queueing, because the model may already
    // hold references of its own. Clearing the action before its end must give back exactly the
    // one it took.
    int before = GetRetainedAnimationCount();
    const TStoredAnimation* salute = character->FindAnimation(ID("salute"));
    int32_t references = salute->GetCacheNode()->GetRefCount();
    character->QueueAction(new TCEntityActionAnim(ID("salute"), 0), 0);
    EXPECT_EQ(GetRetainedAnimationCount(), before + 1);
    EXPECT_EQ(salute->GetCacheNode()->GetRefCount(), references + 1);
    character->ClearActions(2);
    EXPECT_EQ(GetRetainedAnimationCount(), before);
    EXPECT_EQ(salute->GetCacheNode()->GetRefCount(), references);
}

} // namespace
