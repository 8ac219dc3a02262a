/*
 * Checks the listener's geometry, the level fade of one world, and the set of 32 worlds that are
 * allocated, faded, stacked and made active. Both fixtures give their object a clock that stands
 * still until ProcessAt sets a time and calls Process, so each fade is checked at exact
 * milliseconds. Setting a level only records a start, a target and a start time; the level itself
 * moves in Process. Allocation, fading and the choice of the active world are separate states, and
 * many tests change one to show that the others stay put.
 */
#include "TarnSound/Managers/SoundWorlds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
// Fades move only when a test moves this clock.
class TManualWorldClock : public TSoundWorldClock {
public:
    uint32_t GetFastTimeStamp() override { return mMilliseconds; }
    uint32_t mMilliseconds = 0;
};

void ExpectVector(const TVector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

class SfxWorldTest : public testing::Test {
protected:
    // The clock goes in before any level changes, because a fade takes its start time from it.
    SfxWorldTest() { mWorld.SetClock(&mClock); }
    void ProcessAt(uint32_t milliseconds) {
        // The time must be set before Process, which works out the level from it. Steps may be of
        // any size, since the level follows from the time elapsed and not from the number of
        // calls.
        mClock.mMilliseconds = milliseconds;
        mWorld.Process();
    }
    // Declared before the world, so it is destroyed after the object that was given its address.
    TManualWorldClock mClock;
    TSfxWorld mWorld;
};

class SoundWorldsTest : public testing::Test {
protected:
    SoundWorldsTest() { mWorlds.SetClock(&mClock); }
    void ProcessAt(uint32_t milliseconds) {
        mClock.mMilliseconds = milliseconds;
        mWorlds.Process();
    }
    TManualWorldClock mClock;
    TSoundWorlds mWorlds;
};
} // namespace

TEST(TSoundListener, NewListenerLooksAlongYWithZUp) {
    TSoundListener listener;
    ExpectVector(listener.GetFrom(), 0, 0, 0);
    ExpectVector(listener.GetTo(), 0, 1, 0);
    ExpectVector(listener.GetUp(), 0, 0, 1);
    // Cross is (From - To) x Up: (0, -1, 0) x (0, 0, 1) = (-1, 0, 0).
    ExpectVector(listener.GetCross(), -1, 0, 0);
}

TEST(TSoundListener, AngleIsAFractionOfATurnFromYTowardsX) {
    struct Case {
        TVector3 to;
        float angle;
    };
    // The angle is that of atan2(x, y) divided by a full turn, with 1 added when negative: (1, 1)
    // gives 45 / 360 = 0.125, and (-1, 1) gives -0.125, which becomes 0.875.
    const Case cases[] = {
        {{0, 1, 0}, 0.0f},   {{1, 0, 0}, 0.25f},  {{0, -1, 0}, 0.5f},
        {{-1, 0, 0}, 0.75f}, {{1, 1, 0}, 0.125f}, {{-1, 1, 0}, 0.875f},
    };
    for (const Case& c : cases) {
        TSoundListener listener;
        listener.Set(TVector3(0, 0, 0), c.to, TVector3(0, 0, 1));
        EXPECT_NEAR(listener.GetListenerAngle(), c.angle, 1e-6f) << c.to.x << "," << c.to.y;
    }
    // Measured from From, not from the origin, and independent of distance.
    TSoundListener listener;
    // To - From is (0, -8, 0), half a turn from Y. Measured from the origin, To alone would give
    // about 0.22.
    listener.Set(TVector3(10, 10, 5), TVector3(10, 2, 5), TVector3(0, 0, 1));
    EXPECT_NEAR(listener.GetListenerAngle(), 0.5f, 1e-6f);
}

TEST(TSoundListener, AngleJustShortOfAFullTurnStaysBelowOne) {
    TSoundListener listener;
    // The raw angle is about -1.6e-10 of a turn. Adding 1 to that in float rounds to exactly 1.0,
    // so the result needs handling beyond the plain wrap to stay below one.
    listener.Set(TVector3(0, 0, 0), TVector3(-1e-9f, 1, 0), TVector3(0, 0, 1));
    EXPECT_GE(listener.GetListenerAngle(), 0.0f);
    EXPECT_LT(listener.GetListenerAngle(), 1.0f);
}

TEST(TSoundListener, CrossIsUnitAndOnlySetOrMakeDeriveIt) {
    TSoundListener listener;
    // From - To = (-5, 0, 0), normalised (-1, 0, 0); x Up (0, 0, 2) = (0, 2, 0).
    listener.Set(TVector3(0, 0, 0), TVector3(5, 0, 0), TVector3(0, 0, 2));
    ExpectVector(listener.GetCross(), 0, 1, 0);
    EXPECT_NEAR(listener.GetListenerAngle(), 0.25f, 1e-6f);

    // SetTo moves the point alone; cross and angle keep their old values until they are derived
    // again.
    listener.SetTo(TVector3(0, -3, 0));
    ExpectVector(listener.GetCross(), 0, 1, 0);
    EXPECT_NEAR(listener.GetListenerAngle(), 0.25f, 1e-6f);

    listener.MakeCross(); // (0, 1, 0) x (0, 0, 2), normalised
    ExpectVector(listener.GetCross(), 1, 0, 0);
    // MakeCross leaves the angle alone, so both Make calls are needed after a single point
    // changes.
    EXPECT_NEAR(listener.GetListenerAngle(), 0.25f, 1e-6f);
    listener.MakeListenerAngle();
    EXPECT_NEAR(listener.GetListenerAngle(), 0.5f, 1e-6f);
}

TEST_F(SfxWorldTest, NewWorldIsAtFullLevelAndStill) {
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 1.0f);
    EXPECT_FALSE(mWorld.IsFading());
    EXPECT_EQ(mWorld.GetFadeDuration(), 1000u);
    ProcessAt(5000);
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 1.0f);
}

TEST_F(SfxWorldTest, SetLevelFadesLinearlyOverOneSecond) {
    mClock.mMilliseconds = 200;
    mWorld.SetLevel(0.0f);
    EXPECT_TRUE(mWorld.IsFading());
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 1.0f); // nothing moves before Process

    ProcessAt(450);
    // 250 of 1000 ms have passed, so a quarter of the way from 1 to 0 is done.
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.75f);
    ProcessAt(1200); // exactly the duration: still on the ramp, at its end
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.0f);
    EXPECT_TRUE(mWorld.IsFading());
    ProcessAt(1201);
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.0f);
    EXPECT_FALSE(mWorld.IsFading());
}

TEST_F(SfxWorldTest, SetLevelMidFadeStartsFromTheCurrentLevel) {
    mWorld.SetLevel(0.0f);
    ProcessAt(500);
    mWorld.SetLevel(1.0f);
    // The new fade starts at 500 ms from 0.5, so 500 ms later it is halfway to 1, at 0.75.
    EXPECT_FLOAT_EQ(mWorld.GetFadeStartLevel(), 0.5f);
    ProcessAt(1000);
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.75f);
}

TEST_F(SfxWorldTest, StartFadeRestartsTowardsTheSameTargetFromTheSameStart) {
    mWorld.SetLevel(0.0f);
    ProcessAt(500);
    ASSERT_FLOAT_EQ(mWorld.GetLevel(), 0.5f);
    // Unlike SetLevel, StartFade keeps the stored start level of 1 instead of taking the current
    // 0.5. The level therefore jumps back up: 500 of 2000 ms gives 0.75.
    mWorld.StartFade(2000);
    EXPECT_FLOAT_EQ(mWorld.GetFadeStartLevel(), 1.0f);
    EXPECT_FLOAT_EQ(mWorld.GetFadeTargetLevel(), 0.0f);
    ProcessAt(1000); // a quarter of the new fade, from the old start level
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.75f);
    ProcessAt(2501);
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.0f);
    EXPECT_FALSE(mWorld.IsFading());
}

TEST_F(SfxWorldTest, ZeroLengthFadeFreezesLevelAndFlag) {
    mWorld.SetLevel(0.0f);
    ProcessAt(300);
    mWorld.StartFade(0);
    // With a duration of 0 the level stays at the 0.7 reached at 300 ms and the flag stays set,
    // whatever time passes. The last stamp lies beyond the range of a signed 32-bit number.
    for (uint32_t t : {300u, 301u, 5000u, 4000000000u}) {
        ProcessAt(t);
        EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.7f);
        EXPECT_TRUE(mWorld.IsFading());
    }
}

TEST_F(SfxWorldTest, FadeAcrossTheTimeStampWrapEndsAfterItsDuration) {
    mClock.mMilliseconds = 0xFFFFFF00u; // 256 ms before the wrap
    mWorld.SetLevel(0.0f);
    // Unsigned subtraction carries over the wrap: 244 - 0xFFFFFF00 is 244 + 256 = 500, half the
    // duration.
    ProcessAt(244); // 500 ms later, past the wrap
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.5f);
    EXPECT_TRUE(mWorld.IsFading());
    ProcessAt(745);
    EXPECT_FLOAT_EQ(mWorld.GetLevel(), 0.0f);
    EXPECT_FALSE(mWorld.IsFading());
}

TEST_F(SoundWorldsTest, InitAllocatesDefaultWorldAndMakesItActive) {
    EXPECT_EQ(mWorlds.GetActiveWorld(), nullptr);
    mClock.mMilliseconds = 70;
    mWorlds.Init();
    EXPECT_EQ(mWorlds.GetDefaultWorldIndex(), 0);
    EXPECT_EQ(mWorlds.GetAllocationMask(), 1u);
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));
    // Init starts a fade on the default world even though it is already at its target of 1.
    EXPECT_TRUE(mWorlds.GetWorld(0)->IsFading());
    EXPECT_FLOAT_EQ(mWorlds.GetWorld(0)->GetFadeTargetLevel(), 1.0f);
    EXPECT_EQ(mWorlds.GetWorld(0)->GetFadeStart(), 70u);
    EXPECT_GE(mWorlds.GetStackCapacity(), 32u);
}

TEST_F(SoundWorldsTest, InitTakesTheLowestFreeWorld) {
    mWorlds.AllocateWorld();
    mWorlds.AllocateWorld();
    mWorlds.FreeWorld(0);
    mWorlds.Init();
    EXPECT_EQ(mWorlds.GetDefaultWorldIndex(), 0);
    // World 1 is still taken and Init took the freed world 0, so bits 0 and 1 make 3.
    EXPECT_EQ(mWorlds.GetAllocationMask(), 3u);

    TSoundWorlds worlds;
    for (int i = 0; i < 3; ++i) worlds.AllocateWorld();
    worlds.Init();
    EXPECT_EQ(worlds.GetDefaultWorldIndex(), 3);
    EXPECT_EQ(worlds.GetActiveWorld(), worlds.GetWorld(3));
}

TEST_F(SoundWorldsTest, AllocationTakesLowestFreeAndStopsAtThirtyTwo) {
    for (int i = 0; i < TSoundWorlds::kNumWorlds; ++i) EXPECT_EQ(mWorlds.AllocateWorld(), i);
    EXPECT_EQ(mWorlds.GetAllocationMask(), 0xFFFFFFFFu);
    // A full set also answers 0, the index of an existing world, and leaves the mask unchanged.
    EXPECT_EQ(mWorlds.AllocateWorld(), 0);
    EXPECT_EQ(mWorlds.GetAllocationMask(), 0xFFFFFFFFu);

    mWorlds.FreeWorld(31);
    mWorlds.FreeWorld(7);
    EXPECT_EQ(mWorlds.GetAllocationMask(), 0x7FFFFF7Fu);
    EXPECT_EQ(mWorlds.AllocateWorld(), 7);
    EXPECT_EQ(mWorlds.AllocateWorld(), 31);
}

TEST_F(SoundWorldsTest, FreeWorldLeavesTheWorldAsItIs) {
    mWorlds.Init();
    int index = mWorlds.AllocateWorld();
    mWorlds.RemoveWorld(index);
    // Freeing returns the index but does not touch the fade, so a world that was just removed
    // still fades out.
    mWorlds.FreeWorld(index);
    EXPECT_TRUE(mWorlds.GetWorld(index)->IsFading());
    EXPECT_FLOAT_EQ(mWorlds.GetWorld(index)->GetFadeTargetLevel(), 0.0f);
}

TEST_F(SoundWorldsTest, AddAndRemoveFadeWorldsAndOnlyAddChangesTheActiveOne) {
    mWorlds.Init();
    ProcessAt(2000);
    mWorlds.RemoveWorld(0);
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));
    // World 4 was not allocated: AddWorld works on any valid index and does not touch the
    // allocation mask.
    mWorlds.AddWorld(4);
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(4));

    ProcessAt(2500);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(0), 0.5f);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(4), 1.0f); // already there: stays
    ProcessAt(3001);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(0), 0.0f);

    mWorlds.AddWorld(0);
    // World 0 starts again from 0 at 3001 ms, so 250 ms later it stands at 0.25.
    ProcessAt(3251);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(0), 0.25f);
}

TEST_F(SoundWorldsTest, SetActiveWorldsFadesMaskInAndTheRestOut) {
    mWorlds.Init();
    mWorlds.SetActiveWorlds((1u << 2) | (1u << 5));
    // With several bits set, the highest one becomes the active world.
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(5));
    ProcessAt(1001);
    for (int i = 0; i < TSoundWorlds::kNumWorlds; ++i)
        EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(i), (i == 2 || i == 5) ? 1.0f : 0.0f) << "world " << i;

    // Bit 31 is a world like any other.
    mWorlds.SetActiveWorlds(1u << 31);
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(31));
}

TEST_F(SoundWorldsTest, EmptyMaskFadesAllOutAndKeepsTheActiveWorld) {
    mWorlds.Init();
    mWorlds.AddWorld(3);
    mWorlds.SetActiveWorlds(0);
    // An empty mask has no highest bit to choose, so the active world stays even while it fades to
    // silence.
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(3));
    ProcessAt(1001);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(3), 0.0f);
}

TEST_F(SoundWorldsTest, SetDefaultWorldActiveUsesTheDefaultWorldsBit) {
    mWorlds.AllocateWorld();
    mWorlds.Init(); // default world 1
    mWorlds.AddWorld(6);
    // The mask must be 1 << 1 = 2. Using the index 1 itself as the mask would pick world 0, which
    // is why the default is not world 0 here.
    mWorlds.SetDefaultWorldActive();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(1));
    ProcessAt(1001);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(1), 1.0f);
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(6), 0.0f);
}

TEST_F(SoundWorldsTest, PushNullThenPopRestoresWithoutFading) {
    mWorlds.Init();
    ProcessAt(2000);
    mWorlds.AddWorld(3);
    // Lets the fades from Init and AddWorld run out, so a fading flag seen below could come only
    // from Push or Pop.
    ProcessAt(4000);
    const float level3 = mWorlds.GetWorldLevel(3);

    mWorlds.Push(nullptr);
    // A null push stands for the default world.
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));
    mWorlds.Pop();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(3));
    EXPECT_EQ(mWorlds.GetStackDepth(), 0u);
    for (int i : {0, 3}) EXPECT_FALSE(mWorlds.GetWorld(i)->IsFading()) << "world " << i;
    EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(3), level3);
}

TEST_F(SoundWorldsTest, NestedPushesUnwindInOrderAndGrowPastTheReserve) {
    mWorlds.Init();
    mWorlds.Push(mWorlds.GetWorld(1));
    mWorlds.Push(mWorlds.GetWorld(2));
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(2));
    mWorlds.Pop();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(1));
    mWorlds.Pop();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));

    // 40 entries go past the 32 that Init is known to reserve, so the stack has to grow without
    // losing any.
    for (int i = 0; i < 40; ++i) mWorlds.Push(mWorlds.GetWorld(i % 32));
    EXPECT_EQ(mWorlds.GetStackDepth(), 40u);
    for (int i = 39; i >= 1; --i) {
        mWorlds.Pop();
        // Undoing push i brings back the world of push i - 1: after the first pop that is 38 % 32
        // = 6.
        EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld((i - 1) % 32));
    }
    mWorlds.Pop();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));
}

TEST_F(SoundWorldsTest, PopWithNothingPushedChangesNothing) {
    mWorlds.Init();
    mWorlds.AddWorld(2);
    mWorlds.Pop();
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(2));
}

TEST_F(SoundWorldsTest, ListenerBelongsToTheActiveWorld) {
    TVector3 up(0, 0, 1);
    mWorlds.SetListener(TVector3(1, 2, 3), TVector3(1, 3, 3), up); // no active world: ignored
    // Without an active world the caller gets a reference to a fallback vector, which must read as
    // zero again on each call.
    TVector3& none = mWorlds.GetListenerPosition();
    ExpectVector(none, 0, 0, 0);
    none.Set(9, 9, 9); // a caller scribbling on the fallback does not stick
    ExpectVector(mWorlds.GetListenerPosition(), 0, 0, 0);

    mWorlds.Init();
    mWorlds.SetListener(TVector3(1, 2, 3), TVector3(2, 2, 3), up);
    ExpectVector(mWorlds.GetListenerPosition(), 1, 2, 3);
    EXPECT_NEAR(mWorlds.GetWorld(0)->GetListener().GetListenerAngle(), 0.25f, 1e-6f);

    mWorlds.Push(mWorlds.GetWorld(4));
    // The push changes which listener is read; world 0 keeps its own and shows it again after the
    // pop.
    ExpectVector(mWorlds.GetListenerPosition(), 0, 0, 0); // world 4's own new listener
    mWorlds.Pop();
    ExpectVector(mWorlds.GetListenerPosition(), 1, 2, 3);
}

TEST_F(SoundWorldsTest, OutOfRangeIndicesAreIgnored) {
    mWorlds.Init();
    // The values lie just below the range, just above it and far beyond. Shifting a 32-bit value
    // by 32 is undefined and can act like a shift by 0, so an unchecked FreeWorld(32) could clear
    // world 0's bit.
    for (int bad : {-1, 32, 1000}) {
        EXPECT_EQ(mWorlds.GetWorld(bad), nullptr);
        EXPECT_FLOAT_EQ(mWorlds.GetWorldLevel(bad), 0.0f);
        mWorlds.AddWorld(bad);
        mWorlds.RemoveWorld(bad);
        mWorlds.FreeWorld(bad);
    }
    EXPECT_EQ(mWorlds.GetActiveWorld(), mWorlds.GetWorld(0));
    EXPECT_EQ(mWorlds.GetAllocationMask(), 1u);
}
