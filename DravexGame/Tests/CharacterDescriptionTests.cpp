// The character description's keys, steering blends and the name lists.
#include "DravexGame/Characters/CharacterNameLists.h"
#include "DravexGame/Characters/SteeringCombiner.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <set>

namespace {

using namespace chartest;

// The fixture registers no descriptions itself. Each test adds its own, and teardown drops them so
// that none carries over into the next test.
class CharacterDescriptionTest : public testing::Test {
protected:
    void TearDown() override {
        ReleaseEntityDescriptions();
        // The keyword line is state shared between tests, so a line half read by one test must not
        // reach the next.
        ResetKeywordLine();
    }
};

// A description read from empty text shows the defaults. The second one sets the keys to other
// values, so a key that is not read shows up as a default.
TEST_F(CharacterDescriptionTest, KeysAndTheirDefaults) {
    TEntCharacterDescription* plain = AddCharacterDescription("");
    EXPECT_EQ(plain->GetType(), 3);
    EXPECT_TRUE(plain->IsOfType(8));
    EXPECT_FALSE(plain->IsOfType(4));
    EXPECT_EQ(plain->mItemType, 7);
    EXPECT_TRUE(plain->mForcesWalkMode);
    EXPECT_TRUE(plain->mCanBeTagged);

    // The text is read in sections split by "---". Health stands before the first separator and
    // ends up as an attribute maximum, while the character's own keys follow in the next section.
    TEntCharacterDescription* d = AddCharacterDescription(
        "Health=80\n---\nEvidenceMod=1.5\nValueMod=2\nThreatMod=-1\nIsFemale\nHiddenStats\nArmour.Health=50\n"
        "Armour.Endurance=10\nWeaponID=17001\nWeaponID=17002\nDesiredName=guards.nam\nCannotBeTagged\n"
        "ImmuneToSensors\n---\n",
        3010);
    EXPECT_FLOAT_EQ(d->mAttributeMax[kScaleHealth], 80.0f);
    EXPECT_FLOAT_EQ(d->GetModifier(0), 1.5f);
    EXPECT_FLOAT_EQ(d->GetModifier(2), -1.0f);
    EXPECT_TRUE(d->mIsFemale);
    // Armour is written in percent and kept as a fraction, so 50 becomes 0.5 and 10 becomes 0.1.
    EXPECT_FLOAT_EQ(d->GetArmour(kScaleHealth), 0.5f);
    EXPECT_FLOAT_EQ(d->GetArmour(kScaleEndurance), 0.1f);
    EXPECT_EQ(d->mWeaponIDs, (std::vector<uint32_t>{17001, 17002}));
    EXPECT_STREQ(d->mDesiredName.GetData(), "guards.nam");
    EXPECT_FALSE(d->mCanBeTagged);
    EXPECT_TRUE(d->mImmuneToSensors);
}

// The first WeaponID line of a read drops the inherited list and later lines of the same read
// append to it. Reading 2 and 3 over {1} therefore gives {2, 3}, not {1, 2, 3}. A text without
// such a line must leave the list alone.
TEST_F(CharacterDescriptionTest, WeaponLinesOfAFileReplaceThoseItInherits) {
    TEntCharacterDescription* d = AddCharacterDescription("WeaponID=1\n");
    ReadText("EvidenceMod=1\n", [&](TAsciiInFilter& in) { d->ReadAscii(in); });
    EXPECT_EQ(d->mWeaponIDs, (std::vector<uint32_t>{1}));
    ReadText("WeaponID=2\nWeaponID=3\n", [&](TAsciiInFilter& in) { d->ReadAscii(in); });
    EXPECT_EQ(d->mWeaponIDs, (std::vector<uint32_t>{2, 3}));
}

// The bare key and the key with an empty value both switch immortality on, ExceptHealthTorture
// selects the partial kind, and a missing key leaves 0.
TEST_F(CharacterDescriptionTest, Immortality) {
    struct Case {
        const char* line;
        int32_t expected;
    } cases[] = {{"Immortal\n", 1},       {"Immortal=\n", 1},     {"Immortal=ExceptHealthTorture\n", 2},
                 {"Immortal=False\n", 0}, {"Immortal=true\n", 1}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(AddCharacterDescription(c.line)->mImmortalityType, c.expected) << c.line;
    // The table cannot tell "false sets 0" from "false does nothing", because a new description
    // starts at 0. Reading false over an earlier 1 separates the two.
    TEntCharacterDescription* d = AddCharacterDescription("Immortal\n");
    ReadText("Immortal=false\n", [&](TAsciiInFilter& in) { d->ReadAscii(in); });
    EXPECT_EQ(d->mImmortalityType, 1) << "false leaves the value as it was";
}

// The first word of the value picks the event, whatever its case, and the rest of the line is the
// sound name, spaces included, as "a b" shows. An unknown word such as Nonsense files its sound
// under the move-to event, and an event without a line answers 0.
TEST_F(CharacterDescriptionTest, FeedbackSoundsByEventWord) {
    TEntCharacterDescription* d = AddCharacterDescription(
        "FeedbackSound=gloat evil_laugh\nFeedbackSound=Nonsense step\nFeedbackSound=ATTACK a b\n");
    EXPECT_EQ(d->GetFeedbackSound(kFeedbackGloat), TResource::StrToID("evil_laugh"));
    EXPECT_EQ(d->GetFeedbackSound(kFeedbackMoveTo), TResource::StrToID("step"));
    EXPECT_EQ(d->GetFeedbackSound(kFeedbackAttack), TResource::StrToID("a b"));
    EXPECT_EQ(d->GetFeedbackSound(kFeedbackCapture), 0u);
}

// --- Steering ---

class TFixedBehaviour : public TSteeringBehaviour {
public:
    TFixedBehaviour(std::vector<TSteeringVector> vectors, bool answers = true)
        : mVectors(std::move(vectors)), mAnswers(answers) {}
    bool ComputeVectors(TEntCharacter&, std::vector<TSteeringVector>& out) override {
        // Appends instead of assigning, so entries already in the list are kept.
        out.insert(out.end(), mVectors.begin(), mVectors.end());
        return mAnswers;
    }

private:
    std::vector<TSteeringVector> mVectors;
    bool mAnswers;
};

class CharacterSteeringTest : public testing::Test {
protected:
    // The debug switch and the drawn lines are global, so they are reset here, or a later test
    // would count lines it did not draw.
    void TearDown() override {
        DestroyAllEntities();
        DF_DrawVector = false;
        THWLine::ClearDrawnLines();
    }
    TVector3 Combine(TSteeringCombiner& combiner) {
        // The start vector is not zero, which shows that the combiner adds to what it is given.
        // Each expected x below therefore contains this 1.
        TVector3 vector(1.0f, 0.0f, 0.0f);
        combiner.Combine(vector, *mCharacter);
        return vector;
    }
    TEntCharacter* mCharacter = new TEntCharacter(TVector3(3.0f, 4.0f, 0.0f), nullptr, NewEntityID());
};

// Each vector is scaled by its own weight and by its behaviour's share of the total. The shares
// are 1/4 and 3/4, so x gains 4 * 1 * 1/4 = 1 and y gains 4 * 2 * 3/4 = 6. The third behaviour's
// weight of 50 must stay out of the total too, or both results would shrink.
TEST_F(CharacterSteeringTest, AnswersAreAveragedByTheirBehaviourWeights) {
    TSteeringCombiner combiner;
    combiner.AddBehaviour(new TFixedBehaviour({{TVector3(4.0f, 0.0f, 0.0f), 1.0f}}), 1.0f);
    combiner.AddBehaviour(new TFixedBehaviour({{TVector3(0.0f, 4.0f, 0.0f), 2.0f}}), 3.0f);
    combiner.AddBehaviour(new TFixedBehaviour({{TVector3(0.0f, 0.0f, 100.0f), 1.0f}}, false), 50.0f);
    TVector3 v = Combine(combiner);
    EXPECT_FLOAT_EQ(v.x, 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(v.y, 6.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f) << "a behaviour with nothing to say takes no part";
}

TEST_F(CharacterSteeringTest, ASingleAnswerCountsWholeAndZeroWeightsAreGuarded) {
    TSteeringCombiner single;
    // The vectors of one behaviour are summed, not averaged: 1 * 2 in x and 1 * 1 in y. The weight
    // 0.25 has no effect, since a lone behaviour's share is the whole.
    single.AddBehaviour(new TFixedBehaviour({{TVector3(1.0f, 0.0f, 0.0f), 2.0f}, {TVector3(0.0f, 1.0f, 0.0f), 1.0f}}),
                        0.25f);
    TVector3 v = Combine(single);
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);

    // With a total weight of zero a plain division would fail. The two behaviours count half each
    // instead, so x is 1 + 2 / 2 and y is 2 / 2.
    TSteeringCombiner weightless;
    weightless.AddBehaviour(new TFixedBehaviour({{TVector3(2.0f, 0.0f, 0.0f), 1.0f}}), 0.0f);
    weightless.AddBehaviour(new TFixedBehaviour({{TVector3(0.0f, 2.0f, 0.0f), 1.0f}}), 0.0f);
    v = Combine(weightless);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);

    // The first behaviour adds nothing but keeps its half of the weight, so x is 1 + 4 / 2 = 3.
    // Leaving it out would give 1 + 4 = 5.
    TSteeringCombiner zeroRecords;
    zeroRecords.AddBehaviour(new TFixedBehaviour({{TVector3(5.0f, 0.0f, 0.0f), 0.0f}}), 1.0f);
    zeroRecords.AddBehaviour(new TFixedBehaviour({{TVector3(4.0f, 0.0f, 0.0f), 1.0f}}), 1.0f);
    v = Combine(zeroRecords);
    EXPECT_FLOAT_EQ(v.x, 3.0f) << "the zero contribution still takes its share of the weight";
}

TEST_F(CharacterSteeringTest, DebugLinesShowEachContributionAndTheResult) {
    DF_DrawVector = true;
    TSteeringCombiner combiner;
    combiner.AddBehaviour(new TFixedBehaviour({{TVector3(0.0f, 2.0f, 0.0f), 1.0f}}), 1.0f);
    Combine(combiner);
    const auto& lines = THWLine::GetDrawnLines();
    // Stops the test here on a wrong count, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].mColour.GetWord(), TPackColour(255, 0, 0, 255).GetWord());
    EXPECT_FLOAT_EQ(lines[0].mFrom.z, 1.0f);
    // Lines start from the character at (3, 4, 0). The contribution (0, 2, 0) ends at y = 6, and
    // the combined vector (1, 2, 0) ends at x = 4. The different z of the two keeps them apart.
    EXPECT_FLOAT_EQ(lines[0].mTo.y, 6.0f);
    EXPECT_EQ(lines[1].mColour.GetWord(), TPackColour(0, 255, 0, 255).GetWord());
    EXPECT_FLOAT_EQ(lines[1].mFrom.z, 2.0f);
    EXPECT_FLOAT_EQ(lines[1].mTo.x, 4.0f);
}

// --- Name lists ---

class CharacterNameListsTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, then the files, then the mount. The reset comes last so
        // that lists loaded by an earlier test are not reused.
        TManagerFixture::SetUp();
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TNote\"\n"
                                    "PATHRULE \"./<*.nam>\" Tag=\"$1\" Type=\"TNote\"\n");
        // Covers odd input: mixed case, a Windows line end and a one-letter line, which must not
        // turn up as a name.
        mDir.WriteFile("src/femalefirst.txt", "mIXED\r\nx\nANNA\n");
        mDir.WriteFile("src/malefirst.txt", "bob\n");
        mDir.WriteFile("src/lastnames.txt", "smith\nJONES\n");
        mDir.WriteFile("src/teamnames.txt", "The TEAM\n");
        mDir.WriteFile("src/guards.nam", "Guard One\nGuard Two\n");
        Mount(false);
        GetCharacterNameLists().Reset();
    }
    void TearDown() override {
        // The lists are shared by the whole program, so they are emptied before the files they
        // came from go away.
        GetCharacterNameLists().Reset();
        TManagerFixture::TearDown();
    }
    TCharacterNameLists& Lists() { return GetCharacterNameLists(); }
};

// The last two arguments count first and last names, and two last names are joined by a hyphen.
// Draws are random, so the loop checks what must hold for each name, whichever entries were
// picked.
TEST_F(CharacterNameListsTest, NamesAreNormalisedAndJoined) {
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) seen.insert(Lists().GenerateName(0, 0, 1, 2).GetData());
    for (const std::string& name : seen) {
        EXPECT_TRUE(name.rfind("Mixed ", 0) == 0 || name.rfind("Anna ", 0) == 0) << name;
        EXPECT_NE(name.find('-'), std::string::npos) << name;
        EXPECT_EQ(name.find("JONES"), std::string::npos) << name;
    }
    EXPECT_STREQ(Lists().GenerateName(0, 1, 0, 1).GetData(), "Smith") << "no first name, the first last name";
    // The space after the first name stays even when no last name follows.
    EXPECT_STREQ(Lists().GenerateName(0, 1, 1, 0).GetData(), "Mixed ");
}

// The bounds are wide because the draw is random: 16 to 79 team names in 400 pass, roughly 4 to 20
// percent. Team names keep their spelling, so "The TEAM" is compared unchanged.
TEST_F(CharacterNameListsTest, MenSometimesGetATeamNameWomenNever) {
    int teams = 0;
    for (int i = 0; i < 400; ++i) teams += Lists().GenerateCharacterName(1) == TString("The TEAM");
    EXPECT_GT(teams, 15);
    EXPECT_LT(teams, 80);
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(Lists().GenerateCharacterName(0) == TString("The TEAM"));
}

TEST_F(CharacterNameListsTest, NamedListsAndTheirFallback) {
    std::string guard = Lists().GetNameFromList("guards.nam").GetData();
    EXPECT_TRUE(guard == "Guard One" || guard == "Guard Two") << guard;
    EXPECT_EQ(Lists().GetNamedList("guards.nam").size(), 2u);
    // A list that cannot be found falls back to a generated man's name, which may be a team name
    // as well, hence the two accepted forms.
    std::string fallback = Lists().GetNameFromList("missing.nam").GetData();
    EXPECT_TRUE(fallback == "The TEAM" || fallback.rfind("Bob ", 0) == 0) << fallback;
}

// Uses a list object of its own with no files mounted. Both parts come out empty and only the
// separating space is left.
TEST(CharacterNameListsEmpty, EmptyListsGiveEmptyParts) {
    TCharacterNameLists lists;
    EXPECT_STREQ(lists.GenerateName(0, 0, 1, 1).GetData(), " ");
}

} // namespace
