/*
 * Maps hashed type names to creators and uses them to make and destroy controls. CreateControl and
 * DestroyControl form a pair: the creator recorded by the first is the one the second hands the
 * control back to.
 */
#include "TarnGUI/tngui/ControlManager.h"

#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/tngui/Control.h"

namespace tngui {

void TControlFactory_I::Destroy(TControl* control) { delete control; }

TControlManager::~TControlManager() {
    for (auto& entry : mFactories) delete entry.second;
}

void TControlManager::RegisterType(const char* typeName, TControlFactory_I* creator) {
    // Indexing adds a null slot for a new name. Registering the same creator again must not free
    // it, hence the comparison.
    TControlFactory_I*& slot = mFactories[TResource::StrToID(typeName)];
    if (slot && slot != creator) delete slot;
    slot = creator;
}

TControlFactory_I* TControlManager::Find(const char* typeName) const {
    auto entry = mFactories.find(TResource::StrToID(typeName));
    return entry == mFactories.end() ? nullptr : entry->second;
}

TControlManager& ControlManager() {
    // Built on the first call, so static creators can register whatever order their files are
    // initialised in.
    static TControlManager manager;
    return manager;
}

TControl* CreateControl(const char* typeName, const char* name, TControl* parent) {
    TControlFactory_I* creator = ControlManager().Find(typeName);
    if (!creator) return nullptr;
    TControl* control = creator->Create();
    if (!control) return nullptr;
    control->Initialise(name, parent);
    // Recorded only after Initialise, so Factory() is still null while Initialised handlers run.
    control->SetFactory(creator);
    return control;
}

void DestroyControl(TControl* control) {
    if (!control) return;
    control->Terminate();
    if (control->Factory()) {
        control->Factory()->Destroy(control);
        return;
    }
    // Not made by a creator (its settings merely say so): its owner frees it.
    TracewellDebugPrintf("tngui: the control '%s' has no creator to destroy it; it is only terminated\n",
                         control->Name().GetData());
}

} // namespace tngui
