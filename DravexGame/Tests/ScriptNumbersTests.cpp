// The number elements of the scripts: comparisons, the parameter
// difference, resource equality, and the effects that make numbers and do
// wrapping 32-bit arithmetic on them.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// Each entry builds one network holding a single percept or effect, found by the name in the first
// argument. `$0` and `$1` take the parameters a test passes to Start and `@R0` to `@R2` its
// resource slots, in the order of the two lists. Perceive then runs the percept and returns its
// float, or Execute runs the effect and returns its status.
const std::string kNetworks = ElementNetwork("Difference", "When=TATNPerceptParameterDifference $0 $1 -> A") +
                              ElementNetwork("Equals", "When=TATNPerceptNumberEquals $0 @R0 -> A") +
                              ElementNetwork("Less", "When=TATNPerceptNumberLessThan $0 @R0 -> A") +
                              ElementNetwork("Greater", "When=TATNPerceptNumberGreaterThan $0 @R0 -> A") +
                              ElementNetwork("Same", "When=TATNPerceptResourcesEqual @R0 @R1 -> A") +
                              ElementNetwork("SameNoSlots", "When=TATNPerceptResourcesEqual -> A") +
                              ElementNetwork("Create", "Effect=TATNEffectCreateNumber $0 @R0") +
                              ElementNetwork("Random", "Effect=TATNEffectCreateRandomNumber $0 $1 @R0") +
                              ElementNetwork("AddTo", "Effect=TATNEffectAddToNumber $0 @R0") +
                              ElementNetwork("SubtractFrom", "Effect=TATNEffectSubtractFromNumber $0 @R0") +
                              ElementNetwork("Add", "Effect=TATNEffectAddNumbers @R0 @R1 @R2") +
                              ElementNetwork("Subtract", "Effect=TATNEffectSubtractNumbers @R0 @R1 @R2") +
                              ElementNetwork("Multiply", "Effect=TATNEffectMultiplyNumbers @R0 @R1 @R2") +
                              ElementNetwork("Divide", "Effect=TATNEffectDivideNumbers @R0 @R1 @R2");

class ScriptNumbersTest : public scripttest::TElementFixture {
protected:
    ScriptNumbersTest() : TElementFixture(kNetworks) {}
};

// The slot's number is the left operand and the parameter the right one: "Less" with 4 in the slot
// and 5 as parameter gives 1. Equal values give 0 for both strict comparisons.
TEST_F(ScriptNumbersTest, ComparisonsTestTheNumberAgainstTheParameter) {
    struct TCase {
        const char* mNetwork;
        int32_t mValue;
        int32_t mCompareTo;
        float mExpected;
    };
    // The row INT_MIN < INT_MAX rules out a comparison by subtraction: in 32 bits INT_MIN -
    // INT_MAX wraps to 1, which would read as greater.
    const TCase cases[] = {
        {"Equals", 5, 5, 1.0f},  {"Equals", 5, 6, 0.0f},  {"Equals", -1, -1, 1.0f},
        {"Less", 4, 5, 1.0f},    {"Less", 5, 5, 0.0f},    {"Less", INT_MIN, INT_MAX, 1.0f},
        {"Greater", 6, 5, 1.0f}, {"Greater", 5, 5, 0.0f}, {"Greater", -3, -4, 1.0f},
    };
    for (const TCase& c : cases) {
        TATNAgent* agent = Start(c.mNetwork, {Number(c.mValue)}, {c.mCompareTo});
        EXPECT_EQ(Perceive(agent), c.mExpected) << c.mNetwork << " " << c.mValue << " " << c.mCompareTo;
    }
}

// An empty slot and a slot holding another type are told apart by their messages. The calls sit in
// lambdas so that ThrownMessage can run them and catch what they throw.
TEST_F(ScriptNumbersTest, ComparisonsNeedANumber) {
    TATNAgent* empty = Start("Less", {}, {1});
    EXPECT_EQ(ThrownMessage([&] { Perceive(empty); }), "resource Number not found");
    TATNAgent* timer = Start("Greater", {Timer()}, {1});
    EXPECT_EQ(ThrownMessage([&] { Perceive(timer); }), "resource Number could not be cast to type TCNumberATNResource");
}

// The subtraction is done in 32-bit integers and converted to float afterwards. INT_MIN - 1 wraps
// to INT_MAX, which as a float is 2147483648; a subtraction done in floats would give the negative
// of that. Both sides of the check round alike, so the exact comparison holds.
TEST_F(ScriptNumbersTest, ParameterDifferenceIsAWrappingIntegerDifference) {
    EXPECT_EQ(Perceive(Start("Difference", {}, {5, 7})), -2.0f);
    EXPECT_EQ(Perceive(Start("Difference", {}, {INT_MIN, 1})), float(INT_MAX));
    EXPECT_EQ(Perceive(Start("Difference", {}, {})), 0.0f) << "missing parameters read as 0";
}

// Equality depends on the type: numbers compare by value, timers by identity, so two separate
// timers differ while one timer equals itself. Mixed types and an empty slot on either side give 0
// and do not throw.
TEST_F(ScriptNumbersTest, ResourcesAreEqualByTheirOwnTest) {
    TCTimerATNResource* timer = Timer();
    TCNumberATNResource* seven = Number(7);
    struct TCase {
        const char* mWhat;
        TATNObject* mFirst;
        TATNObject* mSecond;
        float mExpected;
    };
    const TCase cases[] = {
        {"two numbers of one value", seven, Number(7), 1.0f},
        {"two numbers of two values", seven, Number(8), 0.0f},
        {"two timers", timer, Timer(), 0.0f},
        {"one timer twice", timer, timer, 1.0f},
        {"a number and a timer", seven, timer, 0.0f},
        {"an empty First", nullptr, seven, 0.0f},
        {"an empty Second", seven, nullptr, 0.0f},
    };
    for (const TCase& c : cases) EXPECT_EQ(Perceive(Start("Same", {c.mFirst, c.mSecond})), c.mExpected) << c.mWhat;
    // This network names no slots at all, so the percept must cope with an empty resource list and
    // not only with empty slots.
    EXPECT_EQ(Perceive(Start("SameNoSlots")), 0.0f) << "an element given no resources";
}

TEST_F(ScriptNumbersTest, CreateNumberFillsAnEmptySlotOnceAndThenReusesTheNumber) {
    TATNAgent* agent = Start("Create", {}, {42});
    // Counted after Start, so that whatever starting the agent adds is already in and the
    // difference is what Execute alone created.
    const int before = ContainerSize();
    EXPECT_EQ(Execute(agent), kEffectDone);
    EXPECT_EQ(ContainerSize(), before + 1);
    auto* made = AsNumberResource(Slot(agent, 0)->GetData());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mValue, 42);
    // Clearing the value makes the second run visible: without this the 42 of the first run would
    // pass the last check even if Execute did nothing.
    made->mValue = 0;
    EXPECT_EQ(Execute(agent), kEffectDone);
    EXPECT_EQ(ContainerSize(), before + 1);
    EXPECT_EQ(Slot(agent, 0)->GetData(), made);
    EXPECT_EQ(made->mValue, 42);

    // Anything else in the slot is replaced, not written over.
    TCTimerATNResource* timer = Timer(300);
    timer->AddRef(); // the test looks at it after the slot let it go
    TATNAgent* overTimer = Start("Create", {timer}, {9});
    Execute(overTimer);
    ASSERT_NE(AsNumberResource(Slot(overTimer, 0)->GetData()), nullptr);
    EXPECT_EQ(AsNumberResource(Slot(overTimer, 0)->GetData())->mValue, 9);
    // Still 300, so the 9 went into a new number and the old timer was only let go.
    EXPECT_EQ(timer->GetElapsedMilliseconds(), 300);
    // Balances the AddRef above; the timer must not be used after this.
    timer->Release();
}

// Both ends of the range belong to it. When the minimum is not below the maximum, the minimum is
// the answer and the generator is left alone: 7..3 gives 7.
TEST_F(ScriptNumbersTest, RandomNumbersFallInTheRangeAndDrawOnlyWhenItIsOpen) {
    struct TCase {
        int32_t mMinimum;
        int32_t mMaximum;
        bool mDraws;
    };
    const TCase cases[] = {{5, 5, false}, {7, 3, false}, {1, 6, true}, {-10, 10, true}, {INT_MIN, INT_MAX, true}};
    for (const TCase& c : cases) {
        // The game's generator and the local one start from the same default state, so they run in
        // step as long as both are drawn from equally often.
        GetGameRandom() = TMTRand();
        TMTRand expected;
        TATNAgent* agent = Start("Random", {}, {c.mMinimum, c.mMaximum});
        EXPECT_EQ(Execute(agent), kEffectDone);
        auto* number = AsNumberResource(Slot(agent, 0)->GetData());
        ASSERT_NE(number, nullptr);
        int32_t value = c.mMinimum;
        if (c.mDraws) {
            uint32_t y = expected.iRand32();
            // Unsigned arithmetic keeps the width defined for wide ranges: 1..6 gives 6 and
            // -10..10 gives 21. INT_MIN..INT_MAX has 2^32 values, which wraps to 0; the draw is
            // then taken whole, as a remainder by 0 is undefined.
            uint32_t width = uint32_t(c.mMaximum) - uint32_t(c.mMinimum) + 1u;
            value = int32_t(uint32_t(c.mMinimum) + (width == 0 ? y : y % width));
        }
        EXPECT_EQ(number->mValue, value) << c.mMinimum << ".." << c.mMaximum;
        // The next draws agree only if the effect consumed as many as the local generator did: one
        // for an open range, none otherwise.
        EXPECT_EQ(GetGameRandom().iRand32(), expected.iRand32()) << "one draw or none, " << c.mMinimum;
    }
}

TEST_F(ScriptNumbersTest, AddingToANumberWraps) {
    struct TCase {
        const char* mNetwork;
        int32_t mValue;
        int32_t mParameter;
        int32_t mExpected;
    };
    // The parameter is taken from the number, not the other way round: 5 and 8 give -3. The
    // INT_MAX and INT_MIN rows step over the end of the range and come out at the other end.
    const TCase cases[] = {{"AddTo", 5, 3, 8},
                           {"AddTo", INT_MAX, 1, INT_MIN},
                           {"SubtractFrom", 5, 8, -3},
                           {"SubtractFrom", INT_MIN, 1, INT_MAX}};
    for (const TCase& c : cases) {
        TCNumberATNResource* number = Number(c.mValue);
        EXPECT_EQ(Execute(Start(c.mNetwork, {number}, {c.mParameter})), kEffectDone);
        // The effect writes into the number it was given, so the pointer kept here sees the
        // result.
        EXPECT_EQ(number->mValue, c.mExpected) << c.mNetwork << " " << c.mValue << " " << c.mParameter;
    }
    // Unlike the creating effect, this one needs a number to be there and does not fill an empty
    // slot.
    TATNAgent* empty = Start("SubtractFrom", {}, {1});
    EXPECT_EQ(ThrownMessage([&] { Execute(empty); }), "resource Number not found");
}

TEST_F(ScriptNumbersTest, ArithmeticOnTwoNumbersWritesTheThird) {
    struct TCase {
        const char* mNetwork;
        int32_t mA;
        int32_t mB;
        int32_t mExpected;
    };
    // 65536 * 65536 is 2^32, whose low 32 bits are 0. Division rounds toward zero, so -7 / 2 is
    // -3, not -4. INT_MIN / -1 has no 32-bit result and wraps back to INT_MIN. Dividing by 0 still
    // answers done and leaves the output as it was.
    const TCase cases[] = {
        {"Add", 7, 3, 10},        {"Add", INT_MAX, 1, INT_MIN},
        {"Subtract", 7, 3, 4},    {"Subtract", INT_MIN, 1, INT_MAX},
        {"Multiply", 7, -3, -21}, {"Multiply", 65536, 65536, 0},
        {"Divide", 7, 2, 3},      {"Divide", -7, 2, -3},
        {"Divide", 7, -2, -3},    {"Divide", INT_MIN, -1, INT_MIN},
        {"Divide", 7, 0, 99},
    };
    for (const TCase& c : cases) {
        // 99 is no other row's result, so finding it after the division by 0 shows that the output
        // was not written.
        TCNumberATNResource* out = Number(99);
        EXPECT_EQ(Execute(Start(c.mNetwork, {Number(c.mA), Number(c.mB), out})), kEffectDone);
        EXPECT_EQ(out->mValue, c.mExpected) << c.mNetwork << " " << c.mA << " " << c.mB;
    }
}

TEST_F(ScriptNumbersTest, TheResultMayBeAnOperandOrANewNumber) {
    TCNumberATNResource* a = Number(10);
    TCNumberATNResource* b = Number(4);
    // The output is also an operand here, so both operands must be read before the result is
    // stored: 10 - 4 = 6, then 6 * 6 = 36.
    Execute(Start("Subtract", {a, b, a}));
    EXPECT_EQ(a->mValue, 6);
    Execute(Start("Multiply", {a, a, a}));
    EXPECT_EQ(a->mValue, 36);

    // Two resources for a network that names three: slot 2 starts empty, and the effect makes the
    // number for 36 + 4 = 40 itself.
    TATNAgent* fresh = Start("Add", {a, b});
    const int before = ContainerSize();
    EXPECT_EQ(Execute(fresh), kEffectDone);
    EXPECT_EQ(ContainerSize(), before + 1);
    ASSERT_NE(AsNumberResource(Slot(fresh, 2)->GetData()), nullptr);
    EXPECT_EQ(AsNumberResource(Slot(fresh, 2)->GetData())->mValue, 40);
}

// The message names the resource at fault, so the two operands and the output can be told apart.
TEST_F(ScriptNumbersTest, ArithmeticThrowsForMissingOperandsAndAResultThatIsNoNumber) {
    EXPECT_EQ(ThrownMessage([&] {
                  Execute(Start("Add", {nullptr, Number(1), Number(0)}));
              }),
              "resource NumberInA not found");
    EXPECT_EQ(ThrownMessage([&] {
                  Execute(Start("Divide", {Number(1), nullptr, Number(0)}));
              }),
              "resource NumberInB not found");
    TCTimerATNResource* timer = Timer(250);
    EXPECT_EQ(ThrownMessage([&] {
                  Execute(Start("Multiply", {Number(1), Number(2), timer}));
              }),
              "resource NumberOutC could not be cast to type TCNumberATNResource");
    // The failed cast must leave the timer as it was, with nothing written into it.
    EXPECT_EQ(timer->GetElapsedMilliseconds(), 250);
}

} // namespace
