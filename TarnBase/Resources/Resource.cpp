#include "TarnBase/Resources/Resource.h"

#include "TarnBase/General/StringInt.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceManager_I.h"

// The manager lives in its own source. Until one is linked in, resources
// without an entry simply have no manager to ask (the reference is null).
extern TResourceManager_I& GetResourceManager() __attribute__((weak));

namespace {
const TResource::TName& UnknownResourceTag() {
    static const TResource::TName tag("<unknown resource id>");
    return tag;
}

TResourceManager_I* LinkedManager() {
    // A weak function that no object defined has a null address.
    if (&GetResourceManager == nullptr) return nullptr;
    return &GetResourceManager();
}
} // namespace

TResource::TResource() : mID(0), mEntry(nullptr), mRefCount(1), mLoadedVersion(0), mState(0) {}

// A resource deleted while its entry still points at it must not leave the
// entry holding a dangling pointer: the bank lets go of it first.
TResource::~TResource() {
    if (mEntry && mEntry->GetResource() == this) {
        if (TResourceBank_I* bank = mEntry->GetBank()) bank->DetachResource(mID);
    }
}

TError TResource::SaveAscii(TFileObj* file) { return kErrFail; }

TError TResource::ConvertFrom(TResource* other) { return kErrFail; }

void TResource::GetDependencies(TLibVector<TDependency>& dependencies) {}

TResource* TResource::ReleaseRef(const char* tag) {
    if (std::atomic_ref<uint16_t>(mRefCount).fetch_sub(1) != 1) return this;
    if (mEntry) {
        if (TResourceBank_I* bank = mEntry->GetBank()) bank->DetachResource(mID);
    }
    GetFactory()->Destroy(this);
    return nullptr;
}

TResourceBank_I* TResource::GetBank() const { return mEntry ? mEntry->GetBank() : nullptr; }

const TResource::TName& TResource::GetTag() const {
    if (mEntry) return mEntry->GetName();
    if (TResourceManager_I* manager = LinkedManager()) return manager->GetResourceTag(mID);
    return UnknownResourceTag();
}

TResource::TName TResource::GetResourceLocation() const {
    TResourceBankEntry_I* entry = mEntry;
    if (!entry) {
        if (TResourceManager_I* manager = LinkedManager()) entry = manager->FindBankEntry(mID, nullptr, 0);
    }
    return entry ? entry->GetSourcePath(nullptr) : TName();
}
