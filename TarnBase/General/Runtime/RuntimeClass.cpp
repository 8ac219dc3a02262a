#include "TarnBase/General/Runtime/RuntimeClass.h"

#include <cstring>

#include "TarnBase/General/NameHash.h"

namespace {

// Built by the first registration or lookup of any library; the records are
// the declaring classes' statics and the map owns none of them.
struct TRuntimeRegistry {
    TLibMap<uint32_t, TRuntimeClass*> mClasses;

    TRuntimeRegistry() {
        GetAllocatorInstance();
        sAlive = true;
    }
    ~TRuntimeRegistry() { sAlive = false; }

    static bool sAlive;
};
bool TRuntimeRegistry::sAlive = false;

TLibMap<uint32_t, TRuntimeClass*>& Registry() {
    static TRuntimeRegistry registry;
    return registry.mClasses;
}

// Erases the entry for id only while it names the given record.
void EraseIfNamed(uint32_t id, const TRuntimeClass* record) {
    if (!TRuntimeRegistry::sAlive) return;
    auto& classes = Registry();
    auto it = classes.find(id);
    if (it != classes.end() && it->second == record) classes.erase(it);
}

} // namespace

TRuntimeClass::TRuntimeClass(const char* name, TRuntimeClass* parent, TRootObjectCreator creator)
    : mID(StrToID(name)), mName(name), mParent(parent), mCreator(creator) {
    Registry().emplace(mID, this); // the first record of an ID stays
}

TRuntimeClass::TRuntimeClass(const TRuntimeClass& other)
    : mID(other.mID), mName(other.mName), mParent(other.mParent), mCreator(other.mCreator) {}

TRuntimeClass& TRuntimeClass::operator=(const TRuntimeClass& other) {
    if (this == &other) return *this;
    // A registered record that takes another ID leaves its old entry behind.
    EraseIfNamed(mID, this);
    mID = other.mID;
    mName = other.mName;
    mParent = other.mParent;
    mCreator = other.mCreator;
    return *this;
}

TRuntimeClass::~TRuntimeClass() { EraseIfNamed(mID, this); }

TRootObject* TRuntimeClass::CreateObject() const { return mCreator ? mCreator() : nullptr; }

bool TRuntimeClass::IsClass(const char* name) const { return name && std::strcmp(mName.GetData(), name) == 0; }

bool TRuntimeClass::IsSubclass(const TRuntimeClass* other) const {
    for (const TRuntimeClass* record = this; record; record = record->mParent)
        if (record == other) return true;
    return false;
}

bool TRuntimeClass::IsSubclass(const char* name) const {
    uint32_t id = StrToID(name);
    for (const TRuntimeClass* record = this; record; record = record->mParent)
        if (record->mID == id) return true;
    return false;
}

TRuntimeClass* TRuntimeClass::GetRuntimeClass(uint32_t id) {
    auto& classes = Registry();
    auto it = classes.find(id);
    return it == classes.end() ? nullptr : it->second;
}

TRuntimeClass* TRuntimeClass::GetRuntimeClass(const TString& name) { return GetRuntimeClass(StrToID(name.GetData())); }

TRuntimeClassAlternative::TRuntimeClassAlternative(TRuntimeClass* runtimeClass, const char* name)
    : mClass(runtimeClass), mID(StrToID(name)) {
    Registry()[mID] = runtimeClass;
}

TRuntimeClassAlternative::~TRuntimeClassAlternative() { EraseIfNamed(mID, mClass); }
