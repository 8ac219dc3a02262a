#pragma once
// References to root objects by container and ID instead of by address: a
// reference whose object has been deleted goes empty (no container, ID -1)
// on its next Get instead of dangling. TRootObjectRefBase also streams
// itself, naming the container by its ID in the container bank (binary) or
// by its identifier (text).
#include <cstdint>

class TRootContainer;
class TRootObject;
class TFileObj;
class TAsciiInFilter;
class TAsciiOutFilter;

class TRootObjectPtrBase {
public:
    TRootObjectPtrBase(TRootObject* object = nullptr) { Set(object); }

    void Set(TRootObject* object);
    // Null when empty; a reference whose container no longer holds its ID
    // becomes empty.
    TRootObject* Get() const;

    TRootContainer* GetContainer() const { return mContainer; }
    int GetObjectID() const { return mObjectID; }

protected:
    mutable TRootContainer* mContainer = nullptr;
    mutable int mObjectID = -1;
};

class TRootObjectRefBase : public TRootObjectPtrBase {
public:
    TRootObjectRefBase(TRootObject* object = nullptr) : TRootObjectPtrBase(object) {}

    // The container's bank ID (-1 without one), then the object ID: 8 bytes.
    void WriteBinary(TFileObj& file);
    // The container comes from the current bank and may be null.
    void ReadBinary(TFileObj& file);
    // "ContainerID=<identifier or NULL>", then "<name>=<object ID>".
    void WriteAscii(TAsciiOutFilter& out, const char* name);
    // Either line missing leaves the reference empty.
    void ReadAscii(TAsciiInFilter& in, const char* name);
};
