#pragma once
// TATNData: the action-tree data of one level: the data object types of the
// resource definition file and the networks of the network data files.
//
// Both are text files of one entry a line; blank lines and lines starting
// with '#' are skipped, and a '#' after an entry starts a comment:
//
//   Type=<name>[:<parent type>]      a data object type
//   Network=<name>                   starts a network
//   Slot=<name>[:<type>]             a resource slot of the network
//   Thread=<node>                    a thread starts at the node (default:
//                                    one thread at the first node)
//   Node=<name>                      starts a node of the network
//   Effect=<class> <argument>...     an effect run on entering the node
//   When=<class> <argument>... -> <node>
//                                    a percept transition
//   Go=<node>                        a transition always taken
//   Suspend                          entering the node suspends the pass
//
// Arguments: a number or "quoted name" (its TResource::StrToID) is a
// parameter, $<n> is the network's start integer n, @<slot> a resource slot
// of the network, and Is=<number> the value that takes a percept transition
// (1 by default). Element classes are looked up by name among the run-time
// classes: an effect class derives from TATNEffect, a percept class from
// TATNPercept.
//
// A bad line is reported as "Error in <file> at line <n>: ..." on the debug
// output and kept in the error list; the network it belongs to is dropped,
// and the rest of the file still loads.
#include "TarnBase/General/Runtime/Component.h"

class TATNNetwork;
class TATNObjectType;
class TRootHash;

class TATNData : public TComponent {
    DECLARE_RUNTIME_CLASS(TATNData)
public:
    TATNData();

    // Loads the files named by the parameters ATNResourcesPath and
    // ATNDataPath of the parameter list, in that order.
    void Initialise() override;
    void Uninitialise() override;
    // Loads one more file by path. False when it cannot be read or has a bad
    // line.
    bool LoadExtraData(const TString& path);
    // Loads the text of a file of that name (for messages).
    bool LoadText(const char* text, const char* fileName);

    // Appends every data object of the class or a subclass.
    void CollectObjectsWithinType(TRuntimeClass* runtimeClass, TLibVector<TRootObject*>& out);
    TRootObject* GetObject(int id);
    // The latest network of that name, or null.
    TATNNetwork* FindNetwork(const TString& name);
    TATNObjectType* FindType(const TString& name);

    const TLibVector<TString>& GetErrors() const { return mErrors; }
    // The data initialised last and not yet uninitialised, or null.
    static TATNData* GetLoaded() { return Loaded; }

protected:
    ~TATNData() override;

private:
    class TParser;

    TRootHash* mObjects;
    TLibVector<TString> mErrors;
    uint32_t mNextElementID = 1;

    static TATNData* Loaded;
};
