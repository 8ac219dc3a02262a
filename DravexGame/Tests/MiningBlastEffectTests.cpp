// The mining blast: the collapse plays out, the blast model stretches over
// its first 60 % and goes, and three fragments fly.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/MiningBlastEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the mining blast against invented models and a hand-stepped clock, so its timeline can be
// checked at exact moments. SetUp installs a text model source, creates the effects globals, adds
// the descriptions and only then starts the effects; TearDown takes these down again. One test
// follows a blast through a 2 s collapse, the other refuses it every model.
class MiningBlastTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The collapse model carries a 2 s animation, which sets the times the first test expects.
        // Fragment models match by the prefix fx_rock; other names are refused.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "fx_collapse.gr2")
                text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=collapse,2\n";
            else if (std::string(name).rfind("fx_rock", 0) == 0)
                text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            else
                return false;
            return true;
        });
        CreateSpecialEffectsGlobals(nullptr);
        AddDescription(2000, "Object", "Filename=fx_collapse.gr2\n");
        for (uint32_t id = 2001; id <= 2004; ++id) AddDescription(id, "Object", "Filename=fx_rock.gr2\n");
        StartEffects();
    }
    void TearDown() override {
        DestroySpecialEffectsGlobals();
        TElementClump::SetModelSource(nullptr);
        TEntityFixture::TearDown();
        StartEffects(); // forgets the descriptions that went
    }
};

TEST_F(MiningBlastTest, TheBlastStretchesForTheFirst60PercentAndTheEffectEndsWithTheCollapse) {
    enttest::TGameTimeStepper clock;
    TMiningBlastEffect* blast = CreateMiningBlastEffect(TVector3(6.0f, 4.0f, 0.0f));
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(GetSpecialEffectsGlobals()->GetTaskCount(), 4) << "and three fragments";
    ASSERT_NE(blast->GetBlastModel(), nullptr);
    clock.Step(0.7);
    // Update gets 0 seconds, so the progress checked below comes from the stepped game clock and
    // not from the argument.
    EXPECT_TRUE(blast->Update(0.0f));
    ASSERT_NE(blast->GetBlastModel(), nullptr);
    // The expected height is 5 * 0.5 + 1.01 = 3.51: the blast counts as 0.6 s into its 1.2 s
    // stretch, though the clock was stepped by 0.7.
    EXPECT_NEAR(blast->GetBlastModel()->GetWorldTrans().GetScale().z, 5.0f * 0.6f / 1.2f + 1.01f, 1e-3f);
    EXPECT_EQ(blast->GetBlastModel()->GetWorldTrans().GetTranslate().x, 6.0f);
    clock.Step(0.65);
    EXPECT_TRUE(blast->Update(0.0f));
    EXPECT_EQ(blast->GetBlastModel(), nullptr) << "past 1.2 s of the 2 s collapse";
    // The steps now add up to 2.15 s, beyond the 2 s animation.
    clock.Step(0.8);
    EXPECT_FALSE(blast->Update(0.0f)) << "the collapse has played out";
    blast->SetFinished();
}

TEST_F(MiningBlastTest, WithoutTheCollapseModelTheBlastEndsAtOnce) {
    StartEffects();
    TMiningBlastEffect* blast = nullptr;
    // The refusing source must be in place before the blast is created. Creation still returns an
    // effect, and its first Update reports the end.
    TElementClump::SetModelSource([](const char*, std::string&) { return false; });
    blast = CreateMiningBlastEffect(TVector3(6.0f, 4.0f, 0.0f));
    ASSERT_NE(blast, nullptr);
    EXPECT_FALSE(blast->Update(0.1f));
    blast->SetFinished();
}

} // namespace
