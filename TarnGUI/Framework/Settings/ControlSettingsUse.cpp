// The control base's use of stored settings: applying a record to a control
// and to its children, fetching records from banks, creating children from
// a bank, and generating records from a tree of controls.
#include "TarnGUI/Framework/Control.h"

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/GuiController.h"

namespace {

void ReportMissingBank(const TControl::TText& bankName, const TControl::TText& controlName, const char* why) {
    TracewellDebugPrintf("Error in %s: %s; '%s' keeps the layout its code gives it\n", bankName.GetData(), why,
                         controlName.GetData());
}

// The bank of that name from the resource manager, with a reference taken;
// null (reported) when there is none or the resource of that name is not a
// bank.
TControlSettingsBank* FetchBank(const TControl::TText& bankName, const TControl::TText& controlName) {
    TResource* resource = GetResourceManager().GetResource(bankName.GetData(), 0);
    if (!resource) {
        ReportMissingBank(bankName, controlName, "no such layout");
        return nullptr;
    }
    if (resource->GetFactory() != &TControlSettingsBank::mFactory) {
        resource->ReleaseRef(nullptr);
        ReportMissingBank(bankName, controlName, "not a layout (its resource rule gives it another type)");
        return nullptr;
    }
    return static_cast<TControlSettingsBank*>(resource);
}

TControlSettings* DefaultSettings(uint32_t nameID) {
    TControlSettingsBank* defaults = TControlSettingsBank::GetSharedBank(TControlSettingsBank::eDefaultsBank);
    return defaults ? defaults->GetSettingsWithIDs(nameID, 0) : nullptr;
}

} // namespace

void TControl::ApplySettings(TControlSettings* settings) {
    if (!settings) return;
    SetOriginInParent(settings->mOriginInParent, true);
    SetControlTrans(settings->mPosition, settings->mScale, true);
    SetWantFocus(settings->mWantFocus);
    SetAcceptKeys(settings->mAcceptKeys);
    SetHidden(settings->mHidden);
    SetClipped(settings->mClipped);
    SetFlag(FlagEnabled, settings->mEnabled);
    // A control not yet in a tree keeps what it shows.
    ShowControl(mParent ? mParent->IsVisible() : IsVisible());
    SetSoundName(settings->GetSoundName());
    mToolTipID = settings->mToolTipID;
}

void TControl::ApplyChildSettings(TControlSettings* settings) {
    if (!settings) return;
    TChildren children = mChildren;
    for (TControl* child : children) {
        if (child->mControlName == TText("SubControls")) continue;
        const uint32_t id = TResource::StrToID(child->mControlName);
        TControlSettings* record = settings->GetChild(id);
        if (!record) record = DefaultSettings(id);
        if (record) child->ApplySettings(record);
    }
}

void TControl::UseSettings(const TText& bankName, const TText& name, const TText& parentName) {
    TControlSettingsBank* bank = FetchBank(bankName, name);
    if (!bank) return;
    const uint32_t parentID = parentName.IsEmpty() ? 0 : TResource::StrToID(parentName);
    if (TControlSettings* record = bank->GetSettingsWithIDs(TResource::StrToID(name), parentID)) ApplySettings(record);
    bank->ReleaseRef(nullptr);
}

void TControl::UseDefaultSettings() {
    if (TControlSettings* record = DefaultSettings(TResource::StrToID(mControlName))) ApplySettings(record);
}

void TControl::CreateChildrenFromSettings(const TText& bankName, const TText& parentName) {
    TControlSettingsBank* bank = FetchBank(bankName, parentName);
    if (!bank) return;
    const uint32_t parentID = TResource::StrToID(parentName);
    TSettingsList records;
    bank->GetAllSettings(records);
    for (TControlSettings* record : records) {
        if (!record->GetParent() || record->GetParent()->GetId() != parentID) continue;
        // A type without a control class in the classifier creates nothing.
        if (TControl* child = TControlSettings::CreateControl(record->GetType()))
            child->Initialize(this, mParentGC, record->GetControlName(), true);
    }
    bank->ReleaseRef(nullptr);
}

// A control whose type has no settings class gets no record; its children
// still get theirs.
void TControl::GenerateSettings(TSettingsList& records) {
    TControlSettings* record = TControlSettings::CreateSettings(GetSettingsType());
    if (!record) return;
    if (records.empty()) {
        record->SetupDefaults(eCSUnknown);
    } else {
        TControl* parent = mParent && !mParent->IsRoot() ? dynamic_cast<TControl*>(mParent) : nullptr;
        record->SetupDefaults(parent ? parent->GetSettingsType() : eCSUnknown);
        if (parent) record->mParentName = parent->mControlName;
    }
    record->SetControlName(mControlName);
    records.push_back(record);
}

void TControl::GenerateSettingsHierarchy(TSettingsList& records) {
    GenerateSettings(records);
    for (TControl* child : mChildren) child->GenerateSettingsHierarchy(records);
}
