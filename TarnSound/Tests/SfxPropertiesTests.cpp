/*
 * Checks the number format and the record and layer-bank classes on their own, without any bank
 * file. Records are built in code and passed through VerifyProperties, which limits their values
 * and fills unknown ones from the waves and channels that TScriptedSfxHost is given. The
 * layer-bank tests call NextLayer many times and look at the sequence or the set of choices, with
 * a fixed random seed where a mode draws at random. Many expectations pin exact limits, start
 * values and answers for missing data, which bank loading depends on as well.
 */
#include "TarnSound/Managers/SfxProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/Float16.h"
#include "TarnSound/Tests/SfxTestHost.h"

namespace {
uint32_t ID(const char* name) { return TResource::StrToID(name); }

// File IDs run from 1000, so an ID tells its layer: 1002 is layer 2. The result of AddLayer is
// ignored, so a request beyond the limit of 32 would quietly give a full bank.
TSfxLayerBank MakeBank(int layers, int mode, float weight = 1.0f) {
    TSfxLayerBank bank;
    for (int i = 0; i < layers; ++i) bank.AddLayer(uint32_t(1000 + i));
    bank.SetLayerMode(mode);
    bank.SetLayerWeight(weight);
    return bank;
}

// Takes the bank by reference, so its counter and shuffle state move on. A second call continues
// the sequence and does not restart it.
std::vector<int> Choices(TSfxLayerBank& bank, int count) {
    std::vector<int> choices;
    for (int i = 0; i < count; ++i) choices.push_back(bank.NextLayer());
    return choices;
}
} // namespace

TEST(TFloat16, StoresTenMantissaBitsTruncatedAndSaturatesTheExponent) {
    struct TCase {
        float in;
        float out;
    };
    // Ten mantissa bits are kept and the rest cut off: 1.9 is 1 + 921.6/1024 and becomes 1 +
    // 921/1024 = 1.8994140625. Exponents above 15 are held at 15 with the mantissa kept, so 65536
    // becomes 32768, and 70000, which is 2^16 * (1 + 69.75/1024), becomes 32768 * (1 + 69/1024) =
    // 34976. Anything below 2^-14 becomes 0.
    const TCase cases[] = {
        {0.0001f, 0.00009995699f},
        {1.9f, 1.8994140625f},
        {0.1f, 0.0999755859375f},
        {65536.0f, 32768.0f},
        {70000.0f, 34976.0f},
        {std::ldexp(1.0f, -15), 0.0f},
        {std::ldexp(1.0f, -14), std::ldexp(1.0f, -14)},
        {-1.0f, -1.0f},
        {-0.0f, 0.0f},
        {1e-40f, 0.0f}, // a denormal
        {-3.25f, -3.25f},
    };
    for (const TCase& c : cases) EXPECT_FLOAT_EQ(float(TFloat16(c.in)), c.out) << c.in;
    // Infinity and NaN still decode to finite numbers.
    EXPECT_TRUE(std::isfinite(float(TFloat16(std::numeric_limits<float>::infinity()))));
    // A NaN that has been stored this way can no longer be recognised as one after reading it
    // back.
    EXPECT_TRUE(std::isfinite(float(TFloat16(std::numeric_limits<float>::quiet_NaN()))));
    // Code 0 drops the sign and the mantissa.
    EXPECT_EQ(TFloat16::Decode(0x8123), 0.0f);
}

TEST(TSfxProperties, NewRecordHasTheDocumentedStartValues) {
    // Some of these values mean "not set" and are replaced by VerifyProperties: a peak gain of 255
    // and a length of -1 are then taken from the waves, and a falloff of -1 becomes 1.
    TSfxProperties record;
    EXPECT_EQ(record.GetFullNameID(), 0u);
    EXPECT_FLOAT_EQ(record.GetMinRadius(), 2.0f);
    EXPECT_FLOAT_EQ(record.GetMaxRadius(), 25.0f);
    EXPECT_FLOAT_EQ(record.GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(record.GetFXSendLevel(), 1.0f);
    EXPECT_FLOAT_EQ(record.GetHFRollOff(), 1.0f);
    EXPECT_EQ(record.GetPeakGain(), 255u);
    EXPECT_FLOAT_EQ(record.GetFalloff(), -1.0f);
    EXPECT_FLOAT_EQ(record.GetSoundLengthFloat(), -1.0f);
    EXPECT_FLOAT_EQ(record.GetPanScale(), 1.0f);
    for (int band = 0; band < TSfxProperties::EQBandCount; ++band) EXPECT_EQ(record.GetEQLevels()[band], 255);
}

TEST(TSfxProperties, NamesGiveFullNameAndTripletIDs) {
    TSfxProperties record;
    record.SetNames("Weapon", "Sword", "Hit");
    // The full name joins the three parts with "-", and letter case does not change the ID.
    EXPECT_EQ(record.GetFullNameID(), ID("weapon-sword-HIT"));
    // The sum ignores order, so the same three words in other roles give the same triplet ID,
    // while their full name IDs are built from different texts.
    EXPECT_EQ(record.GetTripletID(), ID("Hit") + ID("Weapon") + ID("Sword"));
    EXPECT_EQ(TSfxProperties::MakeTripletID(0xFFFFFFFFu, 2u, 3u), 4u); // wraps
}

// The two waves differ in both length and peak gain, so a test can tell a longest or loudest layer
// from the first one.
class SfxVerifyTest : public testing::Test {
protected:
    // A record with one bank of the two scripted waves.
    TSfxProperties Record() {
        TSfxProperties record;
        TSfxLayerBank bank;
        bank.AddLayer(ID("short.sbw"));
        bank.AddLayer(ID("long.sbw"));
        record.AddBank(bank);
        return record;
    }
    SfxVerifyTest() {
        mHost.AddWave("short.sbw", 0.5f, 40);
        mHost.AddWave("long.sbw", 2.0f, 90);
        // "Effects" is a channel that records ask for by name. "Spare #1" is the one that a record
        // without a channel ends up with.
        mHost.AddChannel("Effects", 7);
        mHost.AddChannel("Spare #1", 39);
    }
    TScriptedSfxHost mHost;
};

TEST_F(SfxVerifyTest, ClampsVolumeLevelsAndPanScale) {
    struct TCase {
        float in;
        float out;
    };
    // One table serves all five values because they share the range 0 to 1.
    for (TCase c : {TCase{1.5f, 1.0f}, TCase{-0.2f, 0.0f}, TCase{0.25f, 0.25f}}) {
        TSfxProperties record = Record();
        record.SetVolume(c.in);
        record.SetVolumeVariance(c.in);
        record.SetFXSendLevel(c.in);
        record.SetHFRollOff(c.in);
        record.SetPanScale(c.in);
        record.VerifyProperties();
        EXPECT_FLOAT_EQ(record.GetVolume(), c.out) << c.in;
        EXPECT_FLOAT_EQ(record.GetVolumeVariance(), c.out) << c.in;
        EXPECT_FLOAT_EQ(record.GetFXSendLevel(), c.out) << c.in;
        EXPECT_FLOAT_EQ(record.GetHFRollOff(), c.out) << c.in;
        EXPECT_NEAR(record.GetPanScale(), c.out, 1e-3) << c.in;
    }
}

TEST_F(SfxVerifyTest, OrdersAndLimitsTheRadii) {
    struct TCase {
        float minIn, maxIn, minOut, maxOut;
    };
    // The maximum has the last word over the lower limit of 0.1. A minimum of 0 is raised to 0.1
    // under a maximum of 10, but with a maximum of 0.05 it goes down to 0.05.
    const TCase cases[] = {
        {30.0f, 20.0f, 20.0f, 20.0f},
        {2.0f, 8000.0f, 5000.0f, 8000.0f}, // the far end keeps its value
        {0.0f, 10.0f, 0.1f, 10.0f},
        {0.5f, 0.05f, 0.05f, 0.05f}, // the minimum follows a tiny maximum down
    };
    for (const TCase& c : cases) {
        TSfxProperties record = Record();
        record.SetMinRadius(c.minIn);
        record.SetMaxRadius(c.maxIn);
        record.VerifyProperties();
        EXPECT_FLOAT_EQ(record.GetMinRadius(), c.minOut) << c.minIn << " " << c.maxIn;
        EXPECT_FLOAT_EQ(record.GetMaxRadius(), c.maxOut) << c.minIn << " " << c.maxIn;
        // No falloff mode is set here, and the audible radius is then simply the maximum radius.
        EXPECT_FLOAT_EQ(record.GetAudibleRadius(), c.maxOut);
    }
}

TEST_F(SfxVerifyTest, FillsUnknownsFromTheWavesAndTheChannelTable) {
    TSfxProperties record = Record();
    record.VerifyProperties();
    EXPECT_FLOAT_EQ(record.GetSoundLengthFloat(), 2.0f); // the longest layer
    EXPECT_EQ(record.GetPeakGain(), 90u);                // the loudest layer
    EXPECT_EQ(record.GetVirtualChannelID(), ID("Spare #1"));
    EXPECT_EQ(record.GetVirtualChannelIndex(), 39);
    EXPECT_FLOAT_EQ(record.GetModeWeight(), 1.0f);
    // The start value of -1 stands for "not set" and becomes 1, unlike other values that are too
    // low, which are raised to 0.0001.
    EXPECT_FLOAT_EQ(record.GetFalloff(), 1.0f);

    // Values that are set are kept and only limited: the length stays 0.75 although the longest
    // wave has 2.0, and the peak gain of 200 is cut to 127.
    TSfxProperties known = Record();
    known.SetVirtualChannelID(ID("Effects"));
    known.SetPeakGain(200);
    known.SetLength(0.75f);
    known.VerifyProperties();
    EXPECT_EQ(known.GetVirtualChannelIndex(), 7);
    EXPECT_EQ(known.GetPeakGain(), 127u);
    EXPECT_FLOAT_EQ(known.GetSoundLengthFloat(), 0.75f);

    TSfxProperties unknown = Record();
    unknown.SetVirtualChannelID(ID("NoSuchChannel"));
    unknown.VerifyProperties();
    // A channel that the host does not know is no failure; the record falls back to index 0.
    EXPECT_EQ(unknown.GetVirtualChannelIndex(), 0);
}

TEST_F(SfxVerifyTest, LogarithmicCurveReachesTheAudibleRadiusAtThePlayableLevel) {
    for (int mode : {1, 2, 3}) {
        TSfxProperties record = Record();
        record.SetFalloffMode(mode);
        record.SetFalloff(2.0f);
        record.SetMinRadius(4.0f);
        record.VerifyProperties();
        // Modes 2 and 3 are turned into mode 1, the logarithmic curve.
        EXPECT_EQ(record.GetFalloffMode(), 1) << mode;
        const float d = record.GetAudibleRadius();
        // The curve is 10^(-falloff * ln(d / minimum radius)), with the natural logarithm inside.
        // At the audible radius it gives 0.99 of the host's level, so the radius lies just beyond
        // the point where the sound stops being playable.
        const float level = std::pow(10.0f, -2.0f * std::log(d / 4.0f));
        EXPECT_NEAR(level, 0.99f * mHost.mLevel, 1e-7) << mode;
    }
    // A minimum radius below 1 measures from 1.
    TSfxProperties close = Record();
    close.SetMinRadius(0.5f);
    close.SetFalloff(1.0f);
    // With falloff 1 the level 0.1 needs ln(d) = 1, so d = e, about 2.718. Measured from the
    // minimum radius of 0.5 it would be half of that. The factor 0.99 plays no part in this direct
    // call.
    EXPECT_NEAR(close.CalculateLogDistanceFromLevel(0.1f), std::exp(1.0f), 1e-3);
}

TEST_F(SfxVerifyTest, FalloffBelowTheFloorIsRaised) {
    // The value -1 is left out on purpose, because it counts as "not set" and becomes 1 instead of
    // the floor.
    for (float falloff : {-5.0f, 0.0f, 0.00001f}) {
        TSfxProperties record = Record();
        record.SetFalloff(falloff);
        record.VerifyProperties();
        EXPECT_NEAR(record.GetFalloff(), 0.0001f, 1e-7) << falloff;
    }
}

TEST_F(SfxVerifyTest, FindSoundLengthBySelector) {
    TSfxProperties record = Record();
    // Selector -1 asks for the longest layer, -2 for the shortest and -3 for the current one.
    // Numbers from 0 name a layer, and everything else gives 0.
    EXPECT_FLOAT_EQ(record.FindSoundLength(-1), 2.0f);
    EXPECT_FLOAT_EQ(record.FindSoundLength(-2), 0.5f);
    EXPECT_FLOAT_EQ(record.FindSoundLength(-3), 0.5f); // current layer 0
    EXPECT_FLOAT_EQ(record.FindSoundLength(1), 2.0f);
    EXPECT_FLOAT_EQ(record.FindSoundLength(2), 0.0f); // beyond the bank
    EXPECT_FLOAT_EQ(record.FindSoundLength(-7), 0.0f);
    record.SelectLayer(1);
    EXPECT_FLOAT_EQ(record.FindSoundLength(-3), 2.0f);

    // Files that cannot be had are skipped.
    TSfxProperties missing;
    TSfxLayerBank bank;
    bank.AddLayer(ID("gone.sbw"));
    missing.AddBank(bank);
    // The search for the shortest layer starts at 3600 and keeps that when no wave is found, while
    // the longest starts at 0. A caller using -2 has to expect 3600 seconds as the answer for
    // "nothing there".
    EXPECT_FLOAT_EQ(missing.FindSoundLength(-2), 3600.0f);
    EXPECT_FLOAT_EQ(missing.FindSoundLength(-1), 0.0f);
    EXPECT_FLOAT_EQ(missing.FindSoundLength(0), 0.0f);
    EXPECT_EQ(missing.FindSoundPeakGain(), 0u);
    EXPECT_FLOAT_EQ(TSfxProperties().FindSoundLength(-2), 3600.0f);
}

TEST(TSfxLayerBank, InTurnModeFollowsTheWrappingCounter) {
    TSfxLayerBank bank = MakeBank(3, TSfxLayerBank::LayerInTurn);
    // The counter moves first and is then taken modulo the layer count: 1, 2, 3 and 4 give layers
    // 1, 2, 0 and 1. A fresh bank therefore starts with layer 1, not layer 0.
    EXPECT_EQ(Choices(bank, 4), (std::vector<int>{1, 2, 0, 1}));
    Choices(bank, 27); // choices 5 to 31
    EXPECT_EQ(bank.GetChoiceCounter(), 31);
    EXPECT_EQ(bank.GetCurrentLayer(), 1);
    // The counter goes from 31 back to 0 and not on to 32. The sequence jumps here from layer 1 to
    // layer 0 and leaves out layer 2, since 32 is no multiple of 3.
    EXPECT_EQ(bank.NextLayer(), 0); // the counter wrapped to 0
}

// The weighted draw over four layers, on both sides of a weight of 1: the
// layers a long run reaches, the last never among them.
TEST(TSfxLayerBank, WeightedChoiceReachesEveryLayerButTheLast) {
    struct Case {
        float weight;
        std::set<int> reached;
    };
    const Case cases[] = {{0.5f, {0, 1, 2}}, {1.5f, {0, 1}}};
    for (const Case& c : cases) {
        // The fixed seed makes the run repeatable, and 400 draws give each reachable layer ample
        // chance to appear.
        std::srand(11);
        TSfxLayerBank bank = MakeBank(4, TSfxLayerBank::LayerWeighted, c.weight);
        std::set<int> seen;
        for (int choice : Choices(bank, 400)) seen.insert(choice);
        EXPECT_EQ(seen, c.reached) << c.weight;
    }
}

TEST(TSfxLayerBank, FirstWeightedAndKeepingModes) {
    TSfxLayerBank first = MakeBank(3, TSfxLayerBank::LayerFirst);
    EXPECT_EQ(Choices(first, 3), (std::vector<int>{0, 0, 0}));

    for (float weight : {0.5f, 1.5f}) {
        TSfxLayerBank weighted = MakeBank(2, TSfxLayerBank::LayerWeighted, weight);
        EXPECT_EQ(Choices(weighted, 20), std::vector<int>(20, 0)) << weight;
    }
    std::srand(7);
    // A weight of exactly 1 draws over all four layers, the last one included.
    TSfxLayerBank even = MakeBank(4, TSfxLayerBank::LayerWeighted, 1.0f);
    std::set<int> seen;
    for (int choice : Choices(even, 200)) seen.insert(choice);
    EXPECT_EQ(seen.size(), 4u);

    // Modes 4 to 7 make no choice and leave the current layer alone.
    for (int mode = 4; mode < 8; ++mode) {
        TSfxLayerBank keep = MakeBank(4, mode);
        keep.SetCurrentLayer(2);
        EXPECT_EQ(keep.NextLayer(), 2) << mode;
    }
    TSfxLayerBank empty = MakeBank(0, TSfxLayerBank::LayerInTurn);
    // An empty bank must not divide by its layer count. The answer 0 names no existing layer, so
    // the caller has to check the count.
    EXPECT_EQ(empty.NextLayer(), 0);
}

TEST(TSfxLayerBank, ShufflePlaysEveryOtherLayerOncePerRoundAndNeverRepeats) {
    std::srand(11);
    TSfxLayerBank bank = MakeBank(4, TSfxLayerBank::LayerShuffle);
    int last = bank.GetCurrentLayer();
    for (int round = 0; round < 30; ++round) {
        std::set<int> expected{0, 1, 2, 3};
        // A round plays each layer but the one heard last. Starting from layer 0 the first round
        // is 1, 2 and 3 in some order; if it ends with 2, the next round is made of 0, 1 and 3.
        expected.erase(last);
        std::set<int> played;
        for (int i = 0; i < 3; ++i) {
            const int layer = bank.NextLayer();
            EXPECT_NE(layer, last) << "round " << round;
            played.insert(layer);
            last = layer;
        }
        EXPECT_EQ(played, expected) << "round " << round;
    }
    // With one layer there is nothing else to play, so the rule against repeats gives way.
    TSfxLayerBank single = MakeBank(1, TSfxLayerBank::LayerShuffle);
    EXPECT_EQ(Choices(single, 3), (std::vector<int>{0, 0, 0}));
    TSfxLayerBank full = MakeBank(32, TSfxLayerBank::LayerShuffle);
    std::set<int> all;
    for (int choice : Choices(full, 31)) all.insert(choice);
    // The first 31 draws from a full bank must all differ, which checks the round at the largest
    // size a bank can have.
    EXPECT_EQ(all.size(), 31u);
}

TEST(TSfxLayerBank, WeightCorrection) {
    struct TCase {
        float in, out;
    };
    // A weight of 0 counts as not set and becomes 1, while any other value is held between 0.1 and
    // 1.9.
    for (TCase c : {TCase{0.0f, 1.0f}, TCase{0.05f, 0.1f}, TCase{2.5f, 1.9f}, TCase{-3.0f, 0.1f}, TCase{0.7f, 0.7f}}) {
        TSfxLayerBank bank;
        bank.SetLayerWeight(c.in);
        bank.CorrectLayerWeight();
        EXPECT_NEAR(bank.GetLayerWeight(), c.out, 2e-3) << c.in;
    }
    TSfxLayerBank full = MakeBank(32, 0);
    // The 33rd layer is refused with false and the bank stays as it was.
    EXPECT_FALSE(full.AddLayer(5));
    EXPECT_EQ(full.GetNumLayers(), 32);
}

TEST(TSfxProperties, InstanceLimit) {
    TSfxProperties record;
    record.SetInstanceLimit(2);
    EXPECT_TRUE(record.AddInstance());
    EXPECT_TRUE(record.AddInstance());
    EXPECT_FALSE(record.AddInstance());
    // A refused instance is counted too, so every AddInstance needs its ReleaseInstance whatever
    // it returned. Two releases bring 3 down to 1, which leaves room for one more under the limit
    // of 2.
    EXPECT_EQ(record.GetInstanceCount(), 3); // counted all the same
    record.ReleaseInstance();
    record.ReleaseInstance();
    EXPECT_TRUE(record.AddInstance());

    TSfxProperties unlimited;
    // Without a limit nothing is counted, so the later release has nothing to take away and must
    // not push the count below 0.
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(unlimited.AddInstance());
    EXPECT_EQ(unlimited.GetInstanceCount(), 0);
    unlimited.ReleaseInstance();
    EXPECT_EQ(unlimited.GetInstanceCount(), 0);
}

TEST(TSfxProperties, SelectionWrapsUnsignedAndCopiesAreDeep) {
    TSfxProperties record;
    for (int layers : {3, 5, 2}) record.AddBank(MakeBank(layers, TSfxLayerBank::LayerInTurn));
    // Indexes wrap by the number of banks as unsigned values: 4 modulo 3 is 1, and -1 becomes
    // 0xFFFFFFFF before the modulo.
    EXPECT_EQ(record.SelectBank(4), 1);
    EXPECT_EQ(record.SelectBank(-1), int(0xFFFFFFFFu % 3u)); // 0
    // The argument type picks the overload. The integer 1 is an index, while 1.0f is a position
    // from 0 to 1 along the banks and means the last one. A NaN gives bank 0.
    EXPECT_EQ(record.SelectBank(1.0f), 2);
    EXPECT_EQ(record.SelectBank(0.6f), 1);
    EXPECT_EQ(record.SelectBank(std::numeric_limits<float>::quiet_NaN()), 0);
    record.SelectBank(1);
    EXPECT_EQ(record.SelectLayer(7), 2);
    EXPECT_EQ(record.SelectLayer(-1), int(0xFFFFFFFFu % 5u)); // 0
    EXPECT_EQ(record.SelectLayer(0.5f), 2);
    EXPECT_EQ(record.GetPlayingLayer(), 2);
    EXPECT_EQ(record.GetFileID(), 1002u);
    // Without a bank argument, GetNumLayers and GetLayer refer to bank 0, even though bank 1 is
    // the selected one.
    EXPECT_EQ(record.GetNumLayers(), 3); // of bank 0
    EXPECT_EQ(record.GetLayer(4, 1)->mFileID, 1004u);
    EXPECT_EQ(record.GetLayer(3), nullptr);

    // The copy starts with the same selection but has its own layer banks, so choosing in the copy
    // must leave the original's counter at 0.
    TSfxProperties copy = record;
    EXPECT_EQ(copy.DetermineLayer(), 1); // the copy's own counter moves
    EXPECT_EQ(record.GetPlayingLayer(), 2);
    EXPECT_EQ(record.GetBank(1)->GetChoiceCounter(), 0);
    EXPECT_EQ(copy.DetermineBank(), 0);
    // DetermineBank moved the copy to bank 0, whose counter is still 0. The next choice in turn is
    // therefore layer 1, with file ID 1001.
    EXPECT_EQ(copy.GetNextLayer()->mFileID, 1001u);

    // There are three banks already, so these twenty run past the limit and the surplus is
    // dropped.
    for (int i = 0; i < 20; ++i) record.AddBank(MakeBank(1, 0));
    EXPECT_EQ(record.GetNumBanks(), TSfxProperties::MaxBanks);
}

TEST(TSfxProperties, RecordWithoutBanksAnswersSafely) {
    // A record without banks has nothing to take a modulo of, so each selection must be caught
    // before that. The answer 0 looks the same as a real first layer; GetNumBanks or a null layer
    // tells them apart.
    TSfxProperties record;
    EXPECT_EQ(record.GetNumBanks(), 0);
    EXPECT_EQ(record.GetNumLayers(), 0);
    EXPECT_EQ(record.GetLayer(0), nullptr);
    EXPECT_EQ(record.GetFileID(), 0u);
    EXPECT_EQ(record.DetermineLayer(), 0);
    EXPECT_EQ(record.GetNextLayer(), nullptr);
    EXPECT_EQ(record.SelectBank(5), 0);
    EXPECT_EQ(record.SelectBank(0.5f), 0);
    EXPECT_EQ(record.SelectLayer(3), 0);
    EXPECT_EQ(record.SelectLayer(0.5f), 0);
    EXPECT_EQ(record.GetPlayingLayer(), 0);
    EXPECT_EQ(record.FindSoundPeakGain(), 0u);
}
