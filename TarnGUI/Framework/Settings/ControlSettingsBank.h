#pragma once
// TControlSettingsBank: a resource holding the settings of many controls,
// read from and written to a text file of blocks (".csb", ".dlg"). Each
// block starts with a line "Type=<type name>[,<style name>]" and goes on
// with the settings object's own text. A block names its parent by name;
// the parent's block has to come before it.
//
// Two banks are shared by the library: "Defaults.csb" (default settings,
// looked up by control name) and "Styles.csb" (named styles a block may
// start from). Each is fetched from the resource manager on its first use
// and held until exit.
#include <cstdint>

#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TControlSettingsBank;
class TSettingsReader;

struct TControlSettingsBankTraits {
    typedef TControlSettingsBank TResourceClass;
    static const char* TypeName() { return "TControlSettingsBank"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 0;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TControlSettingsBankFactory : public TResourceFactoryOf<TControlSettingsBankTraits> {};

class TControlSettingsBank : public TResource {
public:
    typedef TControlSettings::TSettingsList TSettingsList;
    typedef TControlSettings::TText TText;

    enum TSharedBank { eDefaultsBank = 0, eStyleBank = 1 };
    static constexpr const char* kDefaultsBankName = "Defaults.csb";
    static constexpr const char* kStyleBankName = "Styles.csb";

    TControlSettingsBank() = default;
    // The bank owns its settings: a copy would delete them twice.
    TControlSettingsBank(const TControlSettingsBank&) = delete;
    TControlSettingsBank& operator=(const TControlSettingsBank&) = delete;

    ~TControlSettingsBank() override;
    TError LoadAscii(TFileObj* file) override;
    TError SaveAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj*) override { return kErrFail; }
    TError SaveBinary(TFileObj*) override { return kErrFail; }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    // Appends and links to its parent (the first entry bearing the parent
    // name); the bank takes ownership.
    void AddSettings(TControlSettings* settings);
    // Unlinks from its parent, then deletes it and every descendant the
    // bank holds; the rest keep their order.
    void RemoveSettings(TControlSettings* settings);
    // The first entry of that name ID whose parent, when parentID is not 0,
    // has the name ID parentID.
    TControlSettings* GetSettingsWithIDs(uint32_t nameID, uint32_t parentID) const;
    // The first entry of that name ID whose GetType is type.
    TControlSettings* GetStyleSettings(uint32_t nameID, TCSType type) const;
    void GetSettingsOfType(TCSType type, TSettingsList& out) const;
    void GetAllSettings(TSettingsList& out) const;

    // The shared bank, fetched on first use; null when it cannot be had, and
    // then *why (when given) says why.
    static TControlSettingsBank* GetSharedBank(TSharedBank which, const char** why = nullptr);
    // Lets go of the shared banks (at exit, or to fetch them anew).
    static void ReleaseSharedBanks();

    static TControlSettingsBankFactory mFactory;

private:
    void LoadBlock(TSettingsReader& in, const char* typeLine, int lineNumber);
    void ApplyStyle(TControlSettings* settings, TCSType type, const TText& style, TSettingsReader& in, int lineNumber);
    // Links to the first entry bearing its parent name. `file` names the
    // file for messages; null when there is none.
    void LinkToParent(TControlSettings* settings, const char* file, int lineNumber);

    TSettingsList mSettings;
};
