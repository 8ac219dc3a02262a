/*
 * Keeps the process-wide table of classes and hands out class IDs and object IDs. A
 * TClassNameHolder enters its class on construction and takes it out on destruction; in between,
 * the factory can translate between names and IDs and create objects from either. All access goes
 * through Registry, and the removal functions first check that the table still exists.
 */
#include "TarnBase/General/Runtime/UID.h"

#include <cstdio>
#include <cstring>

#include "Platform/Win32/windows.h"

namespace {

// The registry and the IDs handed out so far. Built by the first holder or
// query of any library, so the order of static initialisation between
// libraries does not matter; the allocator is made first so that it outlives
// the maps that use it.
struct TClassRegistry {
    TClassIDFactory::TClassList mClasses;
    TLibSet<uint32_t> mGivenIDs;

    TClassRegistry() {
        GetAllocatorInstance();
        sAlive = true;
    }
    // Holders destroyed after the registry still call UnregisterClassID; the flag makes those
    // calls return before touching the dead maps.
    ~TClassRegistry() { sAlive = false; }

    static bool sAlive;
};
bool TClassRegistry::sAlive = false;

TClassRegistry& Registry() {
    static TClassRegistry registry;
    return registry;
}

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

TClassIDFactory::TClassList& TClassIDFactory::Singleton() { return Registry().mClasses; }

const TClassIDFactory::TClassList& TClassIDFactory::GetClassList() { return Singleton(); }

// Folds the address to 32 bits and counts up past 0 and IDs already given: 0x100000003 gives 3 ^ 1
// = 2, or 3 if 2 is taken. Unregistering does not free an ID for reuse.
uint32_t TClassIDFactory::MakeClassID(const void* address) {
    uint64_t value = reinterpret_cast<uintptr_t>(address);
    uint32_t id = static_cast<uint32_t>(value ^ (value >> 32));
    TLibSet<uint32_t>& given = Registry().mGivenIDs;
    while (id == 0 || given.count(id)) ++id;
    given.insert(id);
    return id;
}

void TClassIDFactory::RegisterClassID(uint32_t id, const TClassIDData& data) { Singleton()[id] = data; }

void TClassIDFactory::UnregisterClassID(const char* name) {
    if (!TClassRegistry::sAlive) return;
    TClassList& list = Singleton();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (SameName(it->second.mName, name)) {
            list.erase(it);
            return;
        }
}

void TClassIDFactory::UnregisterClassID(uint32_t id, const char* name) {
    if (!TClassRegistry::sAlive) return;
    TClassList& list = Singleton();
    auto it = list.find(id);
    // Compares the name pointers, not the text, so a holder cannot remove an entry that another
    // registration has since put under the same ID.
    if (it != list.end() && it->second.mName == name) list.erase(it);
}

const char* TClassIDFactory::GetClassNameA(uint32_t id) {
    const TClassList& list = Singleton();
    auto it = list.find(id);
    return it == list.end() ? nullptr : it->second.mName;
}

uint32_t TClassIDFactory::GetClassID(const char* name) {
    for (const auto& entry : Singleton())
        if (SameName(entry.second.mName, name)) return entry.first;
    // 0 means unknown, as MakeClassID never gives it out; creating by an unknown name therefore
    // ends in null.
    return 0;
}

void* TClassIDFactory::CreateClass(uint32_t id) {
    const TClassList& list = Singleton();
    auto it = list.find(id);
    // Abstract classes are registered without a creator and give null like unknown ones.
    if (it == list.end() || !it->second.mCreator) return nullptr;
    return it->second.mCreator();
}

void* TClassIDFactory::CreateClass(const char* name) { return CreateClass(GetClassID(name)); }

void* TClassIDFactory::CreateClassAs(const char* name, uint32_t baseID) {
    const TClassList& list = Singleton();
    auto it = list.find(GetClassID(name));
    if (it == list.end()) return nullptr;
    const TClassIDData& data = it->second;
    // A class registered without its derivation cannot be checked, so it is
    // never made from data.
    if (!data.mCreator || !data.mIsDerivedFrom || !data.mGetAPI) return nullptr;
    // Tested before the creator runs, so a class of the wrong kind is never constructed.
    if (!data.mIsDerivedFrom(baseID)) return nullptr;
    void* object = data.mCreator();
    // With several bases the wanted part may not lie at the object's start, so the result must be
    // cast to the class of baseID, not to the created class.
    return object ? data.mGetAPI(object, baseID) : nullptr;
}

void TClassIDFactory::OutputRegisteredClasses() {
    OutputDebugStringA("\nTClassIDFactory : Registered Class IDs\n");
    for (const auto& entry : Singleton()) {
        char line[512];
        std::snprintf(line, sizeof line, "\t[%x] %s %s\n", entry.first, entry.second.mName ? entry.second.mName : "",
                      entry.second.mCreator ? "" : "[abstract]");
        OutputDebugStringA(line);
    }
    OutputDebugStringA("\n");
}

TClassNameHolder::TClassNameHolder(const char* name, uint32_t id, TClassCreator creator,
                                   TClassDerivationTest isDerivedFrom, TClassAPIQuery getAPI)
    : mName(name), mID(id) {
    TClassIDData data;
    data.mName = name;
    data.mCreator = creator;
    data.mIsDerivedFrom = isDerivedFrom;
    data.mGetAPI = getAPI;
    TClassIDFactory::RegisterClassID(id, data);
}

TClassNameHolder::~TClassNameHolder() { TClassIDFactory::UnregisterClassID(mID, mName); }

// --- TUID and TFindID_API ---

uint32_t TUID::ms_uNextID = 0;

TUID::TUID() {
    // 0 is skipped at the start and after the counter wraps: the first object gets 1, and
    // 4294967295 is followed by 1.
    do {
        mUniqueID = ms_uNextID++;
    } while (mUniqueID == 0);
}

IMPLEMENT_CLASS_ID(TUID)
IMPLEMENT_CLASS_DERIVATION(TUID, "TarnBase/General/Runtime/UID.h")

IMPLEMENT_ABSTRACT_CLASS_ID(TFindID_API)
IMPLEMENT_CLASS_DERIVATION(TFindID_API, "TarnBase/General/Runtime/UID.h")
