#pragma once
// TResource: the base of everything the resource manager loads. A resource
// carries its identifier (StrToID of its name), the bank entry it came from,
// a 16-bit reference count and its asynchronous load state. Users never
// delete a resource: they release it, and the last release has its factory
// destroy it.
#include <atomic>
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/NameHash.h"

class TFileObj;
class TResourceFactory;
class TResourceBank_I;
class TResourceBankEntry_I;
#include "TarnBase/General/Strings/StringFwd.h"

// The low four bits of a resource's state byte.
enum TAsyncStateFlags : uint8_t {
    AsyncStateNone = 0,      // never queued, or taken back out of the queue
    AsyncStateQueued = 1,    // waiting in the importer's queue
    AsyncStateImporting = 2, // being imported
    AsyncStateLoaded = 3,    // fully loaded, synchronously or not
};

// One dependency reported by GetDependencies; kind 1 is recorded in the
// compiled file's header.
struct TDependency {
    uint32_t mID;
    int32_t mKind;
};

class TResource : public TBaseAllocator {
public:
    typedef TString TName;

    TResource();
    TResource(const TResource& other) = default;
    TResource& operator=(const TResource& other) = default;

    // Virtual operations, in slot order.
    virtual ~TResource();
    virtual TError LoadAscii(TFileObj* file) = 0;
    virtual TError SaveAscii(TFileObj* file);
    virtual TError LoadBinary(TFileObj* file) = 0;
    virtual TError SaveBinary(TFileObj* file) = 0;
    virtual TError ConvertFrom(TResource* other);
    virtual bool IsValidVersion(uint32_t version, bool ascii) = 0;
    virtual TResourceFactory* GetFactory() = 0;
    virtual void GetDependencies(TLibVector<TDependency>& dependencies);

    // The count and the state byte are read and changed atomically: the
    // importer thread releases its reference and moves the state while the
    // game thread polls the state and takes references of its own.
    TResource* AcquireRef(const char* tag = nullptr) {
        std::atomic_ref<uint16_t>(mRefCount).fetch_add(1);
        return this;
    }
    // Drops one reference; returns null once the resource was destroyed.
    TResource* ReleaseRef(const char* tag = nullptr);
    uint32_t GetRefCount() const { return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(mRefCount)).load(); }

    uint32_t GetID() const { return mID; }
    uint32_t GetLoadedVersion() const { return mLoadedVersion; }
    TAsyncStateFlags GetAsyncState() const { return static_cast<TAsyncStateFlags>(State() & kAsyncMask); }
    void SetChanged(bool changed) {
        std::atomic_ref<uint8_t> state(mState);
        if (changed)
            state.fetch_or(kChangedBit);
        else
            state.fetch_and(static_cast<uint8_t>(~kChangedBit));
    }
    bool HasChanged() const { return (State() & kChangedBit) != 0; }
    // The bank lets go of the object: no identifier, no entry.
    void Orphan() {
        mID = 0;
        mEntry = nullptr;
    }

    TResourceBank_I* GetBank() const;
    TResourceBankEntry_I* GetBankEntry() const { return mEntry; }
    TResourceBankEntry_I* GetResourceListEntry() const { return mEntry; }
    const TName& GetTag() const;
    TName GetResourceLocation() const;

    // The name hash (General/NameHash.h), kept here for the callers that know it as the resources'.
    static uint32_t StrToID(const char* name) { return ::StrToID(name); }

private:
    // The bank, its entries, the importer and the manager attach objects and
    // move their load state; nobody else does.
    friend class TResourceBank;
    friend class TResourceBankEntry;
    friend class TAsyncImporter;
    friend class TResourceManager;
    friend class TResourceTestAccess;

    void Attach(uint32_t id, TResourceBankEntry_I* entry) {
        mID = id;
        mEntry = entry;
    }
    // Stores the whole state byte: the changed flag is cleared as well.
    // Meant for the banks and the importer only.
    void SetAsyncState(TAsyncStateFlags state) { std::atomic_ref<uint8_t>(mState).store(static_cast<uint8_t>(state)); }
    uint8_t State() const { return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(mState)).load(); }
    void SetLoadedVersion(uint8_t version) { mLoadedVersion = version; }

    static uint32_t HashFNV32(const char* name);
    static uint64_t HashFNV64(const char* name);
    static uint32_t MorvikHash(const char* name);

    static constexpr uint8_t kAsyncMask = 0x0F;
    static constexpr uint8_t kChangedBit = 0x10;

    uint32_t mID;
    TResourceBankEntry_I* mEntry;
    uint16_t mRefCount;
    uint8_t mLoadedVersion;
    uint8_t mState;
};
