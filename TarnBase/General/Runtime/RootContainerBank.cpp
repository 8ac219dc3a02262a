/*
 * Keeps a table from container ID to container pointer, and a second table that redirects IDs at
 * lookup. Registering hashes the name, stores the pointer and writes the ID back into the
 * container, where later calls read it. Registering and erasing bypass the redirects.
 */
#include "TarnBase/General/Runtime/RootContainerBank.h"

#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/NameHash.h"

TRootContainerBank* TRootContainerBank::Bank = nullptr;
TRootContainerBank::TMapContainerCallback TRootContainerBank::MapContainerCallback = nullptr;

TRootContainerBank::TRootContainerBank() { Bank = this; }

TRootContainerBank::~TRootContainerBank() { Bank = nullptr; }

int TRootContainerBank::Register(TRootContainer* container, const TString& name) {
    // An ID of -1 marks a container not yet registered; otherwise the old entry must go, or the
    // container would stay reachable under both IDs.
    if (static_cast<int>(container->GetContainerID()) != -1) mContainers.erase(container->GetContainerID());
    uint32_t id = StrToID(name);
    InsertContainer(id, container);
    return static_cast<int>(id);
}

void TRootContainerBank::DeRegister(TRootContainer* container) { mContainers.erase(container->GetContainerID()); }

TRootContainer* TRootContainerBank::GetContainer(uint32_t id, bool) {
    auto mapped = mMapping.find(static_cast<int>(id));
    // One step only: with 5 mapped to 9 and 9 to 12, asking for 5 looks up 9.
    if (mapped != mMapping.end()) id = static_cast<uint32_t>(mapped->second);
    auto found = mContainers.find(id);
    return found == mContainers.end() ? nullptr : found->second;
}

void TRootContainerBank::InsertContainer(uint32_t id, TRootContainer* container) {
    mContainers[id] = container;
    container->SetContainerID(id);
}

uint32_t TRootContainerBank::ObjectToContainerID(TRootObject* object) {
    if (!object) return 0xFFFFFFFFu;
    TRootContainer* container = MapContainerCallback ? MapContainerCallback(object) : object->GetContainer();
    return container ? container->GetContainerID() : 0xFFFFFFFFu;
}

TRootContainerBank& GetRootContainerBank() {
    static TRootContainerBank bank;
    return bank;
}
