/*
 * Checks how the game decides which resource archives and source trees to mount, in what order and
 * with what settings, and that its resource factories register and unregister as a set. The
 * archive order is tested as a plain function on lists of names, and the factories directly
 * against the resource manager. The mounting tests first write a tree on disk, then call Prepare
 * with the configuration text, and then read the resulting banks back from the manager and from
 * the application's resource sources. Files must therefore be written before Prepare.
 */
#include "DravexGame/Game/ResourceSources.h"
#include "DravexGame/Game/StartupRegistrations.h"
#include "DravexGame/Tests/GameTreeFixture.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/Runtime/RootContainerImporter.h"
#include "TarnBase/General/Runtime/RootMapResource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/SubBandResource.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Middleware/TarnGraphics/TextResource.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/tngui/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TLibVector<TString> Names(std::initializer_list<const char*> names) {
    TLibVector<TString> list;
    for (const char* name : names) list.push_back(TString(name));
    return list;
}

// Standard strings let a failed comparison print the names.
std::vector<std::string> Plain(const TLibVector<TString>& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// Archives of the current locale come first, then those of the default locale, then the ones that
// belong to no language, in their given order. With fr_FR and en_UK the German archive drops out
// and the French one moves ahead of the English one.
TEST(ResourceSourcesOrder, ArchivesByLocale) {
    TLibVector<TString> all =
        Names({"LResource_de_DE.erb", "LResource_en_UK.erb", "LResource_fr_FR.erb", "Main.erb", "Skip.erb"});
    struct Case {
        const char* locale;
        const char* localeDefault;
        std::vector<const char*> ignore;
        std::vector<std::string> expected;
    } cases[] = {
        {"fr_FR", "en_UK", {}, {"LResource_fr_FR.erb", "LResource_en_UK.erb", "Main.erb", "Skip.erb"}},
        // Ignored names go whatever they contain, in any case.
        {"fr_FR", "en_UK", {"skip.ERB", "lresource_FR_fr.erb"}, {"LResource_en_UK.erb", "Main.erb"}},
        {"en_UK", "en_UK", {}, {"LResource_en_UK.erb", "Main.erb", "Skip.erb"}},
        // Containment ignores case; a language archive of neither locale is left out.
        {"DE_de", "fr_fr", {}, {"LResource_de_DE.erb", "LResource_fr_FR.erb", "Main.erb", "Skip.erb"}},
    };
    for (const Case& c : cases) {
        TLibVector<TString> ignore;
        for (const char* name : c.ignore) ignore.push_back(TString(name));
        EXPECT_EQ(Plain(TResourceSources::OrderArchives(all, TString(c.locale), TString(c.localeDefault), ignore)),
                  c.expected)
            << c.locale << " " << c.ignore.size();
    }
    // Each archive of the locale goes to the very front as it comes.
    EXPECT_EQ(Plain(TResourceSources::OrderArchives(Names({"a.erb", "LResource_x_1.erb", "LResource_x_2.erb"}),
                                                    TString("x"), TString("y"), {})),
              (std::vector<std::string>{"LResource_x_2.erb", "LResource_x_1.erb", "a.erb"}));
}

TEST(StartupRegistrations, FactoriesRegisterInOrderAndAllGoAgain) {
    // The order is part of the check, so a new startup factory has to be added here at the same
    // position.
    TLibVector<TResourceFactory*> expected = {TTexture::mFactory,
                                              TFont::mFactory,
                                              TImageSet::mFactory,
                                              TAnimation::mFactory,
                                              TAnimationSet::mFactory,
                                              TAnimationEventSet::mFactory,
                                              &TIniFile::mFactory,
                                              &TXMLFile::mFactory,
                                              &tngui::TSettingsFile::mFactory,
                                              &TControlSettingsBank::mFactory,
                                              &TKeyboardShortcuts::mFactory,
                                              &TSubBandResource::mFactory,
                                              &TSfxPropsBank::mFactory,
                                              TElementClumpCollection::mFactory,
                                              TStoredElementFile::mFactory,
                                              &TRootContainerImporter::mFactory,
                                              &TRootMapResource::mFactory,
                                              TModelInfo::mFactory};
    EXPECT_EQ(DravexStartup::GetStartupFactories(), expected);
    TResourceManager_I& manager = GetResourceManager();
    // Other factories may already be registered, so the counts are compared with this starting
    // value and not with zero.
    int before = manager.GetNumFactories();
    DravexStartup::RegisterStartupFactories();
    // Looking each one up by its type ID and getting the same factory back also shows that no two
    // of them share an ID.
    for (TResourceFactory* factory : expected) EXPECT_EQ(manager.GetFactory(factory->GetTypeID()), factory);
    EXPECT_EQ(manager.GetNumFactories(), before + int(expected.size()));
    // Releasing has to remove every factory registered above and bring the count back, or later
    // tests would start with leftovers.
    DravexStartup::ReleaseStartupRegistrations();
    for (TResourceFactory* factory : expected) EXPECT_EQ(manager.GetFactory(factory->GetTypeID()), nullptr);
    EXPECT_EQ(manager.GetNumFactories(), before);
}

// Each test writes its files, calls Prepare and then inspects the mounted banks. The helpers read
// live state, so they give new answers after a shutdown or a second Prepare.
class ResourceSourcesTest : public gametree::TGameTreeFixture {
protected:
    // Every tree a full installation has, one file in each.
    void WriteAllTrees() {
        Write("Resource/a.txt", "a\n");
        Write("AudioResource/Source/b.txt", "b\n");
        Write("LResource/fr_FR/c.txt", "c\n");
        Write("LResource/en_UK/d.txt", "d\n");
        // This is what sets the two locale trees apart: en_UK has an Audio directory and fr_FR has
        // none. The full policy test expects NoSourceSounds to be false for the first and true for
        // the second.
        MakeDir("LResource/en_UK/Audio");
        Write("dynamicresources/e.txt", "e\n");
        // Plain text under an archive's name, to show that an unreadable archive does not stop the
        // other trees from being mounted.
        Write("ResourcePAK/Damaged.erb", "not an archive");
    }
    // Goes through mApplication, so it must not be used while that pointer is null.
    TResourceSources& Sources() { return mApplication->GetResourceSources(); }

    // The source directories of the manager's banks in search order, each
    // relative to the root.
    std::vector<std::string> BankOrder() {
        std::vector<std::string> order;
        TResourceManager_I& manager = GetResourceManager();
        for (int i = 0; i < manager.GetNumBanks(); ++i) {
            std::string path = manager.GetBankByIndex(i)->GetSourcePath().GetData();
            // The extra character removes the slash after the root. With a root of /tmp/t, the
            // path /tmp/t/LResource/fr_FR/ becomes LResource/fr_FR once the trailing slash is gone
            // too.
            if (path.rfind(mRoot, 0) == 0) path.erase(0, mRoot.size() + 1);
            while (!path.empty() && path.back() == '/') path.pop_back();
            order.push_back(path);
        }
        return order;
    }
    const TResourceSources::TBankSettings& SettingsAt(int index) {
        const TResourceSources::TBankSettings* settings =
            Sources().FindBank(GetResourceManager().GetBankByIndex(index));
        EXPECT_NE(settings, nullptr);
        // An unknown bank is reported as a failure and the test goes on with default settings. The
        // object is static because the function returns a reference, which must outlive the call.
        static TResourceSources::TBankSettings none;
        return settings ? *settings : none;
    }
    // Binary mode keeps the bytes as they are on disk, so the comparison also notices changed line
    // endings. A file that cannot be opened reads as an empty string.
    std::string ReadFile(const std::string& relative) {
        std::ifstream in(mRoot + "/" + relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Starts the configuration text of the tests that need two different locales. It ends with a
    // newline so that the next section can be appended directly.
    static constexpr const char* kLocales = "[Localisation]\nLocale=fr_FR\nLocaleDefault=en_UK\n";
};

TEST_F(ResourceSourcesTest, FullPolicyMountsEveryTreeInOrderWithItsSettings) {
    WriteAllTrees();
    Prepare(std::string(kLocales) + "[ERBs]\nERBPolicy=2\n");
    // Search order matters because the position in this list is the index used for the settings
    // and compiled paths below.
    EXPECT_EQ(BankOrder(), (std::vector<std::string>{"Resource", "AudioResource/Source", "LResource/fr_FR",
                                                     "LResource/en_UK", "DynamicResources"}));
    // One row for each bank in the order above. The dynamic resources are the one bank that does
    // not compile.
    struct Expected {
        bool compiling;
        bool noSourceSounds;
    } expected[] = {{true, false}, {true, true}, {true, true}, {true, false}, {false, false}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SettingsAt(i).Compiling, expected[i].compiling) << i;
        EXPECT_EQ(SettingsAt(i).NoSourceSounds, expected[i].noSourceSounds) << i;
    }
    // Compiled files have their own directory for each bank. The locale trees share
    // LResource/Binary but keep separate folders in it, so the two languages do not mix.
    const char* compiled[] = {"ResourceBIN", "AudioResource/Binary", "LResource/Binary/fr_FR", "LResource/Binary/en_UK",
                              "DynamicResourcesBIN"};
    for (int i = 0; i < 5; ++i) {
        TResourceStorage_I* storage = GetResourceManager().GetBankByIndex(i)->GetCompiledStorage();
        ASSERT_NE(storage, nullptr) << i;
        std::string path = storage->GetPath().GetData();
        while (!path.empty() && path.back() == '/') path.pop_back();
        EXPECT_EQ(path, mRoot + "/" + compiled[i]) << i;
    }
    // The damaged archive is neither mounted nor rewritten.
    EXPECT_EQ(ReadFile("ResourcePAK/Damaged.erb"), "not an archive");
    // Without an audio archive the sounds come from the audio source tree.
    EXPECT_EQ(Sources().GetAudioResourceBank(), Sources().GetAudioSourceBank());
    // The equality above would also hold if both banks were null, so this line is needed to show
    // that there is one.
    EXPECT_NE(Sources().GetAudioSourceBank(), nullptr);
    EXPECT_TRUE(Sources().GetSoundEditMode());
    // c.txt exists only in the French tree, so a known tag shows that the names found there were
    // registered. The text compared with is what the manager answers for an ID it does not know.
    EXPECT_NE(GetResourceManager().GetResourceTag(TResource::StrToID("c.txt")), TString("<unknown resource id>"));

    // Switches compiling off for every bank while leaving them mounted.
    Sources().StopCompiling();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(SettingsAt(i).Compiling) << i;
}

TEST_F(ResourceSourcesTest, PolicyChoosesSourceTreesOrArchives) {
    WriteAllTrees();
    Prepare(std::string(kLocales) + "[ERBs]\nERBPolicy=0\n");
    // Policy 0 leaves the source trees out although they exist on disk, and the damaged archive
    // offers nothing in their place. The dynamic resources stay mounted.
    EXPECT_EQ(BankOrder(), (std::vector<std::string>{"DynamicResources"}));
    EXPECT_EQ(Sources().GetAudioSourceBank(), nullptr);
    // Shutting down must unmount the banks and empty the list of sources. This is checked while
    // the application still exists, because Sources() reads from it.
    mApplication->ApplicationShutdown();
    EXPECT_EQ(GetResourceManager().GetNumBanks(), 0);
    EXPECT_TRUE(Sources().GetBanks().empty());
    delete mApplication;
    // Cleared so that the second Prepare starts without a pointer to the deleted application.
    mApplication = nullptr;

    // The same files are still on disk, so the difference comes from the policy alone. Policy 1
    // also mounts the five source trees.
    Prepare(std::string(kLocales) + "[ERBs]\nERBPolicy=1\n");
    EXPECT_EQ(BankOrder().size(), 5u);
}

// EN_uk and en_UK differ only in case and count as one locale, so its tree is mounted once.
// DynamicResources is mounted although the test writes no such directory, while the source and
// audio banks stay null when their trees are missing.
TEST_F(ResourceSourcesTest, OneLocaleMountsItsTreeOnceAndMissingTreesAreSkipped) {
    Write("LResource/en_UK/d.txt", "d\n");
    Prepare("[Localisation]\nLocale=EN_uk\nLocaleDefault=en_UK\n[ERBs]\nERBPolicy=2\n");
    EXPECT_EQ(BankOrder(), (std::vector<std::string>{"LResource/en_UK", "DynamicResources"}));
    EXPECT_EQ(Sources().GetSourceBank(), nullptr);
    EXPECT_EQ(Sources().GetAudioResourceBank(), nullptr);
    EXPECT_TRUE(Win32MessageBoxLog().size() <= 1u); // at most the intro list's warning
}

} // namespace
