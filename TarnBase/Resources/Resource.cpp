#include "TarnBase/Resources/Resource.h"

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceManager_I.h"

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
    return GetResourceManager().GetResourceTag(mID);
}

TResource::TName TResource::GetResourceLocation() const {
    TResourceBankEntry_I* entry = mEntry ? mEntry : GetResourceManager().FindBankEntry(mID, nullptr, 0);
    return entry ? entry->GetSourcePath(nullptr) : TName();
}
