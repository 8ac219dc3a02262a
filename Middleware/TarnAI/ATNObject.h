#pragma once
// The runtime's data objects and the slots that hold them.
//
// TATNObjectType: a named type of data object, defined by the resource
// definition file, with an optional parent type.
// TATNObject: the base of the data objects that networks pass between their
// elements. It carries a reference count: slots and start parameters hold
// references, and the release that takes the count to 0 deletes the object
// (taking it out of its container). A new object holds no reference.
// TATNResource: one slot of a running network; holds one data object (with a
// reference) or none.
#include "TarnBase/General/Runtime/RootObject.h"

class TATNCursor;

class TATNObjectType : public TRootObject {
    DECLARE_RUNTIME_CLASS(TATNObjectType)
public:
    TATNObjectType() = default;
    TATNObjectType(const TString& name, TATNObjectType* parent) : mName(name), mParent(parent) {}

    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    const TString& GetName() const { return mName; }
    TATNObjectType* GetParent() const { return mParent; }
    // This type is the other or derives from it.
    virtual bool IsType(const TATNObjectType* other) const;

private:
    TString mName;
    TATNObjectType* mParent = nullptr;
};

class TATNObject : public TRootObject {
    DECLARE_RUNTIME_CLASS(TATNObject)
public:
    TATNObject() = default;
    TATNObject(const TATNObject&) = delete;
    TATNObject& operator=(const TATNObject&) = delete;

    // Stream nothing; they fail only on a bad file or filter.
    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    virtual bool IsBad() { return false; }
    // Null: an object of no known type.
    virtual TATNObjectType* GetType() { return nullptr; }
    virtual bool IsEqual(TATNObject* other) { return other == this; }

    void AddRef() { ++mRefCount; }
    void Release();
    int GetRefCount() const { return mRefCount; }

private:
    int mRefCount = 0;
};

class TATNResource : public TBaseAllocator {
public:
    TATNResource(const TString& name, TATNObjectType* type) : mName(name), mType(type) {}
    TATNResource(const TATNResource&) = delete;
    TATNResource& operator=(const TATNResource&) = delete;
    // Releases the object held, unless its container is deleting everything.
    ~TATNResource();

    TATNObject* GetData() const { return mData; }
    // Stores the object when its type is the slot's type or derives from it
    // (a slot or object without a type takes anything); false, slot
    // unchanged, otherwise. Null empties the slot.
    bool SetData(TATNObject* object, TATNCursor* cursor);
    void SetDataWithNoTypeCheck(TATNObject* object);

    const TString& GetName() const { return mName; }
    TATNObjectType* GetType() const { return mType; }

private:
    TString mName;
    TATNObjectType* mType;
    TATNObject* mData = nullptr;
};
