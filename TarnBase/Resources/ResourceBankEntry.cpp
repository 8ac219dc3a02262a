/*
 * Answers questions about one resource of a bank: where its source is, which parameters it has,
 * whether its compiled file is used and what it depends on. Texts and parameter lists are reached
 * through mInfo, while recorded dependency ids come from mHeader. Questions that concern other
 * resources or banks go from the entry's bank to its manager, which looks entries up by id;
 * without a bank these methods return an empty, null or false result.
 */
#include "TarnBase/Resources/ResourceBankEntry.h"

#include <algorithm>

#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceFactory.h"

TResourceBankEntry_I::TName& TResourceBankEntry::GetType() {
    // The bank's string table keeps its texts in place; the cast only drops
    // the const of the lookup.
    return const_cast<TName&>(mInfo.GetTypeName());
}

// Mode 1 takes the path from another resource: its name is hashed to an id, and the bank holding
// that entry says which file it would load. If that lookup fails, the path stays as
// default-constructed. The type reported in this mode is still the entry's own.
TResourceBankEntry_I::TName TResourceBankEntry::GetSourcePath(TName* type) {
    int mode = mInfo.GetConversionMode(nullptr);
    if (type) *type = mInfo.GetTypeName();
    if (mode != 1) {
        // The second call overwrites the type stored above, so it has to come after that
        // assignment.
        if (mode == 2 && type) mInfo.GetConversionMode(type);
        return mInfo.GetSourceFilePath();
    }
    TName from;
    mInfo.GetConversionMode(&from);
    TResourceBank* bank = mInfo.GetBank();
    TResourceManager_I* manager = bank ? bank->GetManager() : nullptr;
    TResourceBank_I* otherBank = nullptr;
    TResourceBankEntry_I* other = manager ? manager->FindBankEntry(TResource::StrToID(from), &otherBank, 0) : nullptr;
    TName path;
    TResourceStorage_I* storage = nullptr;
    if (other && otherBank) otherBank->GetLoadFile(other, storage, path);
    return path;
}

TResourceBankEntry_I::TName* TResourceBankEntry::GetParameter(const char* name) {
    TParameterList* list = mInfo.GetParameterList();
    if (!list) return nullptr;
    const TParameterList& parameters = *list;
    return const_cast<TName*>(parameters.GetParameter(TName(name)));
}

bool TResourceBankEntry::GetBoolParameter(const char* name, bool defaultValue) {
    TParameterList* list = mInfo.GetParameterList();
    return list ? list->GetBoolParameter(name, defaultValue) : defaultValue;
}

float TResourceBankEntry::GetFloatParameter(const char* name, float defaultValue) {
    TParameterList* list = mInfo.GetParameterList();
    return list ? list->GetFloatParameter(name, defaultValue) : defaultValue;
}

int TResourceBankEntry::GetIntegerParameter(const char* name, int defaultValue) {
    TParameterList* list = mInfo.GetParameterList();
    return list ? list->GetIntegerParameter(name, defaultValue) : defaultValue;
}

// Edits a copy and stores the index of the interned result, because other entries may refer to the
// current list by the same index.
void TResourceBankEntry::SetParameter(const char* name, const char* value) {
    TResourceBank* bank = mInfo.GetBank();
    if (!bank) return;
    TParameterList list;
    if (TParameterList* current = mInfo.GetParameterList()) list = *current;
    list.RemoveParameter(TName(name));
    list.AddParameter(TName(name), TName(value), nullptr);
    mInfo.mParameters = bank->InternParameterList(list);
}

// The manager may find this id in another bank, so the answer is about the entry it returns, not
// necessarily this one.
bool TResourceBankEntry::UsesCompiledFile() {
    TResourceBank* bank = mInfo.GetBank();
    TResourceManager_I* manager = bank ? bank->GetManager() : nullptr;
    if (!manager) return false;
    TResourceBank_I* first = nullptr;
    TResourceBankEntry_I* entry = manager->FindBankEntry(GetID(), &first, 0);
    return entry && first && first->UsesCompiledFile(entry);
}

void TResourceBankEntry::GetDependencyIDs(TLibVector<uint32_t>& ids) {
    ids.clear();
    for (const TCompiledDependencyRecord& record : mHeader.mDependencies) ids.push_back(record.mID);
}

namespace {
void SortUnique(TLibVector<TDependency>& list) {
    // std::unique drops only adjacent equals, hence the sort by id first: 7, 3, 7 becomes 3, 7.
    // Which of two records with the same id survives is not fixed.
    std::sort(list.begin(), list.end(), [](const TDependency& a, const TDependency& b) { return a.mID < b.mID; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const TDependency& a, const TDependency& b) { return a.mID == b.mID; }),
               list.end());
}
} // namespace

// When recursive, a false result can still come with a filled list: one dependency without an
// entry, or whose own call returns false, is enough.
bool TResourceBankEntry::GetDependencies(TLibVector<TDependency>& dependencies, bool recursive) {
    dependencies.clear();
    TResourceBank* bank = mInfo.GetBank();
    TResourceManager_I* manager = bank ? bank->GetManager() : nullptr;
    if (!manager) return false;
    TResourceFactory* factory = manager->GetFactory(TResource::StrToID(mInfo.GetTypeName()));
    if (!factory || !factory->HasDependencies()) return false;
    TResource* resource = manager->GetResource(GetID(), 0, nullptr, nullptr);
    if (!resource) return false;
    TLibVector<TDependency> all;
    resource->GetDependencies(all);
    // The reference is held only until the dependencies have been copied into the local list.
    resource->ReleaseRef();
    for (const TDependency& dependency : all)
        if (dependency.mKind != 1) dependencies.push_back(dependency);
    SortUnique(dependencies);
    if (!recursive) return true;
    bool result = true;
    // Loops by index because push_back below can reallocate the list; appended items are visited
    // in turn.
    for (size_t i = 0; i < dependencies.size(); ++i) {
        TResourceBankEntry_I* entry = manager->FindBankEntry(dependencies[i].mID, nullptr, 0);
        if (!entry) {
            result = false;
            continue;
        }
        TLibVector<TDependency> more;
        if (!entry->GetDependencies(more, true)) result = false;
        for (const TDependency& dependency : more) {
            bool known = std::any_of(dependencies.begin(), dependencies.end(),
                                     [&](const TDependency& d) { return d.mID == dependency.mID; });
            if (!known) dependencies.push_back(dependency);
        }
    }
    // Items appended by the loop are unique but out of order, so the list is sorted again.
    SortUnique(dependencies);
    return result;
}

TResourceBank_I* TResourceBankEntry::GetBank() { return mInfo.GetBank(); }
