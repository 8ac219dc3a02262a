#include "TarnBase/Resources/Resource.h"

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceLock.h"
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

// While another holder keeps the object, a release only counts down. The
// last reference goes under the resource data lock, as every lookup that
// hands out a reference runs: a lookup on the other thread either takes its
// reference before this one goes (and the object lives on) or finds the
// entry already without the object. The object is destroyed after the lock
// is let go, since its destructor may release resources of its own.
TResource* TResource::ReleaseRef(const char* tag) {
    std::atomic_ref<uint16_t> count(mRefCount);
    uint16_t seen = count.load();
    while (seen > 1)
        if (count.compare_exchange_weak(seen, static_cast<uint16_t>(seen - 1))) return this;
    {
        TResourceDataGuard guard;
        if (count.fetch_sub(1) != 1) return this;
        if (mEntry) {
            if (TResourceBank_I* bank = mEntry->GetBank()) bank->DetachResource(mID);
        }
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
