/*
 * Builds trees of components from XML description files, then initialises, processes, saves,
 * restores and destroys them. A load walks the files twice: the creation pass makes components and
 * enters them in the name table, and the link pass connects them by name, so an element can refer
 * to a component declared further down or in another file. The list mInitialised keeps the order
 * of initialisation: destruction walks it backwards, state is saved along it, and a position in it
 * is a component's index into the two frame time buffers. UpdateComponentIndices must therefore
 * follow a change to that list.
 */
#include "TarnBase/General/Runtime/ComponentManager.h"

#include <algorithm>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Files/XMLNode.h"
#include "TarnBase/Files/ZlibFilter.h"
#include "TarnBase/General/EventTrigger.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/Resources/ResourceErrorReport.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {

// DoInitialise fires both with the component's name. The second fires after the children have been
// initialised as well, so the pairs nest like the tree.
TEventTrigger gPreInitialisation("TComponent_PreInitialisation");
TEventTrigger gPostInitialisation("TComponent_PostInitialisation");

// A tag without a name matches nothing.
bool TagIs(TXMLTag* tag, const char* name) { return tag->GetName() && *tag->GetName() == name; }

// The element children of a tag, in order (texts skipped).
template <class F>
void ForEachTag(TXMLTag* parent, F visit) {
    for (int i = 0; i < parent->GetNumChildren(); ++i) {
        TXMLNode* node = parent->GetChild(i);
        if (node->GetType() == XMLNodeTag) visit(static_cast<TXMLTag*>(node));
    }
}

} // namespace

TComponentManager::TComponentManager() : mSubstituter(new TParameterSubstituter) {}

TComponentManager::~TComponentManager() { delete mSubstituter; }

// Switches LoadXMLMain from the resource manager to plain files, with this path put in front of
// each file name. Nothing here switches back.
void TComponentManager::UseDirectory(const TString& path) {
    mUseResourceSystem = false;
    mDirectory.SetPath(path);
    mDirectoryPath = path;
}

// The manager keeps its own copy, so the caller still owns what it passed. With null there is no
// table: define elements are then reported as errors and import names are used as written.
void TComponentManager::SetParameterSubstituter(TParameterSubstituter* substituter) {
    delete mSubstituter;
    mSubstituter = substituter ? new TParameterSubstituter(*substituter) : nullptr;
}

// Each problem goes to the resource error report (inside the load contexts
// open at the time) and, naming the file and line, to the debug output,
// which is all there is while the report is not started.
void TComponentManager::Error(const char* kind, const TString& text, int line, const char* detail) {
    // The report receives the bare text; the detail is added for the debug output alone.
    ReportResourceError(kind, text.GetData());
    TString described(text);
    if (detail && *detail) described.Append(": ").Append(detail);
    TString message;
    if (line > 0)
        message.SPrintf("%s: %s (%s line %d)\n", kind, described.GetData(), mCurrentFile.GetData(), line);
    else
        message.SPrintf("%s: %s (%s)\n", kind, described.GetData(), mCurrentFile.GetData());
    OutputDebugStringA(message);
}

// --- Reading description files ---

bool TComponentManager::LoadComponents(const TString& file) {
    // Linking needs the complete name table, so the creation pass runs through the file and its
    // imports first, and the link pass is skipped when that fails.
    return LoadXMLMain(file, XMLCreatePass) && LoadXMLMain(file, XMLLinkPass);
}

bool TComponentManager::LoadXMLMain(const TString& file, TXMLPass pass) {
    // mOpenFiles is the chain of files being read right now, not a list of those already read. If
    // a imports b and b imports a, the chain is a, b when a comes up again, and the import is
    // refused. A file imported twice in succession passes this test, is read twice, and has its
    // components reported as declared twice.
    for (const TString& open : mOpenFiles)
        if (open.Compare(file, false) == 0) {
            TString text;
            text.SPrintf("Description file %s imports itself", file.GetData());
            Error("error", text, 0);
            return false;
        }
    // Imports come back into this method, so the outer name is put back at the end. Error messages
    // and the path data of new components are taken from mCurrentFile.
    TString outerFile = mCurrentFile;
    mCurrentFile = file;
    mOpenFiles.push_back(file);
    bool loaded = false;

    if (mUseResourceSystem) {
        TResourceManager_I& resources = GetResourceManager();
        TResource* resource = resources.GetResource(file, 0);
        // The factory is compared first because the cast below is valid for an XML file resource
        // alone.
        if (resource && resource->GetFactory() == &TXMLFile::mFactory) {
            TXMLTag* root = static_cast<TXMLFile*>(resource)->GetRootTag();
            if (root) LoadXMLComponents(root, pass);
            loaded = root != nullptr;
        }
        // Released after the walk, which reads tags obtained from this resource. A resource of
        // another kind is released here too.
        if (resource) resources.ReleaseResource(resource);
    } else {
        TString fullName = mDirectoryPath.Plus(file.GetData());
        ReportResourceStartLoad(fullName, "main");
        TRealFile source;
        TXMLFile* document = new TXMLFile;
        bool opened = source.Open(fullName, 2);
        if (opened && document->LoadAscii(&source) && document->GetRootTag()) {
            LoadXMLComponents(document->GetRootTag(), pass);
            loaded = true;
        } else {
            // Makes the message name the full path; the outer name is restored below in either
            // case.
            mCurrentFile = fullName;
            Error("fatal", TString("xml file format problem"), 0,
                  opened ? document->GetLastError().GetData() : "description file not found");
        }
        ReportResourceEndLoad();
        if (opened) source.Close();
        // The tags belong to the document's tree, so it has to outlive LoadXMLComponents. What
        // components keep, such as name and comment, is handed over during the walk.
        delete document;
    }

    mOpenFiles.pop_back();
    mCurrentFile = outerFile;
    return loaded;
}

void TComponentManager::LoadXMLComponents(TXMLTag* root, TXMLPass pass) {
    // A root element marks the next component element of the same file. A preprocess element in
    // between does not clear the mark, and an imported file starts with a mark of its own.
    bool isRoot = false;
    ForEachTag(root, [&](TXMLTag* tag) {
        if (TagIs(tag, "preprocess")) {
            LoadXMLPreprocess(tag, pass);
        } else if (TagIs(tag, "component")) {
            LoadXMLComponent(tag, pass, isRoot);
            isRoot = false;
        } else if (TagIs(tag, "root")) {
            isRoot = true;
        }
    });
}

// Attributes are taken by position; their names are not looked at. Position 1 on an element with
// one attribute reports "needs 2 attributes" and gives null, on which callers skip the element.
const TString* TComponentManager::Attribute(TXMLTag* tag, int position) {
    if (position < tag->GetNumAttrs()) return tag->GetAttr(position)->mValue;
    TString text;
    text.SPrintf("Element %s needs %d attributes", tag->GetName() ? tag->GetName()->GetData() : "", position + 1);
    Error("error", text, tag->GetLineNo());
    return nullptr;
}

void TComponentManager::LoadXMLPreprocess(TXMLTag* preprocess, TXMLPass pass) {
    ForEachTag(preprocess, [&](TXMLTag* tag) {
        if (TagIs(tag, "define")) {
            // Definitions are taken in the creation pass. Config values are read in the link pass,
            // so they see definitions from further down and from other files, whereas an import
            // met during creation sees just those made before it.
            if (pass != XMLCreatePass) return;
            const TString* name = Attribute(tag, 0);
            const TString* value = name ? Attribute(tag, 1) : nullptr;
            if (!value) return;
            if (!mSubstituter) {
                Error("error", TString("define without a substitution table"), tag->GetLineNo());
                return;
            }
            mSubstituter->SetSubstitution(*name, *value);
        } else if (TagIs(tag, "import")) {
            const TString* name = Attribute(tag, 0);
            if (!name) return;
            // Apply changes its argument, so it works on a copy and the document keeps the name as
            // written.
            TString file = *name;
            if (mSubstituter) mSubstituter->Apply(file);
            // The result is not passed on: an import that cannot be read does not make the
            // importing file fail.
            LoadXMLMain(file, pass);
        }
    });
}

// The creation pass uses the first two attributes, name and type, and ignores the contents; the
// link pass uses the name to find the component and then reads the contents.
void TComponentManager::LoadXMLComponent(TXMLTag* tag, TXMLPass pass, bool isRoot) {
    const TString* name = Attribute(tag, 0);
    if (pass == XMLCreatePass) {
        const TString* type = name ? Attribute(tag, 1) : nullptr;
        TComponent* component = type ? CreateComponent(*name, *type) : nullptr;
        // When the name is taken, the earlier component stays in the table and the new one is
        // deleted below. mCreatedInLoad remembers the accepted ones, so that a failed root load
        // can remove them.
        if (component && AddComponent(component)) {
            mCreatedInLoad.push_back(component);
        } else if (component) {
            TString text;
            text.SPrintf("Component %s is declared twice", name->GetData());
            Error("error", text, tag->GetLineNo());
            delete component;
            component = nullptr;
        } else if (!component && type) {
            TString text;
            text.SPrintf("Component %s has type %s, which is not a component class", name->GetData(), type->GetData());
            Error("error", text, tag->GetLineNo());
        }
        // A marked component that could not be made sets the root to null, which
        // LoadRootComponents then reports as a missing root. With several marked components the
        // last one counts.
        if (isRoot) mRoot = component;
        return;
    }
    if (!name) return;
    TComponent* component = GetComponent(*name);
    if (!component) return; // reported in the creation pass
    ForEachTag(tag, [&](TXMLTag* part) {
        if (TagIs(part, "comment"))
            LoadXMLComment(component, part);
        else if (TagIs(part, "config"))
            LoadXMLConfig(component, part);
        else if (TagIs(part, "children"))
            LoadXMLChildren(component, part);
        else if (TagIs(part, "process"))
            LoadXMLProcess(component, part);
        else if (TagIs(part, "dependencies"))
            LoadXMLDepend(component, part);
    });
}

void TComponentManager::LoadXMLComment(TComponent* component, TXMLTag* tag) {
    // The comment is taken from the first child node, and only if that is a text; an empty element
    // leaves the old comment.
    if (tag->GetNumChildren() == 0) return;
    TXMLNode* first = tag->GetChild(0);
    if (first->GetType() == XMLNodeText) component->SetComment(static_cast<TXMLText*>(first)->GetText());
}

void TComponentManager::LoadXMLConfig(TComponent* component, TXMLTag* tag) {
    // The component owns its list, so the old one is freed first. A second config element thus
    // replaces the parameters of the first and does not add to them.
    delete component->mParameters;
    component->mParameters = new TParameterList;
    ForEachTag(tag, [&](TXMLTag* parameter) {
        const TString* name = Attribute(parameter, 0);
        const TString* value = name ? Attribute(parameter, 1) : nullptr;
        if (value) component->mParameters->AddParameter(*name, *value, mSubstituter);
    });
}

// Keeps the links a set of proper trees, which the recursive walks need in order to end. A child
// that already has a parent is refused, even if it is listed twice under the same one. If A has
// the child B and B lists A, A has no parent yet, but the walk up from B reaches A and the link is
// refused.
void TComponentManager::LoadXMLChildren(TComponent* component, TXMLTag* tag) {
    ForEachTag(tag, [&](TXMLTag* entry) {
        const TString* name = Attribute(entry, 0);
        if (!name) return;
        TComponent* child = GetComponent(*name);
        TString text;
        if (!child) {
            text.SPrintf("Child component %s not found", name->GetData());
        } else if (TComponent* parent = FindParent(child)) {
            text.SPrintf("Component %s has multiple parents: %s and %s", name->GetData(), parent->GetName().GetData(),
                         component->GetName().GetData());
        } else if (IsAncestorOrSelf(child, component)) {
            text.SPrintf("Component %s cannot be a child of its own descendant %s", name->GetData(),
                         component->GetName().GetData());
        } else {
            component->AddChild(child);
            return;
        }
        Error("error", text, entry->GetLineNo());
    });
}

// An entry must name a direct child that is already linked. Parts are handled in document order,
// so the children element has to come before the process element.
void TComponentManager::LoadXMLProcess(TComponent* component, TXMLTag* tag) {
    ForEachTag(tag, [&](TXMLTag* entry) {
        const TString* name = Attribute(entry, 0);
        if (!name) return;
        if (TComponent* child = component->GetChild(*name)) {
            component->AddActiveComponent(child);
            return;
        }
        TString text;
        text.SPrintf("Active component %s not found", name->GetData());
        Error("error", text, entry->GetLineNo());
    });
}

// A dependency may be anywhere in the name table, inside or outside the component's own tree.
// Cycles are accepted here and show up in DoInitialise.
void TComponentManager::LoadXMLDepend(TComponent* component, TXMLTag* tag) {
    ForEachTag(tag, [&](TXMLTag* entry) {
        const TString* name = Attribute(entry, 0);
        if (!name) return;
        if (TComponent* dependency = GetComponent(*name)) {
            component->AddDependency(dependency);
            return;
        }
        TString text;
        text.SPrintf("Dependency %s not found", name->GetData());
        Error("error", text, entry->GetLineNo());
    });
}

// --- The name table ---

TComponent* TComponentManager::CreateComponent(const TString& name, const TString& type) {
    // Only classes that derive from TComponent are made from data.
    TRuntimeClass* runtimeClass = TRuntimeClass::GetRuntimeClass(type);
    // This test is what makes the static_cast below valid.
    if (!runtimeClass || !runtimeClass->IsSubclass(TComponent::GetRuntimeClassStatic())) return nullptr;
    TRootObject* object = runtimeClass->CreateObject();
    if (!object) return nullptr;
    TComponent* component = static_cast<TComponent*>(object);
    component->SetName(name);
    // The file being read at this moment; DoInitialise uses it later to name the load context and
    // to report cycles.
    component->SetPathData(mCurrentFile);
    return component;
}

// False means that the name is taken and the table unchanged; the component then still belongs to
// the caller, who has to delete it.
bool TComponentManager::AddComponent(TComponent* component) {
    return mComponents.emplace(component->GetName(), component).second;
}

void TComponentManager::RemoveComponent(TComponent* component) {
    auto it = mComponents.find(component->GetName());
    // The pointer is compared as well as the name, so a component that was refused as a duplicate
    // cannot remove the entry of its namesake.
    if (it != mComponents.end() && it->second == component) mComponents.erase(it);
}

TComponent* TComponentManager::GetComponent(const TString& name) const {
    auto it = mComponents.find(name);
    return it == mComponents.end() ? nullptr : it->second;
}

void TComponentManager::GetComponentNames(TLibVector<TString>& names) const {
    for (const auto& entry : mComponents) names.push_back(entry.first);
}

// Components hold no pointer to their parent, so this searches the children of the whole table.
// The cost grows with the number of components, and IsAncestorOrSelf pays it once per level.
TComponent* TComponentManager::FindParent(TComponent* component) const {
    TComponent* parent = nullptr;
    for (const auto& entry : mComponents) {
        const TLibVector<TComponent*>& children = entry.second->mChildren;
        if (std::find(children.begin(), children.end(), component) != children.end()) parent = entry.second;
    }
    return parent;
}

bool TComponentManager::IsAncestorOrSelf(TComponent* ancestor, TComponent* component) const {
    // The chain of parents is finite: every link was checked when it was made.
    for (TComponent* at = component; at; at = FindParent(at))
        if (at == ancestor) return true;
    return false;
}

// --- Loading, adding and destroying ---

void TComponentManager::CreateRecurse(TComponent* component) {
    // Parents come before their children. Walking by index stays valid if a call makes the
    // children list grow.
    component->Create();
    for (size_t i = 0; i < component->mChildren.size(); ++i) CreateRecurse(component->mChildren[i]);
}

void TComponentManager::InitialiseRecurse(TComponent* component) {
    DoInitialise(component);
    // DoInitialise goes down through the children itself, so for those already initialised this
    // second walk costs just its first test.
    for (size_t i = 0; i < component->mChildren.size(); ++i) InitialiseRecurse(component->mChildren[i]);
}

void TComponentManager::DiscardCreated() {
    // Nothing can reach what a failed load made: it never joined a tree.
    for (TComponent* component : mCreatedInLoad) {
        if (component->IsInitialised()) continue;
        // The link pass may already have put the component into the lists of others, so the whole
        // table is cleared of it before it is deleted.
        for (const auto& entry : mComponents) {
            entry.second->RemoveChild(component);
            entry.second->RemoveActiveComponent(component);
            entry.second->RemoveDependency(component);
        }
        RemoveComponent(component);
        component->TRootObject::Delete();
    }
    mCreatedInLoad.clear();
}

bool TComponentManager::LoadRootComponents(const TString& file) {
    // Cleared so that a root left from before cannot be taken for one declared in this file.
    // DoInitialise does nothing while mAborted is set, so that is reset too.
    mRoot = nullptr;
    mAborted = false;
    mCreatedInLoad.clear();
    bool loaded = LoadComponents(file);
    if (loaded && !mRoot) {
        mCurrentFile = file;
        Error("error", TString("No root component"), 0);
    }
    if (!loaded || !mRoot) {
        mRoot = nullptr;
        DiscardCreated();
        return false;
    }
    mCreatedInLoad.clear();
    // The whole tree is created before any of it is initialised, so an Initialise can count on
    // Create having run throughout the root's tree.
    CreateRecurse(mRoot);
    InitialiseRecurse(mRoot);
    return true;
}

TComponent* TComponentManager::AddNewComponent(const TString& type, const TString& name, TComponent* parent,
                                               bool active) {
    TComponent* component = CreateComponent(name, type);
    TString text;
    if (!component) {
        text.SPrintf("Component %s has type %s, which is not a component class", name.GetData(), type.GetData());
    } else if (!AddComponent(component)) {
        text.SPrintf("Component %s is declared twice", name.GetData());
        delete component;
        component = nullptr;
    }
    if (!component) {
        Error("error", text, 0);
        return nullptr;
    }
    // The component is created and initialised before it joins the parent, so during those calls
    // it is not yet among the parent's children. Without a parent it stays a tree of its own.
    CreateRecurse(component);
    InitialiseRecurse(component);
    if (parent) parent->AddChild(component);
    component->SetActive(active);
    return component;
}

bool TComponentManager::AddNewComponent(const TString& file, TComponent* parent, bool active, TComponent** first) {
    mCreatedInLoad.clear();
    bool loaded = LoadComponents(file);
    mCreatedInLoad.clear();
    if (!loaded) return false;
    // Collects the components without a parent before touching them, because the loop below
    // changes both the parents and, through Create or Initialise, possibly the table.
    TLibVector<TComponent*> tops;
    for (const auto& entry : mComponents)
        if (entry.second != mRoot && !FindParent(entry.second) && entry.second != parent) tops.push_back(entry.second);
    for (TComponent* component : tops) {
        if (component->IsInitialised()) continue; // from an earlier load
        // Filled in only while it holds null, so the caller must clear it before the call. It
        // receives the first new component in table order.
        if (first && !*first) *first = component;
        CreateRecurse(component);
        InitialiseRecurse(component);
        if (parent) parent->AddChild(component);
        component->SetActive(active);
    }
    return true;
}

TComponent* TComponentManager::AddBlankComponent(const TString& type, const TString& name, TComponent* parent,
                                                 bool active, TComponent** first) {
    TComponent* component = CreateComponent(name, type);
    if (!component || !AddComponent(component)) {
        TString text;
        text.SPrintf("Component %s of type %s cannot be added", name.GetData(), type.GetData());
        Error("error", text, 0);
        // The pointer is null when the type could not be made, which delete accepts.
        delete component;
        return nullptr;
    }
    if (parent) parent->AddChild(component);
    component->SetActive(active);
    if (first && !*first) *first = component;
    // Create and Initialise are not called for a blank component. It is listed here by hand, so
    // that it gets an index and is saved and destroyed like the others.
    mInitialised.push_back(component);
    component->InitialiseBlank();
    UpdateComponentIndices();
    return component;
}

void TComponentManager::DestroyComponent(TComponent* component) {
    if (!component) return;
    TLibVector<TComponent*> subtree{component};
    // The list grows while it is walked: it starts with the component, then takes its children,
    // then theirs. The search keeps a component from being entered twice.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (TComponent* child : subtree[i]->mChildren)
            if (std::find(subtree.begin(), subtree.end(), child) == subtree.end()) subtree.push_back(child);

    // Going backwards takes children before their parent and dependents before what they depend
    // on. With D, P, C initialised in that order and C a child of P, destroying P handles C at 2,
    // then P at 1, and stops with D untouched because the subtree is empty. Components that were
    // not initialised are not reached.
    for (size_t i = mInitialised.size(); i-- > 0 && !subtree.empty();) {
        TComponent* victim = mInitialised[i];
        auto member = std::find(subtree.begin(), subtree.end(), victim);
        if (member == subtree.end()) continue;
        // Detached first, so that no parent still lists the component while it is being taken
        // down.
        if (TComponent* parent = FindParent(victim)) {
            parent->RemoveActiveComponent(victim);
            parent->RemoveChild(victim);
        }
        if (victim->IsActive()) victim->SetActive(false);
        victim->Uninitialise();
        victim->Destroy();
        RemoveComponent(victim);
        // Dependencies on the victim would dangle.
        for (const auto& entry : mComponents) entry.second->RemoveDependency(victim);
        if (mRoot == victim) mRoot = nullptr;
        victim->TRootObject::Delete();
        // Entries below i keep their positions, so the downward walk goes on correctly after the
        // erase.
        mInitialised.erase(mInitialised.begin() + static_cast<std::ptrdiff_t>(i));
        subtree.erase(member);
    }
    UpdateComponentIndices();
}

void TComponentManager::UnloadRootComponents() {
    DestroyComponent(mRoot);
    mRoot = nullptr;
}

// --- Initialisation and processing ---

void TComponentManager::DoInitialise(TComponent* component) {
    // Dependencies and tree walks reach the same component by several routes; this test makes the
    // later visits harmless.
    if (mAborted || component->IsInitialised()) return;
    if (component->mInitialising) {
        // Reached again through its own dependencies: a cycle.
        TString text;
        text.SPrintf("Component %s depends on itself through its dependencies", component->GetName().GetData());
        // The message should name the file that declared the component, which need not be the
        // current one. After it, initialisation goes on: if A depends on B and B on A, starting
        // from A reports A, then initialises B, then A.
        TString outer = mCurrentFile;
        mCurrentFile = component->GetPathData();
        Error("error", text, 0);
        mCurrentFile = outer;
        return;
    }
    ReportResourceStartLoad(component->GetPathData(), component->GetName());
    gPreInitialisation.Trigger(component->mName.GetData());
    component->mInitialising = true;
    for (size_t i = 0; i < component->mDependencies.size(); ++i) DoInitialise(component->mDependencies[i]);

    // Started after the dependencies and stopped before the children, so INITTIME leaves out the
    // time of both.
    TStopWatch watch;
    // A copy, so that switching timing on or off during Initialise cannot separate the start of
    // the watch from its stop.
    bool timing = TComponent::Timing;
    if (timing) watch.Start();
    component->Initialise();
    // Appended after Initialise and before the children, which gives the order dependencies,
    // component, children that DestroyComponent relies on. During its own first Initialise a
    // component has no index yet.
    mInitialised.push_back(component);
    UpdateComponentIndices();
    if (timing) component->GetReport(TComponentReport::INITTIME)->RecordValue(watch.Stop().GetFloatSeconds());

    for (size_t i = 0; i < component->mChildren.size(); ++i) DoInitialise(component->mChildren[i]);
    component->mInitialising = false;
    gPostInitialisation.Trigger(component->mName.GetData());
    ReportResourceEndLoad();
}

// Runs Preprocess, then the passes over the active children, then Process. The time recorded is
// the sum of the first and last steps, without the children.
void TComponentManager::DoProcess(TComponent* component) {
    component->mProcessing = true;
    bool timing = TComponent::Timing;
    TStopWatch watch;
    float seconds = 0.0f;
    if (timing) watch.Start();
    component->Preprocess();
    if (timing) seconds += watch.Stop().GetFloatSeconds();

    // The counts multiply: with 2 passes here and a child whose process count is 3, the child runs
    // 6 times. BreakChildProcess is asked after a pass, so it cannot prevent the first one.
    int passes = component->GetChildProcessCount();
    for (int pass = 0; pass < passes; ++pass) {
        // The size is read again each time round, because a child may change the active list while
        // it is processed.
        for (size_t i = 0; i < component->mActiveComponents.size(); ++i) {
            TComponent* child = component->mActiveComponents[i];
            if (!child->IsActive()) continue;
            int count = child->GetProcessCount();
            for (int k = 0; k < count; ++k) DoProcess(child);
        }
        if (component->BreakChildProcess()) break;
    }

    if (timing) watch.Start();
    component->Process();
    if (timing) {
        seconds += watch.Stop().GetFloatSeconds();
        component->GetReport(TComponentReport::PROCESSTIME)->RecordValue(seconds);
        AddTimingStat(component, seconds);
    }
    // Recorded with timing off as well; as each call adds 1, the total is the number of calls.
    component->GetReport(TComponentReport::CALLS)->RecordValue(1.0f);
    component->mProcessing = false;
}

void TComponentManager::AddTimingStat(TComponent* component, float seconds) {
    int index = component->GetIndex();
    TLibVector<float>& times = mFrameTimes[mCurrentBuffer];
    // Added up, because a component may run several times in a frame. An index of -1, for one not
    // initialised, is dropped.
    if (index >= 0 && index < static_cast<int>(times.size())) times[static_cast<size_t>(index)] += seconds;
}

void TComponentManager::ProcessRoot() {
    // The buffers swap before the frame starts. If buffer 0 was current, this frame writes to 1
    // while GetComponentProcessTime reads 0, so readers see the completed frame before this one
    // and not a half-filled one.
    mCurrentBuffer ^= 1;
    std::fill(mFrameTimes[mCurrentBuffer].begin(), mFrameTimes[mCurrentBuffer].end(), 0.0f);
    if (mRoot) DoProcess(mRoot);
}

// The index must be one given by GetIndex for an initialised component; the range is not checked
// here.
float TComponentManager::GetComponentProcessTime(int index) const {
    return mFrameTimes[mCurrentBuffer ^ 1][static_cast<size_t>(index)];
}

void TComponentManager::UpdateComponentIndices() {
    // Components in the table but not in mInitialised must not keep an old index, so all are reset
    // before numbering.
    for (const auto& entry : mComponents) entry.second->mIndex = -1;
    for (size_t i = 0; i < mInitialised.size(); ++i) mInitialised[i]->mIndex = static_cast<int>(i);
    for (TLibVector<float>& times : mFrameTimes) times.resize(mInitialised.size(), 0.0f);
}

// --- State ---

int TComponentManager::GetStateLength(TComponent* component, int type) {
    TNullFile counter;
    counter.Open();
    if (type == 1) {
        TAsciiOutFilter text;
        text.Open(&counter);
        TIOAdapter io(&text);
        component->StreamState(io);
        // Text still held in the filter would be missing from the count.
        text.Flush();
        int length = counter.GetPos();
        text.Close();
        return length;
    }
    // Also used for the compressed type: the length is that of the uncompressed data, which is
    // what a loader skips when it seeks in the inflated stream.
    TIOAdapter io(&counter, true);
    component->StreamState(io);
    int length = counter.GetPos();
    counter.Close();
    return length;
}

TError TComponentManager::DoStreamState(TIOAdapter& io, const TString& path, int type, bool write) {
    TLibVector<TRootContainer*> containers;
    TLibVector<TString> fileNames;
    for (TComponent* component : mInitialised) component->StreamContainers(containers, fileNames);
    // Containers go to files of their own, before the component records. If that fails, no
    // component state is streamed.
    if (!containers.empty()) {
        for (TString& name : fileNames) name = path.Plus(name.GetData());
        if (!write)
            for (TRootContainer* container : containers) container->SetDebugIdentifier(path);
        TError result = write ? TRootContainer::MultiSave(containers, fileNames, type, false)
                              : TRootContainer::MultiLoad(containers, fileNames, type, false);
        if (!result) return TError(TError::Failure);
    }

    int32_t count = static_cast<int32_t>(mInitialised.size());
    // When loading, this replaces the count with the saved one, so the loop below follows the file
    // and not the components present now.
    io.StreamInt(count, "NumComponents");
    if (write) {
        for (TComponent* component : mInitialised) {
            io.StreamComment("----");
            TString name = component->GetName();
            io.StreamString(name, "Component");
            int32_t length = GetStateLength(component, type);
            io.StreamInt(length, "Length");
            component->StreamState(io);
        }
    } else {
        for (int32_t i = 0; i < count && !io.IsBad(); ++i) {
            io.StreamComment("----");
            TString name;
            io.StreamString(name, "Component");
            int32_t length = 0;
            io.StreamInt(length, "Length");
            // Leaves before a name or length that was not read properly is used.
            if (io.IsBad()) break;
            // Found by name, so the order at load need not match the order at save. A component
            // that no longer exists is stepped over by its length: with 120 saved, the next record
            // begins 120 further on. For a known one the length is not consulted, so its
            // StreamState must read exactly what it wrote.
            if (TComponent* component = GetComponent(name)) {
                component->StreamState(io);
            } else if (io.GetBinaryFile()) {
                io.GetBinaryFile()->Seek(length, TFileObj::SeekCurrent);
            } else if (io.GetTextInput()) {
                io.GetTextInput()->Seek(length, TFileObj::SeekCurrent);
            }
        }
    }
    return io.IsBad() ? TError(TError::Failure) : TError(0);
}

// Type 0 is plain binary, 1 is text and 2 is compressed binary; another value gives Failure.
// Loading must use the type used for saving.
TError TComponentManager::StreamState(const TString& path, int type, bool write) {
    // State is cleared in reverse order of initialisation, as in destruction, and set up again in
    // forward order at the end.
    if (!write)
        for (size_t i = mInitialised.size(); i-- > 0;) mInitialised[i]->ClearState();

    TError result(TError::Failure);
    TRealFile file;
    file.Open(path.Plus("components.ini"), write ? 4 : 2);
    if (type == 0) {
        TIOAdapter io(&file, write);
        result = DoStreamState(io, path, type, write);
    } else if (type == 1) {
        if (write) {
            TAsciiOutFilter text;
            text.Open(&file);
            TIOAdapter io(&text);
            result = DoStreamState(io, path, type, write);
            text.Close();
        } else {
            TAsciiInFilter text;
            text.Open(&file);
            TIOAdapter io(&text);
            result = DoStreamState(io, path, type, write);
            text.Close();
        }
    } else if (type == 2) {
        if (write) {
            TDeflateFilter deflate;
            deflate.Open(&file, 6);
            TIOAdapter io(&deflate, true);
            result = DoStreamState(io, path, type, write);
            // Closed before the file beneath it, since a deflate stream is complete only once its
            // end has been written.
            deflate.Close();
        } else {
            TInflateFilter inflate;
            inflate.Open(&file);
            TIOAdapter io(&inflate, false);
            result = DoStreamState(io, path, type, write);
            inflate.Close();
        }
    }
    if (file.IsOpen()) file.Close();

    // InitState also runs after a failed load, because ClearState has already been called on the
    // components.
    if (!write)
        for (TComponent* component : mInitialised) component->InitState();
    return result;
}

// --- Reports ---

void TComponentManager::Report(TString& fileName) {
    // Tested before the file is opened, so without a root an existing report is left alone.
    if (!mRoot) return;
    TRealFile file;
    if (!file.Open(fileName, 4)) return;
    TAsciiOutFilter out;
    out.Open(&file);
    mRoot->Report(out);
    out.Close();
}

void TComponentManager::ReportStats(const TString& title, TComponentReport::TStatType stat, TDbgMsgPriority& priority,
                                    int max) {
    TLibVector<TComponent*> sorted;
    for (const auto& entry : mComponents) sorted.push_back(entry.second);
    // Largest value first, by each component's own value and not its subtree's; equal values keep
    // the order of the table.
    std::stable_sort(sorted.begin(), sorted.end(), [stat](TComponent* a, TComponent* b) {
        return a->GetReport(stat)->GetValue(false) > b->GetReport(stat)->GetValue(false);
    });
    TString text(title);
    text.Append("\n{\n");
    int lines = 0;
    for (TComponent* component : sorted) {
        // A max of 0 or less lists all components; with 3, the three largest are listed.
        if (max > 0 && lines == max) break;
        TString value;
        TComponentReport::Report(value, component, stat, TComponentReport::REPORT, false);
        text.Append("  ").Append(component->GetName().GetData()).Append(" - ").Append(value.GetData()).Append("\n");
        ++lines;
    }
    text.Append("}\n");
    // Each call replaces the text of the one before.
    mLastStatsReport = text;
}
