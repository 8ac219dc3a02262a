#pragma once
// Root objects and a fixture for the root-container tests: a plain object
// with a number and a text, a subclass, a class without a creator, an object
// that refers to another root object by container ID and object ID, and one
// whose save fails half way through its record.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/General/Runtime/RootMap.h"
#include "TarnBase/General/Runtime/RuntimeClass.h"
#include "TestSupport/DebugCapture.h"

namespace rctest {

class TRcThing : public TRootObject {
public:
    static TRootObject* Create() { return new TRcThing; }
    static inline TRuntimeClass ClassTRcThing{"TRcThing", &TRootObject::ClassTRootObject, &Create};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTRcThing; }

    TError ReadBinary(TFileObj& file) override {
        TIOAdapter io(&file, false);
        return Stream(io);
    }
    TError WriteBinary(TFileObj& file) override {
        TIOAdapter io(&file, true);
        return Stream(io);
    }
    TError ReadAscii(TAsciiInFilter& in) override {
        TIOAdapter io(&in);
        return Stream(io);
    }
    TError WriteAscii(TAsciiOutFilter& out) override {
        TIOAdapter io(&out);
        return Stream(io);
    }
    void InitialiseAfterLoad() override { ++mAfterLoad; }
    void Initialise() override { ++mInitialised; }

    virtual TError Stream(TIOAdapter& io) {
        io.StreamInt(mValue, "Value");
        io.StreamString(mText, "Text");
        return io.IsBad() ? kErrFail : kErrOk;
    }

    int32_t mValue = 0;
    TString mText;
    int mAfterLoad = 0;
    int mInitialised = 0;
};

class TRcDerived : public TRcThing {
public:
    static TRootObject* Create() { return new TRcDerived; }
    static inline TRuntimeClass ClassTRcDerived{"TRcDerived", &TRcThing::ClassTRcThing, &Create};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTRcDerived; }
};

// Registered without a creator: headers naming it cannot be loaded.
class TRcAbstract : public TRcThing {
public:
    static inline TRuntimeClass ClassTRcAbstract{"TRcAbstract", &TRcThing::ClassTRcThing, nullptr};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTRcAbstract; }
};

// Writes part of its record, then fails.
class TRcFailing : public TRcThing {
public:
    static TRootObject* Create() { return new TRcFailing; }
    static inline TRuntimeClass ClassTRcFailing{"TRcFailing", &TRcThing::ClassTRcThing, &Create};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTRcFailing; }
    TError Stream(TIOAdapter& io) override {
        TRcThing::Stream(io);
        return io.GetWriting() ? kErrFail : kErrOk;
    }
};

// Refers to another root object as the persistent classes do: the
// container's bank ID and the container's ObjectToID, read back through the
// bank and IDToObject.
class TRcLink : public TRcThing {
public:
    static TRootObject* Create() { return new TRcLink; }
    static inline TRuntimeClass ClassTRcLink{"TRcLink", &TRcThing::ClassTRcThing, &Create};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTRcLink; }

    TError Stream(TIOAdapter& io) override {
        TRcThing::Stream(io);
        uint32_t container = 0xFFFFFFFFu;
        int32_t id = -1;
        if (io.GetWriting()) {
            container = TRootContainerBank::ObjectToContainerID(mTarget);
            id = mTarget && mTarget->GetContainer() ? mTarget->GetContainer()->ObjectToID(mTarget) : -1;
        }
        io.StreamUnsignedInt(container, "Container");
        io.StreamInt(id, "Target");
        mWrittenID = id;
        if (io.GetWriting()) {
            if (WritePtrCallback) WritePtrCallback(mTarget);
        } else {
            TRootContainer* found =
                TRootContainerBank::GetBank() ? TRootContainerBank::GetBank()->GetContainer(container) : nullptr;
            mTarget = found ? found->IDToObject(id) : nullptr;
        }
        return io.IsBad() ? kErrFail : kErrOk;
    }

    TRootObject* mTarget = nullptr;
    int32_t mWrittenID = -2;
};

// Exposes the protected members tests need.
template <class TBase>
class TOpen : public TBase {
public:
    using TBase::AddNewObject;
    using TBase::AllocateID;
    using TBase::InsertObject;
    using TBase::OrderLast;
    using TBase::SetIdMap;
};
typedef TOpen<TRootHash> THash;
typedef TOpen<TRootMap> TMap;

template <class TObject = TRcThing>
TObject* Add(TRootContainer& container, int32_t value, const char* text = "") {
    auto* object = new TObject;
    object->mValue = value;
    object->mText = text;
    container.AddObject(object);
    return object;
}

// Each test gets its own current bank.
class TBankTest : public ::testing::Test {
protected:
    TRootContainerBank mBank;
};

} // namespace rctest
