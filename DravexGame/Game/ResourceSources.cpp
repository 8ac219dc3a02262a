/*
 * Mounts the game's resource trees and packed archives as banks of the resource manager and keeps
 * a settings record for each bank it adds. Mount reads the configuration's policy: 0 leaves out
 * the source, audio and language trees, 1 leaves out the archives, and other values take both; the
 * dynamic tree is asked for in each case. It then moves the source banks to the front and settles
 * which bank serves as the audio resource bank. Later queries find a bank's settings through its
 * pointer, and Clear resets these records.
 */
#include "DravexGame/Game/ResourceSources.h"

#include "DravexGame/System/GameConfig.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool ContainsNoCase(const TString& text, const TString& part) {
    // An empty part counts as found in whatever text is given.
    if (part.IsEmpty()) return true;
    const char* haystack = text.GetData();
    size_t length = std::strlen(part.GetData());
    for (; *haystack; ++haystack)
        if (_strnicmp(haystack, part.GetData(), length) == 0) return true;
    return false;
}

// The joined path made absolute, ".." folded away, with a trailing "/".
TString Directory(const TString& base, const char* relative) {
    TString path = base;
    path.Append(relative);
    tnfs::path::MakeAbsolute(path);
    if (path.IsEmpty() || path.GetCharacter(path.GetLength() - 1) != '/') path.Append('/');
    return path;
}

bool DirectoryExists(const TString& path) { return TDirectory(path).DirExists(); }

} // namespace

void TResourceSources::Mount(const TGameConfig& config) {
    TString root = Directory(config.m_ResourcePath, "");
    int policy = config.ERBPolicy;
    if (policy != 0) {
        if (DirectoryExists(root))
            m_pSourceBank =
                AddTree(root, kResourceRules, false, "ResourceList.erl", Directory("", "../ResourceBIN/"), true);
        TString audio = Directory(root, "../AudioResource/Source/");
        if (DirectoryExists(audio)) {
            m_pAudioSourceBank = AddTree(audio, kAudioRules, false, "AudioResourceList.erl",
                                         Directory("", "../AudioResource/Binary/"), true);
            // Settings gives null when the bank could not be added, so the flag is set only on a
            // recorded bank. It becomes true when the tree has no WAVs folder.
            if (TBankSettings* settings = Settings(m_pAudioSourceBank))
                settings->NoSourceSounds = !DirectoryExists(Directory(audio, "WAVs/"));
        }
        // The chosen language is mounted before the default one. When both names are equal apart
        // from case, the tree is added once, by the line below.
        if (!StringOps::EqualNoCase(config.Locale, config.LocaleDefault)) AddLanguageTree(root, config.Locale);
        AddLanguageTree(root, config.LocaleDefault);
    }
    // Mounted without a check that the folder exists, and with compiling off, unlike the other
    // trees.
    AddTree(Directory(root, "../DynamicResources/"), kResourceRules, true, "", Directory("", "../DynamicResourcesBIN/"),
            false);
    if (policy != 1) AddArchives(config, root);

    TResourceManager_I& manager = GetResourceManager();
    // The order of these moves matters: with an audio archive mounted, the audio source bank is
    // moved last and so ends up ahead of the general source bank.
    if (m_pSourceBank) manager.MoveBankToFront(m_pSourceBank, 0);
    if (m_bAudioArchiveMounted) {
        if (m_pAudioSourceBank) manager.MoveBankToFront(m_pAudioSourceBank, 0);
    } else {
        // With no audio archive the loose audio tree takes its place and sound edit mode is on.
        // The pointer is null when that tree was not mounted either.
        m_pAudioResourceBank = m_pAudioSourceBank;
        m_bSoundEditMode = true;
    }
}

void TResourceSources::AddLanguageTree(const TString& root, const TString& locale) {
    TString tree = Directory(root, "../LResource/");
    tree.Append(locale.GetData());
    // Appending the locale leaves the path without its closing slash; this second pass adds it,
    // giving for example ".../LResource/French/".
    tree = Directory(tree, "");
    if (!DirectoryExists(tree)) return;
    TString compiled = Directory(root, "../LResource/Binary/");
    compiled.Append(locale.GetData());
    TResourceBank_I* bank = AddTree(tree, kResourceRules, false, "", Directory(compiled, ""), true);
    if (TBankSettings* settings = Settings(bank))
        settings->NoSourceSounds = !DirectoryExists(Directory(tree, "Audio/"));
}

TResourceBank_I* TResourceSources::AddTree(const TString& directory, const char* ruleFile, bool addFlag,
                                           const char* listFile, const TString& compiledOutput, bool compiling) {
    TResourceBank_I* bank = GetResourceManager().AddBank(ResourceStorageFileSystem, directory, TString(ruleFile),
                                                         addFlag, TString(listFile));
    // A bank that could not be added leaves no record in m_Banks, and callers get null.
    if (!bank) return nullptr;
    bank->OpenCompiledStorage(ResourceStorageFileSystem, compiledOutput);
    TBankSettings settings;
    settings.Bank = bank;
    settings.Compiling = compiling;
    m_Banks.push_back(settings);
    return bank;
}

// Archives are only ever read: a read-only bank never rewrites an archive
// that fails to open as a new, empty one.
void TResourceSources::AddArchives(const TGameConfig& config, const TString& root) {
    TString folder = Directory(root, "../ResourcePAK/");
    // Without the folder no archive is mounted, m_bAudioArchiveMounted stays as it was, and Mount
    // decides on the audio bank from that.
    if (!DirectoryExists(folder)) return;
    TDirectory listing(folder);
    TLibVector<TDirectory::TPath> found;
    listing.GetFiles("*.erb", found);
    listing.EndGetFile();
    // Directory listings come in no fixed order here; sorted, the bank order
    // is the same on every machine.
    TLibVector<TString> names(found.begin(), found.end());
    std::sort(names.begin(), names.end(),
              [](const TString& a, const TString& b) { return a.Compare(b.GetData(), false) < 0; });
    for (const TString& name : OrderArchives(names, config.Locale, config.LocaleDefault, config.ERBIgnore)) {
        TString path = folder;
        path.Append(name.GetData());
        bool audio = ContainsNoCase(path, TString("audio"));
        TResourceBank_I* bank = GetResourceManager().AddReadOnlyBank(
            ResourceStoragePackedFile, path, TString(audio ? kAudioRules : kArchiveRules), false, TString());
        // An archive that cannot be mounted is passed over and the rest are still tried.
        if (!bank) continue;
        TBankSettings settings;
        settings.Bank = bank;
        settings.NoSourceSounds = true;
        m_Banks.push_back(settings);
        if (audio) {
            // With several audio archives, the last one mounted becomes the audio resource bank.
            m_pAudioResourceBank = bank;
            m_bSoundEditMode = false;
            m_bAudioArchiveMounted = true;
        }
    }
}

TLibVector<TString> TResourceSources::OrderArchives(const TLibVector<TString>& names, const TString& locale,
                                                    const TString& localeDefault, const TLibVector<TString>& ignore) {
    TLibVector<TString> ordered;
    for (const TString& name : names) {
        bool ignored = std::any_of(ignore.begin(), ignore.end(),
                                   [&](const TString& i) { return StringOps::EqualNoCase(i, name); });
        if (ignored) continue;
        // Archives without "LResource" in their name belong to no language and keep their sorted
        // place.
        if (!ContainsNoCase(name, TString("LResource"))) {
            ordered.push_back(name);
        } else if (ContainsNoCase(name, locale)) {
            // The current language goes to the front, and this test comes before the default's, so
            // a locale equal to the default goes there too. With French chosen and UK as default,
            // Audio, LResourceFrench, LResourceUK, World become LResourceFrench, Audio,
            // LResourceUK, World. Other languages are dropped.
            ordered.insert(ordered.begin(), name);
        } else if (ContainsNoCase(name, localeDefault)) {
            ordered.push_back(name);
        }
    }
    return ordered;
}

const TResourceSources::TBankSettings* TResourceSources::FindBank(TResourceBank_I* bank) const {
    for (const TBankSettings& settings : m_Banks)
        if (settings.Bank == bank) return &settings;
    return nullptr;
}

TResourceSources::TBankSettings* TResourceSources::Settings(TResourceBank_I* bank) {
    // The cast takes away the const that FindBank adds; m_Banks itself is not const here, so
    // writing through the pointer is allowed.
    return bank ? const_cast<TBankSettings*>(FindBank(bank)) : nullptr;
}

void TResourceSources::StopCompiling() {
    TResourceManager_I& manager = GetResourceManager();
    // Goes through the manager's banks, and those this object did not record give null settings
    // and are passed over.
    for (int i = 0; i < manager.GetNumBanks(); ++i)
        if (TBankSettings* settings = Settings(manager.GetBankByIndex(i))) settings->Compiling = false;
}

// Resets this object's own records and makes no call to the resource manager, so the banks there
// are not touched. Call it before mounting again, because Mount adds to m_Banks and does not reset
// the pointers or flags itself.
void TResourceSources::Clear() {
    m_Banks.clear();
    m_pSourceBank = m_pAudioSourceBank = m_pAudioResourceBank = nullptr;
    m_bAudioArchiveMounted = false;
    m_bSoundEditMode = false;
}
