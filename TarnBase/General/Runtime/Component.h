#pragma once
// Components: named, configurable units of work in a tree that the component
// manager builds from description files, initialises in dependency order,
// processes frame by frame, streams and destroys. A component's behaviour is
// written by overriding the protected virtual operations.
//
// TComponentReport keeps one running statistic of a component (time, calls,
// flags), with roll-ups over the component's subtree and text reports.
// TComponentTimer is a small stop-watch record of the same family.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/RootObject.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

class TComponent;
class TComponentManager;
class TParameterList;
class TIOAdapter;

class TComponentReport {
public:
    enum TStatType : int {
        PROCESSTIME = 0,
        INITTIME,
        PROCESSMEM,
        INITMEM,
        BAD,
        INIT,
        ACTIVE,
        CALLS,
        SPECIFIC,
        NUMSTATTYPES // none
    };
    enum TReportType : int { VALUE = 0, MAX, MIN, TOTAL, AVERAGE, CRITICALPATH, REPORT, NUMREPORTTYPES };
    // How a subtree's values combine: sum; 1 when all are non-zero; 1 when any is.
    enum TValueType : int { SUM = 0, ALL, ANY };

    static const char* const StatTypeNames[NUMSTATTYPES];
    static const TValueType ValueTypes[NUMSTATTYPES];
    static const char* const ReportTypeNames[NUMREPORTTYPES];

    TComponentReport() = default;
    TComponentReport(TComponent* component, TStatType type) : mComponent(component), mStatType(type) {}

    // After every thousandth value the extremes start again from that value.
    void RecordValue(float value);

    float GetValue(bool recursive) const;
    float GetMaxValue(bool recursive) const;
    float GetMinValue(bool recursive) const;
    float GetTotalValue(bool recursive) const;
    // The subtree's total over this report's own count.
    float GetAverageValue(bool recursive) const;
    float GetReportValue(TReportType type, bool recursive) const;
    // The child with the greatest total; the first of equals.
    TComponent* GetCriticalChild(bool recursive) const;
    int GetCount() const { return mCount; }
    TStatType GetStatType() const { return mStatType; }

    static float Report(TString& out, TComponent* component, TStatType stat, TReportType type, bool recursive);
    static void ReportCriticalPath(TString& out, TComponent* component, TStatType stat, bool recursive);
    static void CreateReports(TComponent* component);
    static void DeleteReports(TComponent* component);
    // Names compare without regard to case; no match gives NUMSTATTYPES or
    // NUMREPORTTYPES.
    static TStatType GetStatType(const TString& name);
    static TReportType GetReportType(const TString& name);
    static TString GetStatTypeName(TStatType type) { return StatTypeNames[type]; }
    static TString GetReportTypeName(TReportType type) { return ReportTypeNames[type]; }

private:
    static constexpr float kLargest = 3.4028235e38f;

    TComponent* mComponent = nullptr;
    TStatType mStatType = NUMSTATTYPES;
    float mValue = 0.0f;
    float mTotal = 0.0f;
    float mMaximum = -kLargest;
    float mMinimum = kLargest;
    int mCount = 0;
};

class TComponentTimer {
public:
    void StartTiming() { mStart = mTimer.GetTime(); }
    void AccumulateTiming() { mProcessTime += mTimer.GetTime() - mStart; }
    void StopTiming() {
        mProcessTime = mTimer.GetTime() - mStart;
        mTotalTime += mProcessTime;
    }
    TTime GetProcessTime() const { return mProcessTime; }
    TTime GetTotalTime() const { return mTotalTime; }

private:
    TTimer mTimer;
    TTime mTotalTime;
    TTime mProcessTime;
    TTime mStart;
};

class TComponent : public TRootObject {
public:
    TComponent();
    // Components share what their destructors free: copies are not made.
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TRuntimeClass* GetRuntimeClass() const override { return &ClassTComponent; }
    static TRuntimeClass* GetRuntimeClassStatic() { return &ClassTComponent; }
    static TRuntimeClass ClassTComponent;

    // Nothing is streamed here; each fails only when its file is Bad.
    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    // The bad flag of this component or of any child.
    virtual bool IsBad();

    TString GetName() const { return mName; }
    TString GetPathData() const { return mPathData; }
    TString GetComment() const { return mComment; }
    int GetNumChildren() const { return static_cast<int>(mChildren.size()); }
    TComponent* GetChild(int index) const { return mChildren[static_cast<size_t>(index)]; }
    // The first child of that name (case-sensitive), else null.
    TComponent* GetChild(const TString& name) const;
    int GetNumActiveComponents() const { return static_cast<int>(mActiveComponents.size()); }
    TComponent* GetActiveComponent(int index) const { return mActiveComponents[static_cast<size_t>(index)]; }
    int GetNumDependencies() const { return static_cast<int>(mDependencies.size()); }
    TComponent* GetDependency(int index) const { return mDependencies[static_cast<size_t>(index)]; }
    bool IsInitialised() const { return mInitialised; }
    bool IsActive() const { return mActive; }
    int GetIndex() const { return mIndex; }

    // The component deletes the list it holds when it dies: a caller that
    // lends a list sets the pointer back to null first.
    void SetParameters(TParameterList* parameters) { mParameters = parameters; }
    TParameterList* GetParameters() const { return mParameters; }
    TComponentReport* GetReport(TComponentReport::TStatType type) const { return &mReports[type]; }
    // The tree as text.
    void Report(TAsciiOutFilter& out) { Report(out, 0); }
    // Clears the five flags and forgets the parameter list without deleting it.
    void ClearCrap();

    static void SetTiming(bool on) { Timing = on; }
    static bool GetTiming() { return Timing; }
    static void SetMemoryTracking(bool on) { MemoryTracking = on; }
    static bool GetMemoryTracking() { return MemoryTracking; }

protected:
    friend class TComponentManager;
    friend class TComponentReport;

    ~TComponent() override;

    void Initialise() override;
    virtual void Report(TAsciiOutFilter& out, int depth);
    virtual void Preprocess() {}
    virtual void Process() {}
    // Times a parent processes this component in one pass.
    virtual int GetProcessCount() { return 1; }
    // Passes this component makes over its active components.
    virtual int GetChildProcessCount() { return 1; }
    // Asked after each pass: true ends the passes.
    virtual bool BreakChildProcess() { return false; }
    virtual void Create() {}
    virtual void Destroy() {}
    virtual void Uninitialise();
    virtual void InitialiseBlank() { mInitialised = true; }
    virtual void ClearState() {}
    virtual void InitState() {}
    virtual void StreamState(TIOAdapter& io) {}
    virtual void StreamContainers(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames) {}

    void SetActive(bool active);
    void SetBad(bool bad);
    // n tabs and a terminating zero; nothing for n below 1.
    static void MakeTab(int n, char* buffer);

private:
    void SetName(const TString& name) { mName = name; }
    void SetComment(const TString& comment) { mComment = comment; }
    void SetPathData(const TString& path) { mPathData = path; }
    void AddChild(TComponent* child) { mChildren.push_back(child); }
    void RemoveChild(TComponent* child) { RemoveFirst(mChildren, child); }
    void AddActiveComponent(TComponent* component);
    // In front of the first occurrence of before; at the end without one.
    void InsertActiveComponent(TComponent* component, TComponent* before);
    void RemoveActiveComponent(TComponent* component);
    void AddDependency(TComponent* component) { mDependencies.push_back(component); }
    void RemoveDependency(TComponent* component) { RemoveFirst(mDependencies, component); }
    static void RemoveFirst(TLibVector<TComponent*>& list, TComponent* component);
    TError StreamResult(TFileObj& file);

    TString mName;
    TString mPathData;
    TString mComment;
    TLibVector<TComponent*> mChildren;
    TLibVector<TComponent*> mActiveComponents;
    TLibVector<TComponent*> mDependencies;
    TParameterList* mParameters = nullptr;
    TComponentReport* mReports = nullptr;
    bool mBad = false;
    bool mActive = false;
    bool mInitialised = false;
    bool mInitialising = false;
    bool mProcessing = false;
    int mIndex = -1;

    static bool Timing;
    static bool MemoryTracking;
};
