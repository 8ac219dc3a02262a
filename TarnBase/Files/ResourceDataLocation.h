#pragma once
// Where a resource's data lies on disk, as the file layer needs to know it
// (the asynchronous reader's reads by resource ID, the file profiler). The
// resource manager answers these questions; until it registers itself here
// through SetResourceDataLocator, no resource has a location and both
// questions answer "unknown".
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TResourceDataLocator_I {
public:
    typedef TString TName;

    virtual ~TResourceDataLocator_I() = default;
    // The file that holds the resource's data, the byte offset in it (0 when
    // the resource is a file of its own) and the data's size. False when the
    // resource has no location.
    virtual bool GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) = 0;
    // The name of the resource's file; empty when unknown.
    virtual TName& GetResourceFileName(TName& out, uint32_t id) = 0;
};

// The locator in force (null: none registered). Not owned.
TResourceDataLocator_I* GetResourceDataLocator();
// Returns the previous locator.
TResourceDataLocator_I* SetResourceDataLocator(TResourceDataLocator_I* locator);
