#pragma once
// TRootObject: the base of objects that live in root containers. It carries
// the object's ID within its container (-2 until a container assigns one) and
// the container, and the streaming operations through which containers save
// and load it. TIOObject is a separate interface with the same four
// streaming operations. TRootTrack adds up the bytes written per value name
// while a tracker is installed (the IO adapter feeds it).
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/RuntimeClass.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;
class TAsciiInFilter;
class TAsciiOutFilter;
class TRootContainer;

class TRootObject : public TBaseAllocator {
public:
    TRootObject() = default;
    TRootObject(const TRootObject&) = default;
    TRootObject& operator=(const TRootObject&) = default;

    virtual TRuntimeClass* GetRuntimeClass() const { return &ClassTRootObject; }
    // Each has a body that succeeds: subclasses call it first, then stream
    // their own members.
    virtual TError ReadBinary(TFileObj& file) = 0;
    virtual TError WriteBinary(TFileObj& file) = 0;
    virtual TError ReadAscii(TAsciiInFilter& in) = 0;
    virtual TError WriteAscii(TAsciiOutFilter& out) = 0;
    virtual void Initialise() {}
    virtual void InitialiseAfterLoad() {}
    virtual void UpdateContainer(TRootContainer* container) {}

    int GetID() const { return mID; }
    TRootContainer* GetContainer() const { return mContainer; }

    static TRuntimeClass* GetRuntimeClassStatic() { return &ClassTRootObject; }
    static TRuntimeClass ClassTRootObject;

    // Takes the object out of its container, if any, and destroys it. Defined
    // with the root containers.
    void Delete();

    // A new object of the source's class, read from what the source writes in
    // binary. Null when the class cannot be created. The copy is in no
    // container.
    static TRootObject* MakeCopy(TRootObject* source);

protected:
    // Objects are destroyed through Delete or their container.
    virtual ~TRootObject() = default;

private:
    friend class TRootContainer;
    friend class TRootHash;
    friend class TRootMap;

    void SetID(int id) { mID = id; }
    void SetContainer(TRootContainer* container) { mContainer = container; }

    int mID = -2;
    TRootContainer* mContainer = nullptr;
};

class TIOObject {
public:
    virtual TError ReadBinary(TFileObj& file) = 0;
    virtual TError WriteBinary(TFileObj& file) = 0;
    virtual TError ReadAscii(TAsciiInFilter& in) = 0;
    virtual TError WriteAscii(TAsciiOutFilter& out) = 0;

protected:
    ~TIOObject() = default;
};

class TRootTrack {
public:
    TRootTrack() = default;
    TRootTrack(const TRootTrack&) = default;
    TRootTrack& operator=(const TRootTrack&) = default;
    ~TRootTrack() = default;

    void Track(const char* name, int amount) { mSizes[TString(name)] += amount; }
    void AddInstance(int amount) {
        ++mInstances;
        mTotal += amount;
    }
    // Adds the other tracker's sizes by name; not its instances or total.
    void Combine(const TRootTrack& other);
    void Output(const char* prefix, TAsciiOutFilter& out, bool summary, bool details) const;

    int GetInstances() const { return mInstances; }
    int GetTotal() const { return mTotal; }
    const TLibMap<TString, int>& GetSizes() const { return mSizes; }

    static void SetGlobalTracking(TRootTrack* track) { GlobalTrack = track; }
    static TRootTrack* GetGlobalTracking() { return GlobalTrack; }

private:
    TLibMap<TString, int> mSizes;
    int mInstances = 0;
    int mTotal = 0;

    static TRootTrack* GlobalTrack;
};
