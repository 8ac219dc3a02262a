/*
 * Keeps the settings objects of one bank in file order, owns them, and loads, saves and searches
 * them. Loading turns each block into an object by type, applies defaults, style and text in that
 * order, then links it to a parent already in the list. Two banks, one of defaults and one of
 * styles, are shared by the whole program and fetched on first request. Loading a bank may request
 * a shared bank, so that path guards against cycles. Most problems in the text are reported and
 * loading goes on.
 */
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"

TControlSettingsBankFactory TControlSettingsBank::mFactory;

namespace {

const char* const kWhite = " \t\r\n";

// The shared banks, held from their first use to exit.
struct TSharedBanks {
    // Both arrays are indexed by TSharedBank. A filled slot stands for one reference, which
    // Release gives back.
    TControlSettingsBank* mBanks[2] = {nullptr, nullptr};
    bool mFetching[2] = {false, false};
    ~TSharedBanks() { Release(); }
    void Release() {
        // The loop variable is a reference so that the slot itself becomes null; a second Release
        // then does nothing, and a later GetSharedBank fetches the bank again.
        for (TControlSettingsBank*& bank : mBanks) {
            if (bank) bank->ReleaseRef(nullptr);
            bank = nullptr;
        }
    }
};

TSharedBanks& SharedBanks() {
    static TSharedBanks banks;
    return banks;
}

__attribute__((format(printf, 3, 4))) void Report(const char* file, int line, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ReportFileError(file, line, message);
}

} // namespace

TControlSettingsBank::~TControlSettingsBank() {
    // Deletes each entry once through the list; the settings objects do not delete their children.
    for (TControlSettings* settings : mSettings) delete settings;
}

// --- Shared banks ---

TControlSettingsBank* TControlSettingsBank::GetSharedBank(TSharedBank which, const char** why) {
    // A failed fetch is not remembered, so the next request tries again. The caller gets a
    // borrowed pointer and must not release it.
    TSharedBanks& shared = SharedBanks();
    if (shared.mBanks[which]) return shared.mBanks[which];
    const char* name = which == eDefaultsBank ? kDefaultsBankName : kStyleBankName;
    if (shared.mFetching[which]) {
        // Asked for again while it loads: its own text leads back to it.
        if (why)
            *why = which == eDefaultsBank ? "Defaults.csb is itself being loaded (a cycle of defaults)"
                                          : "Styles.csb is itself being loaded (a cycle of styles)";
        return nullptr;
    }
    // Set around the fetch because loading the bank can come back here through CopyDefaults or
    // ApplyStyle. The inner call then gets null and a reason instead of starting the same load
    // again.
    shared.mFetching[which] = true;
    TResource* resource = GetResourceManager().GetResource(name, 0);
    shared.mFetching[which] = false;
    // The factory shows whether the resource is a settings bank, and must be compared before the
    // cast below. The reference to a resource of another kind is given back.
    if (resource && resource->GetFactory() != &mFactory) {
        resource->ReleaseRef(nullptr);
        if (why)
            *why = which == eDefaultsBank ? "Defaults.csb is not a settings bank" : "Styles.csb is not a settings bank";
        return nullptr;
    }
    if (!resource) {
        if (why) *why = which == eDefaultsBank ? "Defaults.csb cannot be loaded" : "Styles.csb cannot be loaded";
        return nullptr;
    }
    // The reference from GetResource is kept, so the bank stays loaded until Release.
    shared.mBanks[which] = static_cast<TControlSettingsBank*>(resource);
    return shared.mBanks[which];
}

void TControlSettingsBank::ReleaseSharedBanks() { SharedBanks().Release(); }

// --- Loading and saving ---

TError TControlSettingsBank::LoadAscii(TFileObj* file) {
    TSettingsReader in;
    if (!file || !in.Open(file)) return kErrFail;
    char buffer[kSettingsLineSize];
    int lineNumber = 0;
    while (in.SeekBlock(buffer, &lineNumber) >= 0) LoadBlock(in, buffer, lineNumber);
    in.CloseLayer();
    return kErrOk;
}

void TControlSettingsBank::LoadBlock(TSettingsReader& in, const char* typeLine, int lineNumber) {
    TText value = TText(typeLine).ReadValue();
    TText typeName, style;
    // For "Type=A, B" the type name is A and the style is B, with the white space around the style
    // removed.
    value.ReadCSV(&typeName, 0, 0);
    if (value.ReadCSV(&style, 1, 0)) style.Trim(kWhite);
    TCSType type = TControlSettings::GetCSType(typeName);
    // An unknown type is not passed to the classifier; a known one can still give null, and the
    // two cases are reported differently below.
    TControlSettings* settings = type < eCSNumTypes ? TControlSettings::CreateSettings(type) : nullptr;
    if (!settings) {
        // Nothing to read the block into: its lines are skipped.
        if (type < eCSNumTypes)
            Report(in.GetFileName(), lineNumber, "no settings class for the type '%s' yet; the block is skipped",
                   typeName.GetData());
        else
            Report(in.GetFileName(), lineNumber, "unknown settings type '%s'; the block is skipped",
                   typeName.GetData());
        return;
    }
    // The order gives the priorities: defaults are overridden by the style, and the style by the
    // block's own lines.
    settings->SetupDefaults(eCSUnknown);
    if (!style.IsEmpty()) ApplyStyle(settings, type, style, in, lineNumber);
    // A block that ends early is still added with the values read so far, so its children can find
    // it.
    if (!settings->Read(in)) {
        Report(in.GetFileName(), lineNumber,
               "the block of type '%s' named '%s' ends without its \"Name=\" or \"---\" line; it keeps what was read",
               typeName.GetData(), settings->GetControlName().GetData());
    }
    settings->SetSource(in.GetFileName(), lineNumber);
    // The entry has to be in the list before LinkToParent, which searches that list and recognises
    // an entry naming itself.
    mSettings.push_back(settings);
    LinkToParent(settings, in.GetFileName(), lineNumber);
}

void TControlSettingsBank::ApplyStyle(TControlSettings* settings, TCSType type, const TText& style, TSettingsReader& in,
                                      int lineNumber) {
    const char* why = "";
    TControlSettingsBank* styles = nullptr;
    // Compared by ID, so the case is caught even when the style bank is being loaded by another
    // route and mFetching is not set.
    if (GetID() == TResource::StrToID(kStyleBankName))
        why = "Styles.csb cannot name styles of its own (a cycle of styles)";
    else
        styles = GetSharedBank(eStyleBank, &why);
    if (!styles) {
        Report(in.GetFileName(), lineNumber, "style '%s': %s", style.GetData(), why);
        return;
    }
    // Looked up by name and type together, so styles of different types may share a name.
    TControlSettings* entry = styles->GetStyleSettings(TResource::StrToID(style), type);
    if (!entry) {
        Report(in.GetFileName(), lineNumber, "no style '%s' of type '%s' in %s", style.GetData(),
               TControlSettings::GetTypeName(type).GetData(), kStyleBankName);
        return;
    }
    settings->CopyFromForeign(entry);
}

TError TControlSettingsBank::SaveAscii(TFileObj* file) {
    TAsciiOutFilter out;
    if (!file || !out.Open(file)) return kErrFail;
    bool written = true;
    // Write stands before the && so that entries after a failed one are still written, while one
    // failure makes the whole result fail.
    for (TControlSettings* settings : mSettings) written = settings->Write(out) && written;
    written = written && !out.IsBad() && !file->IsBad();
    out.CloseLayer();
    return written ? kErrOk : kErrFail;
}

// --- The list ---

void TControlSettingsBank::AddSettings(TControlSettings* settings) {
    // The bank owns the object from here on and deletes it, so the same pointer must not be added
    // twice.
    if (!settings) return;
    mSettings.push_back(settings);
    LinkToParent(settings, nullptr, 0);
}

// The first entry with the parent's ID is taken. A parent that comes later in the file is not
// found, and the entry stays without a link. A null file, as AddSettings passes, turns the reports
// off.
void TControlSettingsBank::LinkToParent(TControlSettings* settings, const char* file, int lineNumber) {
    if (settings->mParentName.IsEmpty()) return;
    uint32_t parentID = TResource::StrToID(settings->mParentName);
    auto found = std::find_if(mSettings.begin(), mSettings.end(),
                              [parentID](TControlSettings* entry) { return entry->GetId() == parentID; });
    if (found == mSettings.end() || *found == settings) {
        // A parent of its own would make the hierarchy a loop.
        if (file && found == mSettings.end())
            Report(file, lineNumber, "the parent '%s' of '%s' is not defined before it",
                   settings->mParentName.GetData(), settings->GetControlName().GetData());
        else if (file)
            Report(file, lineNumber, "'%s' names itself as its parent", settings->GetControlName().GetData());
        return;
    }
    // Both directions are set here: RemoveSettings goes up through the parent pointer, and
    // CollectSettings goes down through the child list.
    settings->SetParent(*found);
    (*found)->AddChild(settings);
}

void TControlSettingsBank::RemoveSettings(TControlSettings* settings) {
    if (!settings) return;
    // Unlinks the top entry while it still exists, since RemoveChild reads its ID. Its descendants
    // need no unlinking, as they are deleted with it.
    if (TControlSettings* parent = settings->GetParent()) parent->RemoveChild(settings);
    TSettingsList doomed;
    settings->CollectSettings(doomed);
    // Compares pointers alone and does not read the doomed objects, some of which are already
    // deleted. The remaining entries keep their order.
    auto gone = [&doomed](TControlSettings* entry) {
        if (std::find(doomed.begin(), doomed.end(), entry) == doomed.end()) return false;
        delete entry;
        return true;
    };
    mSettings.erase(std::remove_if(mSettings.begin(), mSettings.end(), gone), mSettings.end());
}

// --- Lookups, in list order ---

TControlSettings* TControlSettingsBank::GetSettingsWithIDs(uint32_t nameID, uint32_t parentID) const {
    for (TControlSettings* entry : mSettings) {
        if (entry->GetId() != nameID) continue;
        // Here 0 means any parent. With another ID, entries without a parent are passed over and
        // the search goes on to later entries of the same name.
        if (parentID == 0) return entry;
        if (entry->GetParent() && entry->GetParent()->GetId() == parentID) return entry;
    }
    return nullptr;
}

TControlSettings* TControlSettingsBank::GetStyleSettings(uint32_t nameID, TCSType type) const {
    for (TControlSettings* entry : mSettings)
        if (entry->GetId() == nameID && entry->GetType() == type) return entry;
    return nullptr;
}

void TControlSettingsBank::GetSettingsOfType(TCSType type, TSettingsList& out) const {
    // Appends to the caller's list without clearing it, so results of several calls can be
    // gathered; the bank still owns the entries.
    for (TControlSettings* entry : mSettings)
        if (entry->GetType() == type) out.push_back(entry);
}

void TControlSettingsBank::GetAllSettings(TSettingsList& out) const {
    out.insert(out.end(), mSettings.begin(), mSettings.end());
}
