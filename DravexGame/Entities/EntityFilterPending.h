#pragma once
// The least of the entity filters that building-block descriptions hold
// until the filters are built: one criterion line read per filter, which
// accepts every entity.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/StringInt.h"

class TAsciiInFilter;
class TEntity;

class TEntityFilterCriterion : public TBaseAllocator {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;
    virtual ~TEntityFilterCriterion() = default;
    virtual bool Test(TEntity* entity, bool flag) { return true; }
    TString mText;
};

// Reads one filter from the next line; null at the end of the input.
TEntityFilterCriterion* ReadEntityFilter(TAsciiInFilter& filter);
