/*
 * Plain, unsynchronised counting behind both reference-count classes; only TRefCount2 acts on
 * reaching zero.
 */
#include "TarnBase/General/RefCount2.h"

int TRefCount2::AddRef(const char*) { return ++mCount; }

int TRefCount2::ReleaseRef(const char*) {
    if (--mCount == 0) {
        DeleteMe();
        // mCount may be gone with the object, so it is not read again.
        return 0;
    }
    return mCount;
}

void TRefCount2::DeleteMe() { delete this; }

int TRefCount2Member::AddRef(const char*) { return ++mCount; }

int TRefCount2Member::ReleaseRef(const char*) { return --mCount; }

TString GetUnmatchedRefs(TRefCount2Member*) { return TString(); }
