#pragma once
// Reference counts whose every take and drop names its holder with a tag, so
// that references can be paired by eye; the tags are not recorded.
// TRefCount2 deletes its object when the count drops back to zero;
// TRefCount2Member is a plain counter meant as a member.
#include "TarnBase/General/Strings/StringInt.h"

class TRefCount2 {
public:
    TRefCount2() = default;
    TRefCount2(const TRefCount2&) = default;
    TRefCount2& operator=(const TRefCount2&) = default;
    virtual ~TRefCount2() = default;

    int AddRef(const char* tag);
    // The new count; the object is deleted (DeleteMe) when it reaches 0.
    int ReleaseRef(const char* tag);
    int GetRefCount() const { return mCount; }

protected:
    virtual void DeleteMe();

private:
    int mCount = 0;
};

class TRefCount2Member {
public:
    int AddRef(const char* tag);
    int ReleaseRef(const char* tag);
    int GetRefCount() const { return mCount; }
    void Debug() {}

private:
    int mCount = 0;
};

// The tags taken and not dropped: tags are not recorded, so always empty.
TString GetUnmatchedRefs(TRefCount2Member* member);
