#include "DravexGame/Entities/EntityFilterPending.h"

#include "DravexGame/System/KeywordReader.h"

TEntityFilterCriterion* ReadEntityFilter(TAsciiInFilter& filter) {
    if (!ReadKeywordLine(&filter)) return nullptr;
    TEntityFilterCriterion* criterion = new TEntityFilterCriterion;
    criterion->mText = GetKeywordText();
    return criterion;
}
