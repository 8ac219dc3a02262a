#pragma once
// TRootMap: a root container that keeps an ordered map from ID to object and
// walks its objects in ascending ID order.
#include <climits>
#include <cstdint>

#include "TarnBase/General/Runtime/RootContainer.h"

class TRootMap : public TRootContainer {
public:
    typedef TLibMap<int, TRootObject*> TIndex;

    TRootMap() = default;
    // Deletes every object.
    ~TRootMap() override;
    TRootMap(const TRootMap&) = delete;
    TRootMap& operator=(const TRootMap&) = delete;

    TRootObject* GetObject(int id) override;
    // Gives the object a new ID and this container.
    void AddObject(TRootObject* object) override;
    // False, leaving the object alone, unless the object is the one mapped
    // under its ID.
    bool RemoveObject(TRootObject* object) override;
    // Deletes in ascending ID order; the next ID goes back to 0.
    void DeleteAll() override;
    int Size() override { return static_cast<int>(mIndex.size()); }
    int GetType() override { return 0; }
    void ResetCursor() override { mCursor = mIndex.begin(); }
    void NextCursor() override {
        if (mCursor != mIndex.end()) ++mCursor;
    }
    TRootObject* GetCursor() override { return mCursor == mIndex.end() ? nullptr : mCursor->second; }
    void PushCursor() override;
    void PopCursor() override;
    void Lock() override {}
    void Unlock() override {}
    bool IsLocked() override { return false; }

    int GetIDCount() const { return mNextID; }

protected:
    // -1 (an ID no save accepts) once every ID up to the largest int is used.
    int AllocateID() override { return mNextID < INT_MAX ? mNextID++ : -1; }
    // Replaces any object mapped under the ID before.
    void InsertObject(TRootObject* object) override;

private:
    TIndex mIndex;
    TIndex::iterator mCursor = mIndex.end();
    TLibVector<TIndex::iterator> mCursorStack;
    int mNextID = 0;
};
