#pragma once
// TComponentManager: builds trees of components from description files (XML,
// through the resource manager or from a directory), initialises them in
// dependency order, processes them once a frame with per-frame timing, saves
// and restores the state of every component with the root containers they
// name ("components.ini"), reports on the tree and destroys it again.
//
// A description file is read twice: the creation pass makes every component
// (by run-time class name; the class must derive from TComponent), the
// linking pass gives them comments, parameters, children, active components
// and dependencies. Problems in a file are written to the debugger output as
// "error: <text> (<file> line <n>)".
#include <cstdint>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/Component.h"
#include "TarnBase/General/Strings/StringInt.h"

class TParameterSubstituter;
class TXMLTag;

class TComponentManager {
public:
    enum TXMLPass : int { XMLCreatePass = 0, XMLLinkPass = 1 };

    TComponentManager();
    // Deletes no component: DestroyComponent and UnloadRootComponents do.
    ~TComponentManager();
    TComponentManager(const TComponentManager&) = delete;
    TComponentManager& operator=(const TComponentManager&) = delete;

    void UseResourceSystem() { mUseResourceSystem = true; }
    void UseDirectory(const TString& path);
    // Keeps a copy; null leaves the manager without substitutions.
    void SetParameterSubstituter(TParameterSubstituter* substituter);

    // Reads the file in both passes, then creates and initialises the tree
    // under its root. False when the file could not be read or has no root.
    bool LoadRootComponents(const TString& file);
    // One component of that class; null (and an error) when the class is not
    // a component class.
    TComponent* AddNewComponent(const TString& type, const TString& name, TComponent* parent, bool active);
    // Every component of the file that is neither the root nor a child.
    bool AddNewComponent(const TString& file, TComponent* parent, bool active, TComponent** first);
    // Entered and marked initialised; neither Create nor Initialise is called.
    TComponent* AddBlankComponent(const TString& type, const TString& name, TComponent* parent, bool active,
                                  TComponent** first);
    // The component and its initialised descendants, in reverse order of
    // initialisation.
    void DestroyComponent(TComponent* component);
    void UnloadRootComponents();
    void AbortInitSequence() { mAborted = true; }
    bool HasAborted() const { return mAborted; }

    TComponent* GetRoot() const { return mRoot; }
    TComponent* GetComponent(const TString& name) const;
    // Appends the names in name order.
    void GetComponentNames(TLibVector<TString>& names) const;
    int CountComponents() const { return static_cast<int>(mInitialised.size()); }
    TComponent* GetComponent(int index) const { return mInitialised[static_cast<size_t>(index)]; }
    // Seconds the component spent in the last completed frame.
    float GetComponentProcessTime(int index) const;
    void SetComponentActive(TComponent* component, bool active) { component->SetActive(active); }

    void ProcessRoot();

    // type 0 binary, 1 text, 2 compressed binary.
    TError StreamState(const TString& path, int type, bool write);

    void Report(TString& file);
    // Builds the text of the report (kept in GetLastStatsReport).
    void ReportStats(const TString& title, TComponentReport::TStatType stat, TDbgMsgPriority& priority, int max);
    const TString& GetLastStatsReport() const { return mLastStatsReport; }

private:
    bool LoadComponents(const TString& file);
    bool LoadXMLMain(const TString& file, TXMLPass pass);
    void LoadXMLComponents(TXMLTag* root, TXMLPass pass);
    void LoadXMLComponent(TXMLTag* tag, TXMLPass pass, bool isRoot);
    void LoadXMLPreprocess(TXMLTag* tag, TXMLPass pass);
    void LoadXMLComment(TComponent* component, TXMLTag* tag);
    void LoadXMLConfig(TComponent* component, TXMLTag* tag);
    void LoadXMLChildren(TComponent* component, TXMLTag* tag);
    void LoadXMLProcess(TComponent* component, TXMLTag* tag);
    void LoadXMLDepend(TComponent* component, TXMLTag* tag);
    // The value of attribute `position` (0-based); null, with an error, when
    // the element has too few.
    const TString* Attribute(TXMLTag* tag, int position);

    TComponent* CreateComponent(const TString& name, const TString& type);
    bool AddComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    TComponent* FindParent(TComponent* component) const;
    void DiscardCreated();
    bool IsAncestorOrSelf(TComponent* ancestor, TComponent* component) const;
    void CreateRecurse(TComponent* component);
    void InitialiseRecurse(TComponent* component);
    void DoInitialise(TComponent* component);
    void DoProcess(TComponent* component);
    TError DoStreamState(TIOAdapter& io, const TString& path, int type, bool write);
    int GetStateLength(TComponent* component, int type);
    void UpdateComponentIndices();
    void AddTimingStat(TComponent* component, float seconds);
    // `detail`, when given, is added to the debug output only.
    void Error(const char* kind, const TString& text, int line, const char* detail = nullptr);

    TDirectory mDirectory;
    TString mDirectoryPath;
    TString mCurrentFile;
    bool mUseResourceSystem = true;
    TLibMap<TString, TComponent*> mComponents;
    TComponent* mRoot = nullptr;
    TParameterSubstituter* mSubstituter;
    TLibVector<TComponent*> mInitialised;
    TLibVector<float> mFrameTimes[2];
    int mCurrentBuffer = 0;
    bool mAborted = false;
    // The description files being read, outermost first: an import of one of
    // them would never end.
    TLibVector<TString> mOpenFiles;
    // What the running LoadRootComponents made, discarded when it fails.
    TLibVector<TComponent*> mCreatedInLoad;
    TString mLastStatsReport;
};
