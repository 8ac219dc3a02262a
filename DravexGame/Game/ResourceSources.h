#pragma once
// TResourceSources: the resource trees and archives that the game mounts
// with the resource manager at start-up, and the game's settings of each
// mounted bank. Mount adds, under the configured resource path R:
//   1. R itself (the source tree), compiled into "../ResourceBIN/";
//   2. R + "../AudioResource/Source/", compiled into "../AudioResource/Binary/";
//   3./4. the language trees R + "../LResource/<Locale>" and <LocaleDefault>;
//   5. R + "../DynamicResources/" (always), compiled into "../DynamicResourcesBIN/";
//   6. the archives "*.erb" in R + "../ResourcePAK/";
// then moves the source tree, and the audio tree when an audio archive was
// mounted, to the front. ERBPolicy 0 mounts no source trees (1 to 4), 1 no
// archives. A tree or archive that is missing is skipped without a message.
//
// The library's banks carry no switch for automatic compiling or for
// sounds without source files: the game keeps both here, per bank, for the
// services that ask; the audio bank chosen for the sound manager likewise.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TGameConfig;
class TResourceBank_I;

class TResourceSources {
public:
    static constexpr const char* kResourceRules = "../dynamicresources/config/resource.rre";
    static constexpr const char* kAudioRules = "../dynamicresources/config/AudioResource.rre";
    static constexpr const char* kArchiveRules = "../dynamicresources/config/Resource.rre";

    struct TBankSettings {
        TResourceBank_I* Bank = nullptr;
        bool Compiling = false;      // compiles resources automatically
        bool NoSourceSounds = false; // the bank has no source files of its sounds
    };

    // Mounts from the configuration's resource path (absolute), ERBPolicy,
    // Locale, LocaleDefault and ERBIgnore.
    void Mount(const TGameConfig& config);

    // The archives in the order they are mounted: a name in `ignore` (any
    // case) is left out; a name containing "LResource" goes to the front
    // when it contains `locale`, to the back when it contains only
    // `localeDefault`, and is left out otherwise; any other name goes to the
    // back. Containment ignores case. Names are taken in the order given.
    static TLibVector<TString> OrderArchives(const TLibVector<TString>& names, const TString& locale,
                                             const TString& localeDefault, const TLibVector<TString>& ignore);

    // The banks mounted here in the order they were added (not the search
    // order), each with its settings.
    const TLibVector<TBankSettings>& GetBanks() const { return m_Banks; }
    const TBankSettings* FindBank(TResourceBank_I* bank) const;
    TResourceBank_I* GetSourceBank() const { return m_pSourceBank; }
    TResourceBank_I* GetAudioSourceBank() const { return m_pAudioSourceBank; }
    // What the sound manager is given: its audio resource bank (an audio
    // archive, else the audio source tree, possibly none) and whether its
    // sounds may be edited (only when they come from the source tree).
    TResourceBank_I* GetAudioResourceBank() const { return m_pAudioResourceBank; }
    bool GetSoundEditMode() const { return m_bSoundEditMode; }

    // Switches automatic compiling off for every bank of the resource
    // manager, in its index order.
    void StopCompiling();
    // Forgets every bank (the resource manager is shutting down).
    void Clear();

private:
    TResourceBank_I* AddTree(const TString& directory, const char* ruleFile, bool addFlag, const char* listFile,
                             const TString& compiledOutput, bool compiling);
    void AddLanguageTree(const TString& resourcePath, const TString& locale);
    void AddArchives(const TGameConfig& config, const TString& resourcePath);
    TBankSettings* Settings(TResourceBank_I* bank);

    TLibVector<TBankSettings> m_Banks;
    TResourceBank_I* m_pSourceBank = nullptr;
    TResourceBank_I* m_pAudioSourceBank = nullptr;
    TResourceBank_I* m_pAudioResourceBank = nullptr;
    bool m_bAudioArchiveMounted = false;
    bool m_bSoundEditMode = false;
};
