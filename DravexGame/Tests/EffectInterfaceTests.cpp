// The effect interface: ".pep" prototypes from the resource banks, effects
// made by type or from text (classes checked before anything is made), the
// emitter an effect starts, and the Sfx console commands.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Has a class ID, so a prototype can name it in text and an effect can create it from there. It
// draws nothing.
class TPepTestEmitter : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TPepTestEmitter)

public:
    void Process() override { TDVParticleEmitter::Process(); }
    void Draw(TSpriteFactory3D&) override {}
};
IMPLEMENT_CLASS_ID(TPepTestEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TPepTestEmitter, TDVParticleEmitter, "Tests/EffectInterfaceTests")

std::string Pep(const char* name, const char* sfxClass, const char* emitter = "TPepTestEmitter",
                const char* className = "TSharedParticleParameters") {
    // Builds one key per line with CRLF endings. ClassName decides which class the loader is asked
    // to make, and the priority of 0.5 is the value that tests later look for in the prototype and
    // in the started emitter.
    return std::string("ClassName=") + className + "\r\nsEffectName=" + name + "\r\nsSFXClass=" + sfxClass +
           "\r\nsEmitterClass=" + emitter + "\r\nfEmitterPriority=0.5\r\n";
}

class EffectInterfaceTest : public mgrtest::TManagerFixture {
protected:
    // The particle system is made here, but the effect interface is not: it loads its prototypes
    // from the banks, so a test must write its files first and then call MountAndLoad.
    void SetUp() override {
        TManagerFixture::SetUp();
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
    }
    // The effect interface goes before the particle system because its effects hold references to
    // emitters there.
    void TearDown() override {
        ShutdownEffectInterface();
        DestroyParticleSystemManager();
        TManagerFixture::TearDown();
    }
    void Write(const char* name, const std::string& text) { mPid.WriteFile(name, text); }
    void MountAndLoad() {
        // Two rules let both prototype files and limit files be found by their file names. The
        // bank has to be mounted before InitEffectInterface looks for prototypes.
        std::string rules = mPid.WriteFile("rules.rre", "PATHRULE \"./<*.pep>\" Tag=\"$1\" Type=\"TNote\"\n"
                                                        "PATHRULE \"./<*.psl>\" Tag=\"$1\" Type=\"TNote\"\n");
        mBank = mManager.AddBank(0, TName(mPid.Path().c_str()), TName(rules.c_str()), true, TName());
        ASSERT_NE(mBank, nullptr);
        InitEffectInterface();
    }
    // Null until MountAndLoad has mounted the scratch directory.
    TResourceBank_I* mBank = nullptr;
    TScratchDir mPid;
    consoletest::TConsoleTyping mConsole;
};

TEST_F(EffectInterfaceTest, PrototypesAreLoadedOnlyWhenTheirClassIsAParticleParameterSet) {
    Write("Fire.pep", Pep("FIRE", "TSFXFire"));
    Write("Boost.PEP", Pep("OrderBoost", "TSFXFire"));
    // This class and the one in the next file exist but are not particle parameter sets, and the
    // last file names no class at all. Of the five files, just the first two give a prototype, and
    // the upper-case extension does not matter.
    Write("Stats.pep", Pep("STATS", "TSFXFire", "TPepTestEmitter", "TParticleStats"));
    Write("Task.pep", Pep("TASK", "TSFXFire", "TPepTestEmitter", "TEffectInterface"));
    Write("None.pep", "sEffectName=NONE\r\n");
    MountAndLoad();
    const auto& list = GetEffectParameterList();
    ASSERT_EQ(list.size(), 2u);
    // Prototypes are looked up by an ID made from the effect name, so the name FIRE in the file
    // answers to SFX_FIRE.
    TSharedParticleParameters* fire = FindEffectParameters(SFX_FIRE);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_uSFXClassID, TSFXFire::CLASS_ID);
    EXPECT_EQ(fire->m_uEmitterClassID, TPepTestEmitter::CLASS_ID);
    EXPECT_STRCASEEQ(fire->m_sFileName.GetData(), "Fire.pep");
    EXPECT_EQ(fire->m_fEmitterPriority, 0.5f);
    EXPECT_EQ(FindEffectParameters(TResource::StrToID("TASK")), nullptr) << "never made: not a parameter set";
}

TEST_F(EffectInterfaceTest, EffectsFromTextNeedAPrototypeOrNoType) {
    Write("Boost.pep", Pep("OrderBoost", "TSFXFire"));
    MountAndLoad();
    TEffectInterfaceManager* manager = GetEffectInterfaceManager();
    // The text has the form class, colon, effect type. Making the effect also adds it to the
    // manager as a task.
    TGameSFXInterface* boost = CreateSFXFromString("TSFXFire:OrderBoost");
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->GetClassID(), TSFXFire::CLASS_ID);
    EXPECT_EQ(boost->m_uEffectType, TResource::StrToID("OrderBoost"));
    EXPECT_EQ(manager->GetTaskCount(), 1);

    // The cases are a type without a prototype, three known classes that are not game effects, an
    // unknown class and an empty text. Each must fail before a task is added.
    for (const char* text : {"TSFXFire:Missing", "TParticleStats:OrderBoost", "TEffectInterfaceManager:x",
                             "TSharedParticleParameters:OrderBoost", "NoSuchClass:OrderBoost", ""})
        EXPECT_EQ(CreateSFXFromString(text), nullptr) << text;
    EXPECT_EQ(manager->GetTaskCount(), 1) << "no task left behind";

    // No type: the effect takes the first prototype naming its class.
    TGameSFXInterface* untyped = CreateSFXFromString("TSFXFire:,Attach=2");
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->m_iAttachDummy, 2);
    // Start settles the missing type and makes the emitter. The first effect was never started, so
    // the one emitter found below belongs to this one.
    untyped->Start();
    EXPECT_EQ(untyped->m_uEffectType, TResource::StrToID("OrderBoost"));
    EXPECT_FALSE(static_cast<TDynamicTask*>(untyped)->IsFinished()) << "a fire lives while its emitter runs";
    ASSERT_EQ(ParticleSystemManager->GetEmitters().size(), 1u);
    TParticleEmitterBase* emitter = ParticleSystemManager->GetEmitters()[0];
    EXPECT_EQ(emitter->m_fPriority, 0.5f);
    EXPECT_EQ(emitter->GetRefCount(), 2) << "the particle system's reference and the effect's";

    // Here the caller gives no class; it comes from the prototype's sSFXClass. A type without a
    // prototype gives null.
    EXPECT_EQ(CreateSFXByType(TResource::StrToID("OrderBoost"))->GetClassID(), TSFXFire::CLASS_ID);
    EXPECT_EQ(CreateSFXByType(SFX_NUKE), nullptr);
}

TEST_F(EffectInterfaceTest, SfxListFiltersAndSortsWithoutCase) {
    // The files are in the opposite order to the expected list, so the sorting shows. The filter
    // matches the class name too: "fire" finds TSFXFire:SMOKE but not the explosion.
    Write("a.pep", Pep("SMOKE", "TSFXFire"));
    Write("b.pep", Pep("FIRE", "TSFXFire"));
    Write("c.pep", Pep("NAPALM", "TSFXExplosion"));
    MountAndLoad();
    EXPECT_EQ(mConsole.Type("SfxList fire"), (std::vector<std::string>{"TSFXFire:FIRE", "TSFXFire:SMOKE"}));
    EXPECT_EQ(mConsole.Type("SfxList").size(), 3u);
    EXPECT_EQ(mConsole.Type("SfxList zzz"), (std::vector<std::string>{"No classes match zzz"}));
}

TEST_F(EffectInterfaceTest, SfxReloadReadsKnownFilesInPlaceAndAddsNewOnes) {
    Write("Fire.pep", Pep("FIRE", "TSFXFire"));
    MountAndLoad();
    TSharedParticleParameters* fire = FindEffectParameters(SFX_FIRE);
    // The file on disk changes while the loaded prototype still holds its old values, until the
    // reload command reads it again.
    Write("Fire.pep", Pep("FIRE", "TSFXFire") + "fVelocityScale=3\r\n");
    Write("Smoke.pep", Pep("SMOKE", "TSFXFire"));
    mConsole.Type("SfxReload ResList");
    ASSERT_EQ(GetEffectParameterList().size(), 2u);
    // The prototype is updated where it is, so a pointer taken before the reload stays valid.
    EXPECT_EQ(GetEffectParameterList()[0], fire) << "the same object";
    EXPECT_EQ(fire->m_fVelocityScale, 3.0f);
    EXPECT_NE(FindEffectParameters(SFX_SMOKE), nullptr);

    // Changes the value in memory alone. The file still says 3, so finding 2 in it afterwards
    // proves that the save wrote it.
    fire->LoadStringA("fVelocityScale=2");
    // The name is matched without regard to case, and the reply repeats it as typed. The SMOKE
    // case below shows that the extension may be left out.
    EXPECT_EQ(mConsole.Type("SfxSave fire.PEP"), (std::vector<std::string>{"Saved fire.PEP."}));
    std::ifstream saved(mPid.Path() + "/Fire.pep");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("fVelocityScale=2"), std::string::npos) << text;
    EXPECT_EQ(mConsole.Type("SfxSave SMOKE"), (std::vector<std::string>{"Saved SMOKE."}));
    EXPECT_EQ(mConsole.Type("SfxSave GRENADE"), (std::vector<std::string>{"No PEP files match GRENADE"}));
}

TEST_F(EffectInterfaceTest, SfxLimitsReadsAFileOrAParameterString) {
    Write("Minimum.psl", "ClassName=TParticleStats\r\nParticles=200\r\nDrawTime=0.002\r\n");
    // It has a usable Particles key but the wrong class, so it must be refused as a whole: the
    // limit stays at 200 and does not become 1.
    Write("Broken.psl", "ClassName=TSharedParticleParameters\r\nParticles=1\r\n");
    MountAndLoad();
    EXPECT_EQ(mConsole.Type("SfxLimits Minimum.psl"), (std::vector<std::string>{"Loaded .PSL file"}));
    EXPECT_EQ(ParticleSystemManager->m_Limits.Particles, 200);
    EXPECT_EQ(ParticleSystemManager->m_Limits.ScreenArea, 250.0f) << "keys the file leaves out stay";
    EXPECT_EQ(mConsole.Type("SfxLimits Broken.psl"), (std::vector<std::string>{"Failed to load .PSL file"}));
    EXPECT_EQ(mConsole.Type("SfxLimits Missing.psl"), (std::vector<std::string>{"Failed to load .PSL file"}));
    EXPECT_EQ(ParticleSystemManager->m_Limits.Particles, 200);
    // An argument with a key and a value is applied directly, without a file.
    mConsole.Type("SfxLimits Particles=2000");
    EXPECT_EQ(ParticleSystemManager->m_Limits.Particles, 2000);
}

TEST_F(EffectInterfaceTest, AppliedOptionsReloadTheLimitsOnlyInPlay) {
    Write("Minimum.psl", "ClassName=TParticleStats\r\nParticles=200\r\n");
    MountAndLoad();
    // Takes the place of the game's sound while the options are applied. It is a local object, so
    // the global pointer to it must be cleared before the test ends.
    TRecordingSound sound;
    SetGameAudioSound(&sound);
    TGameOptions options;
    options.ParticleDetail = TGameOptions::DetailLow;
    EXPECT_STREQ(options.GetParticleLimitsFile(), "Minimum.psl");
    options.Apply();
    // The limit is 1024 here and not the 200 from the file, although low detail already selects
    // that file.
    EXPECT_EQ(ParticleSystemManager->m_Limits.Particles, 4096 / 4) << "no level in play";
    // The flag is global, so it is raised just for this one call and lowered before the result is
    // checked.
    SetLevelInPlay(true);
    options.Apply();
    SetLevelInPlay(false);
    SetGameAudioSound(nullptr);
    EXPECT_EQ(ParticleSystemManager->m_Limits.Particles, 200);
}

} // namespace
