/*
 * Keeps state and run-time statistics for a tree of components, each carrying a block of reports,
 * one per kind of statistic. State changes such as SetActive, SetBad and Initialise record a
 * sample in the matching report, and the report getters can roll figures up by walking the
 * component's children. TComponentReport::Report turns a figure into text, while
 * TComponent::Report prints the state of the tree. State changes and roll-ups dereference the
 * reports without a check, so the constructor creates them and they must last as long as the
 * component.
 */
#include "TarnBase/General/Runtime/Component.h"

#include <algorithm>
#include <new>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Runtime/ParameterList.h"

// --- TComponentReport ---

const char* const TComponentReport::StatTypeNames[NUMSTATTYPES] = {
    "PROCESSTIME", "INITTIME", "PROCESSMEM", "INITMEM", "BAD", "INIT", "ACTIVE", "CALLS", "SPECIFIC"};
// How a parent combines its children's values, in the order of StatTypeNames: figures add up, BAD
// and ACTIVE hold if one component has them, INIT only if all do.
const TComponentReport::TValueType TComponentReport::ValueTypes[NUMSTATTYPES] = {SUM, SUM, SUM, SUM, ANY,
                                                                                 ALL, ANY, SUM, SUM};
const char* const TComponentReport::ReportTypeNames[NUMREPORTTYPES] = {"VALUE",   "MAX",          "MIN",   "TOTAL",
                                                                       "AVERAGE", "CRITICALPATH", "REPORT"};

namespace {

const TComponentReport& ChildReport(const TComponent* child, TComponentReport::TStatType type) {
    return *child->GetReport(type);
}

} // namespace

void TComponentReport::RecordValue(float value) {
    mValue = value;
    mTotal += value;
    ++mCount;
    // Every 1000th sample restarts the extremes, so old spikes fade; that sample then becomes both
    // maximum and minimum. Total and count run on.
    if (mCount % 1000 == 0) {
        mMaximum = -kLargest;
        mMinimum = kLargest;
    }
    if (value > mMaximum) mMaximum = value;
    if (value < mMinimum) mMinimum = value;
}

// Folds in each child's own rolled-up value. For INIT, a component at 1 with children at 1 and 0
// goes 1, 1, 0; for BAD the same values give 1.
float TComponentReport::GetValue(bool recursive) const {
    float result = mValue;
    if (!recursive || !mComponent) return result;
    for (TComponent* child : mComponent->mChildren) {
        float other = ChildReport(child, mStatType).GetValue(true);
        switch (ValueTypes[mStatType]) {
        case SUM: result += other; break;
        case ALL: result = (result != 0.0f && other != 0.0f) ? 1.0f : 0.0f; break;
        case ANY: result = (result != 0.0f || other != 0.0f) ? 1.0f : 0.0f; break;
        }
    }
    return result;
}

// Totals add up for flags as well: there the total is how many samples recorded the flag as set.
float TComponentReport::GetTotalValue(bool recursive) const {
    float result = mTotal;
    if (!recursive || !mComponent) return result;
    for (TComponent* child : mComponent->mChildren) result += ChildReport(child, mStatType).GetTotalValue(true);
    return result;
}

// The recursive figure adds the separate maxima of active components, which may date from
// different moments. An inactive component hides its whole subtree: own maximum 4, an active child
// with 3 and an inactive one with 9 give 7.
float TComponentReport::GetMaxValue(bool recursive) const {
    if (!recursive || !mComponent || !mComponent->IsActive()) return 0.0f;
    float result = mMaximum;
    for (TComponent* child : mComponent->mChildren)
        if (child->IsActive()) result += ChildReport(child, mStatType).GetMaxValue(true);
    return result;
}

float TComponentReport::GetMinValue(bool recursive) const {
    if (!recursive || !mComponent || !mComponent->IsActive()) return 0.0f;
    float result = mMinimum;
    for (TComponent* child : mComponent->mChildren)
        if (child->IsActive()) result += ChildReport(child, mStatType).GetMinValue(true);
    return result;
}

// The divisor is this component's own sample count even when the total covers the subtree: a total
// of 10 over 5 samples plus a child's total of 20 gives 30 / 5 = 6.
float TComponentReport::GetAverageValue(bool recursive) const {
    if (mCount == 0) return 0.0f;
    return GetTotalValue(recursive) / static_cast<float>(mCount);
}

float TComponentReport::GetReportValue(TReportType type, bool recursive) const {
    switch (type) {
    case VALUE: return GetValue(recursive);
    case MAX: return GetMaxValue(recursive);
    case MIN: return GetMinValue(recursive);
    case TOTAL: return GetTotalValue(recursive);
    case AVERAGE: return GetAverageValue(recursive);
    default: return 0.0f;
    }
}

// On a tie the earlier child wins. Null, for a component without children, is what ends the
// critical path.
TComponent* TComponentReport::GetCriticalChild(bool recursive) const {
    if (!mComponent) return nullptr;
    TComponent* best = nullptr;
    float bestTotal = -1e15f;
    for (TComponent* child : mComponent->mChildren) {
        float total = ChildReport(child, mStatType).GetTotalValue(recursive);
        if (total > bestTotal) {
            bestTotal = total;
            best = child;
        }
    }
    return best;
}

void TComponentReport::ReportCriticalPath(TString& out, TComponent* component, TStatType stat, bool recursive) {
    out = component->GetName();
    for (TComponent* next = component->GetReport(stat)->GetCriticalChild(recursive); next;
         next = next->GetReport(stat)->GetCriticalChild(recursive)) {
        out.Append(", ");
        out.Append(next->GetName().GetData());
    }
}

float TComponentReport::Report(TString& out, TComponent* component, TStatType stat, TReportType type, bool recursive) {
    if (type == CRITICALPATH) {
        ReportCriticalPath(out, component, stat, recursive);
        return 0.0f;
    }
    // Calls itself once per simple type. BAD recorded as 1, 1, 0, 1 reads, without recursion,
    // value true, total 3.000000 and average 0.750000; the value is also returned.
    if (type == REPORT) {
        TString value, total, average;
        float number = Report(value, component, stat, VALUE, recursive);
        Report(total, component, stat, TOTAL, recursive);
        Report(average, component, stat, AVERAGE, recursive);
        out.SPrintf("Value: %s, Total: %s, Average: %s", value.GetData(), total.GetData(), average.GetData());
        return number;
    }
    float number = component->GetReport(stat)->GetReportValue(type, recursive);
    // Only the current value of a flag is a yes or no; its totals and averages stay numbers.
    if (ValueTypes[stat] != SUM && type == VALUE)
        out = number != 0.0f ? "true" : "false";
    else
        out.SPrintf("%f", static_cast<double>(number));
    return number;
}

void TComponentReport::CreateReports(TComponent* component) {
    void* block = GetAllocatorInstance().Alloc(static_cast<uint32_t>(sizeof(TComponentReport) * NUMSTATTYPES));
    auto* reports = static_cast<TComponentReport*>(block);
    for (int i = 0; i < NUMSTATTYPES; ++i) new (&reports[i]) TComponentReport(component, static_cast<TStatType>(i));
    component->mReports = reports;
}

// The block goes back to the allocator it came from, not through delete[]. The pointer is cleared,
// so a second call does nothing.
void TComponentReport::DeleteReports(TComponent* component) {
    if (!component->mReports) return;
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(component->mReports));
    component->mReports = nullptr;
}

// An unknown name gives NUMSTATTYPES, which is one past the end of the tables and must not be used
// as an index.
TComponentReport::TStatType TComponentReport::GetStatType(const TString& name) {
    for (int i = 0; i < NUMSTATTYPES; ++i)
        if (name.Compare(StatTypeNames[i], false) == 0) return static_cast<TStatType>(i);
    return NUMSTATTYPES;
}

TComponentReport::TReportType TComponentReport::GetReportType(const TString& name) {
    for (int i = 0; i < NUMREPORTTYPES; ++i)
        if (name.Compare(ReportTypeNames[i], false) == 0) return static_cast<TReportType>(i);
    return NUMREPORTTYPES;
}

// --- TComponent ---

TRuntimeClass TComponent::ClassTComponent("TComponent", TRootObject::GetRuntimeClassStatic(), nullptr);
bool TComponent::Timing = true;
bool TComponent::MemoryTracking = true;

TComponent::TComponent() { TComponentReport::CreateReports(this); }

TComponent::~TComponent() {
    TComponentReport::DeleteReports(this);
    delete mParameters;
}

// The streaming methods judge success by the file's state after the base call, whose own result
// they do not use.
TError TComponent::StreamResult(TFileObj& file) { return file.IsBad() ? TError(TError::Failure) : TError(0); }

TError TComponent::ReadBinary(TFileObj& file) {
    TRootObject::ReadBinary(file);
    return StreamResult(file);
}

TError TComponent::WriteBinary(TFileObj& file) {
    TRootObject::WriteBinary(file);
    return StreamResult(file);
}

TError TComponent::ReadAscii(TAsciiInFilter& in) {
    TRootObject::ReadAscii(in);
    return StreamResult(in);
}

TError TComponent::WriteAscii(TAsciiOutFilter& out) {
    TRootObject::WriteAscii(out);
    return StreamResult(out);
}

// A bad descendant makes the component report bad without changing its own flag.
bool TComponent::IsBad() {
    if (mBad) return true;
    for (TComponent* child : mChildren)
        if (child->IsBad()) return true;
    return false;
}

TComponent* TComponent::GetChild(const TString& name) const {
    for (TComponent* child : mChildren)
        if (child->mName == name) return child;
    return nullptr;
}

void TComponent::ClearCrap() {
    mActive = mInitialised = mBad = mInitialising = mProcessing = false;
    mParameters = nullptr;
}

// The 1 recorded here and the 0 from Uninitialise let the recursive INIT value tell whether the
// whole subtree is initialised.
void TComponent::Initialise() {
    mInitialised = true;
    GetReport(TComponentReport::INIT)->RecordValue(1.0f);
}

void TComponent::Uninitialise() {
    mInitialised = false;
    GetReport(TComponentReport::INIT)->RecordValue(0.0f);
}

void TComponent::Report(TAsciiOutFilter& out, int depth) {
    TString tabs;
    for (int i = 0; i < depth; ++i) tabs.Append('\t');
    const char* indent = tabs.GetData();
    out << indent << "*** COMPONENT: " << mName.GetData() << " ***\n";
    out << indent << "Active: " << (mActive ? 1 : 0) << "\n";
    out << indent << "Initialised: " << (mInitialised ? 1 : 0) << "\n";
    out << indent << "Bad: " << (IsBad() ? 1 : 0) << "\n";
    // SetActive can switch a component off without taking it off this list, so the flag is checked
    // again.
    for (TComponent* active : mActiveComponents)
        if (active->mActive) out << indent << "Active component: " << active->mName.GetData() << "\n";
    for (TComponent* child : mChildren) child->Report(out, depth + 1);
}

void TComponent::SetActive(bool active) {
    // The flag itself is recorded, so the "any" roll-up says whether any
    // component of a subtree is active.
    mActive = active;
    GetReport(TComponentReport::ACTIVE)->RecordValue(active ? 1.0f : 0.0f);
}

void TComponent::SetBad(bool bad) {
    mBad = bad;
    GetReport(TComponentReport::BAD)->RecordValue(bad ? 1.0f : 0.0f);
}

// The buffer must hold n + 1 characters, for the terminator.
void TComponent::MakeTab(int n, char* buffer) {
    int i = 0;
    for (; i < n; ++i) buffer[i] = '\t';
    buffer[i] = 0;
}

void TComponent::RemoveFirst(TLibVector<TComponent*>& list, TComponent* component) {
    auto it = std::find(list.begin(), list.end(), component);
    if (it != list.end()) list.erase(it);
}

// An already active component records no further sample, but is appended even if the list already
// holds it.
void TComponent::AddActiveComponent(TComponent* component) {
    if (!component->mActive) component->SetActive(true);
    mActiveComponents.push_back(component);
}

void TComponent::InsertActiveComponent(TComponent* component, TComponent* before) {
    if (!component->mActive) component->SetActive(true);
    auto it = std::find(mActiveComponents.begin(), mActiveComponents.end(), before);
    // With before null or not in the list, the component goes to the end.
    mActiveComponents.insert(before ? it : mActiveComponents.end(), component);
}

// Deactivates the component even if it was not in the list.
void TComponent::RemoveActiveComponent(TComponent* component) {
    RemoveFirst(mActiveComponents, component);
    if (component->mActive) component->SetActive(false);
}
