// Reading "audio.cfg": which CPU sections apply and how many streams the
// engine gets from them.
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/Tests/MixerTestSupport.h"

namespace {

// Each case serves a configuration text, sets the machine it is read on and compares the stream
// counts. Most need only Configure, so no sound thread has to run.
class MixerConfigureTest : public mixertest::TAudioConfigTest {
protected:
    // Configures a fresh engine from the text; the counts it settled on.
    std::pair<int, int> Counts(const std::string& text) {
        ServeAudioConfig(text);
        TSubBandManager engine;
        EXPECT_TRUE(engine.Configure());
        // Read before Close, which sets the counts back to zero.
        std::pair<int, int> counts(engine.GetStreamCount(), engine.GetSecondaryStreamCount());
        engine.Close();
        return counts;
    }
};

TEST_F(MixerConfigureTest, WithoutAudioConfigNothingIsCreated) {
    TSubBandManager engine;
    // Output is off, so the missing file is the only reason for Configure to fail.
    engine.EnableOutput(false);
    EXPECT_FALSE(engine.Configure());
    EXPECT_FALSE(engine.Open());
    EXPECT_EQ(engine.GetOutputDevice(), nullptr);
    EXPECT_EQ(engine.GetStreams(), nullptr);
    EXPECT_FALSE(engine.IsOpened());
    engine.Close(); // after a failed Open
}

TEST_F(MixerConfigureTest, WithoutCpuSectionsBothCountsAre32) {
    // A machine this small gets only 24 and 16 streams once a [GenericX86] section is present.
    // Without a processor section no limits are applied, and Streams=8 under [Other] is ignored.
    Machine(700, 128);
    EXPECT_EQ(Counts("[Core]\nDiskStream=false\n[Other]\nStreams=8\n"), std::make_pair(32, 32));
}

TEST_F(MixerConfigureTest, ConfigureCreatesTheNullDevice) {
    ServeAudioConfig("[Core]\n");
    TSubBandManager engine;
    engine.EnableOutput(false);
    ASSERT_TRUE(engine.Configure());
    ASSERT_NE(engine.GetOutputDevice(), nullptr);
    EXPECT_EQ(engine.GetOutputDevice()->GetKind(), TSubBandManagerOutputDevice::KindNull);
    EXPECT_EQ(engine.GetDirectSound(), nullptr);
    engine.Close();
    EXPECT_EQ(engine.GetOutputDevice(), nullptr);
}

TEST_F(MixerConfigureTest, ScalesLimitThePrimaryStreams) {
    // A scale is a list of pairs, a threshold and the stream limit that goes with it. With 990,32
    // a 500 MHz machine is below the only threshold and still takes 32, cutting 40 streams to 32.
    // Primary counts end up within 8 to 256 and secondary ones within 16 to 64.
    struct Case {
        const char* name;
        uint64_t megaHertz, megaBytes;
        const char* section;
        int primary, secondary;
    } cases[] = {
        {"defaults, 1 GHz 512 MB", 1000, 512, "", 32, 16},
        {"defaults, 700 MHz 128 MB", 700, 128, "", 24, 16},
        {"below every threshold takes the last limit", 500, 512, "Streams=40\nStreamCPUScale=990,32\n", 32, 16},
        {"odd cpu scale gives 16, then memory clamps", 2000, 512, "Streams=40\nStreamCPUScale=990\n", 16, 16},
        {"odd memory scale gives 16 unclamped", 2000, 512, "Streams=4\nStreamMEMScale=255,64,127\n", 16, 16},
        {"empty memory scale gives 16", 2000, 512, "Streams=40\nStreamMEMScale=\n", 16, 16},
        {"few streams clamp up to 8", 2000, 512, "Streams=2\n", 8, 16},
        {"many streams clamp down to 256", 2000, 4000, "Streams=900\nStreamCPUScale=0,900\nStreamMEMScale=0,900\n", 256,
         16},
        {"secondary above the range", 2000, 512, "SecondaryStreams=100\n", 32, 64},
        {"secondary below the range", 2000, 512, "SecondaryStreams=2\n", 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager.Shutdown(); // a fresh bank for each file
        mManager.Initialise();
        // The machine has to be set before Counts, because Configure picks its limits from the
        // processor speed and memory.
        Machine(c.megaHertz, c.megaBytes);
        EXPECT_EQ(Counts(std::string("[GenericX86]\n") + c.section), std::make_pair(c.primary, c.secondary));
    }
}

TEST_F(MixerConfigureTest, LaterMatchingSectionsApplyUntilOneFinalises) {
    Machine(2000, 512);
    // Both sections match, and the second overwrites the first one's 20. With Finalise in the
    // first, reading stops there and 20 stays.
    EXPECT_EQ(Counts("[GenericX86]\nStreams=20\n[GenericX86]\nStreams=12\n").first, 12);
    mManager.Shutdown();
    mManager.Initialise();
    EXPECT_EQ(Counts("[GenericX86]\nStreams=20\nFinalise=true\n[GenericX86]\nStreams=12\n").first, 20);
}

TEST_F(MixerConfigureTest, ProcessorSectionsApplyOnlyToTheirProcessors) {
    // Sections apply in file order, so the last match decides. The lower-case name comes last with
    // 99, a value no case expects, which shows that section names are matched by case.
    const std::string text = "[GenericX86]\nStreams=10\n[GenericAMD]\nStreams=11\n[IntelHTT]\nStreams=12\n"
                             "[IntelSMP]\nStreams=13\n[genericx86]\nStreams=99\n";
    struct Case {
        const char* name;
        uint32_t vendor, features;
        int primary;
    } cases[] = {
        {"plain Intel", TCPU::VendorIntel, 0, 10},
        {"AMD", TCPU::VendorAMD, 0, 11},
        {"hyper-threading", TCPU::VendorIntel, TCPU::HTT, 12},
        {"hyper-threading with SMP", TCPU::VendorIntel, TCPU::HTT | TCPU::SMP, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager.Shutdown();
        mManager.Initialise();
        // Machine takes the features before the vendor, the reverse of the order in Case. Both are
        // plain 32-bit numbers, so the compiler would not notice a swap.
        Machine(2000, 512, c.features, c.vendor);
        EXPECT_EQ(Counts(text).first, c.primary);
    }
}

} // namespace
