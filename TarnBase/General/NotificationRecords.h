#pragma once
// The notification records the resource manager sends through the
// notification manager. The record stays the sender's; a listener may write
// only into a reply field (TNotification_OnAutocompileExport::mHandled).
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TFileObj;
class TResource;
class TResourceBank_I;
class TResourceBankEntry_I;

struct TNotification_OnStartImportResource {
    uint32_t mID;
    TString mName;
    int mFlags;
};

struct TNotification_OnImportResourceFailed {
    uint32_t mID;
    TString mName;
    TResourceBank_I* mBank; // the bank that lists the ID, or null
};

struct TNotification_OnEndImportResource {
    uint32_t mID;
    TString mName;
    TResource* mResource; // null when the import failed
};

struct TNotification_OnStartLoadResource {
    TResource* mResource;
    bool mFlag;
    TFileObj* mFile;
};

struct TNotification_OnEndLoadResource {
    TResource* mResource;
    bool mFlag;
    TFileObj* mFile;
    TError mError;
};

struct TNotification_OnInsertResource {
    TResourceBank_I* mBank;
    TResourceBankEntry_I* mEntry;
};

struct TNotification_OnDependencyOutOfDate {
    int mReason;
    TResourceBankEntry_I* mEntry;      // the entry whose compiled form is out of date
    TResourceBankEntry_I* mDependency; // or null
};

struct TNotification_OnDuplicateResourceFound {
    TString mNewBankName;
    TString mExistingBankName;
    TString mNewLocation;
    TString mExistingLocation;
    bool mSameBank;
};

struct TNotification_OnAutocompileExport {
    TResource* mResource;
    bool mHandled; // cleared by the sender; a listener that sets it stops the export
};

struct TNotification_OnExportResourceFailed {
    uint32_t mID;
    TResource* mResource;   // or null
    TResourceBank_I* mBank; // or null
};
