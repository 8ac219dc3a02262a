#include "TarnBase/General/Runtime/RootMap.h"

#include <climits>

TRootMap::~TRootMap() { DeleteAll(); }

TRootObject* TRootMap::GetObject(int id) {
    auto found = mIndex.find(id);
    return found == mIndex.end() ? nullptr : found->second;
}

void TRootMap::AddObject(TRootObject* object) {
    SetContainer(object, AllocateID());
    InsertObject(object);
}

void TRootMap::InsertObject(TRootObject* object) {
    int id = object->GetID();
    mIndex[id] = object;
    // An object read with the largest ID leaves no ID after it.
    if (mNextID <= id) mNextID = id < INT_MAX ? id + 1 : INT_MAX;
}

bool TRootMap::RemoveObject(TRootObject* object) {
    auto found = mIndex.find(object->GetID());
    if (found == mIndex.end() || found->second != object) return false;
    // A cursor on the entry moves on rather than dangle.
    if (mCursor == found) ++mCursor;
    ClearContainer(object);
    mIndex.erase(found);
    return true;
}

void TRootMap::DeleteAll() {
    ++DoNotDeleteDependencies;
    while (!mIndex.empty()) {
        TRootObject* object = mIndex.begin()->second;
        // Deleting one object may delete others, so the smallest ID is taken
        // afresh each time; taking it out first means a broken object
        // cannot keep the loop going.
        RemoveObject(object);
        if (!mIndex.empty() && mIndex.begin()->second == object) mIndex.erase(mIndex.begin());
        Delete(object);
    }
    mCursor = mIndex.end();
    mNextID = 0;
    --DoNotDeleteDependencies;
}

void TRootMap::PushCursor() {
    mCursorStack.push_back(mCursor);
    Lock();
}

void TRootMap::PopCursor() {
    if (mCursorStack.empty()) return;
    mCursor = mCursorStack.back();
    mCursorStack.pop_back();
    Unlock();
}
