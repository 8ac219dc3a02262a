#pragma once
// Network elements and their marshalled arguments.
//
// TATNMarshall: what one element was given in the network data, as a list of
// 32-bit entries: for parameters the values (or references to the network's
// start integers), for resources the indices of the network's slots.
// TATNCompoundedElement: the base of elements, with the element's ID (unique
// within the loaded data) and its two marshalls.
// TATNPercept: an element that tests the game and gives a value.
// TATNEffect: an element that changes the game and gives a result code.
// The game derives its element classes from the last two and registers their
// run-time class records by name; the network data names them.
#include "TarnBase/General/Runtime/RootObject.h"

class TATNCursor;
class TATNThreadCursor;

class TATNMarshall : public TBaseAllocator {
public:
    enum TKind : uint8_t { Value = 0, StartInteger = 1, Slot = 2 };

    void Add(TKind kind, int32_t entry) {
        mKinds.push_back(kind);
        mEntries.push_back(entry);
    }
    int GetLength() const { return int(mEntries.size()); }
    TKind GetKind(int index) const { return TKind(mKinds[size_t(index)]); }
    int32_t GetEntry(int index) const { return mEntries[size_t(index)]; }

private:
    TLibVector<uint8_t> mKinds;
    TLibVector<int32_t> mEntries;
};

class TATNCompoundedElement : public TRootObject {
    DECLARE_RUNTIME_CLASS(TATNCompoundedElement)
public:
    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    uint32_t GetElementID() const { return mElementID; }
    void SetElementID(uint32_t id) { mElementID = id; }
    TATNMarshall& GetParameters() { return mParameters; }
    TATNMarshall& GetResources() { return mResources; }

private:
    uint32_t mElementID = 0;
    TATNMarshall mParameters;
    TATNMarshall mResources;
};

class TATNPercept : public TATNCompoundedElement {
    DECLARE_RUNTIME_CLASS(TATNPercept)
public:
    virtual float Perceive(TATNCursor* cursor, TATNThreadCursor* thread, TATNMarshall* resources,
                           TATNMarshall* parameters);
};

class TATNEffect : public TATNCompoundedElement {
    DECLARE_RUNTIME_CLASS(TATNEffect)
public:
    virtual int32_t Execute(TATNCursor* cursor, TATNThreadCursor* thread, TATNMarshall* resources,
                            TATNMarshall* parameters);
};
