#pragma once
// TRootContainer: the abstract owner of a set of root objects, each known by
// an integer ID local to its container. It saves and loads its objects to
// and from one file in three forms (0 binary, 1 text, 2 zlib-compressed
// binary), loads or saves several containers together, and offers the
// whole-container tools: merging, copying, checksums and size reports.
// TRootHash and TRootMap are the concrete containers.
//
// A save file is the sequence of values that Stream passes through an IO
// adapter: the object count ("NumElements"), the identifier ("Identifier"),
// the "Object headers" section (ObjectNum, TypeId or TypeName, UniqueID per
// object), the "Object data" section (TypeID or TypeName, UniqueID, the
// object's own record) and whatever StreamExtra adds.
//
// Saving to a file writes a temporary file beside the target and moves it
// over the target only once everything was written and checked, so a failed
// save leaves the earlier file as it was.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/RootObject.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIOAdapter;
class TRuntimeClass;

// Process-wide hooks, all null at start.
typedef void (*TRootReportCallback)(const char* format, ...);
typedef void (*TRootTickCallback)();
typedef void (*TRootPointerCallback)(TRootObject* object);
// Progress messages of MultiLoad and MultiSave.
extern TRootReportCallback ReportCallback;
// Called before each object header is read and each object record is read
// or written.
extern TRootTickCallback TickCallback;
// Persistent classes call these after writing or reading a reference to
// another root object (Checksum uses the first).
extern TRootPointerCallback WritePtrCallback;
extern TRootPointerCallback ReadPtrCallback;

class TRootContainer : public TBaseAllocator {
public:
    enum TForm : int { FormBinary = 0, FormText = 1, FormCompressed = 2 };

    TRootContainer();
    // Copies every field, container ID included; no object is copied and the
    // copy is not registered.
    TRootContainer(const TRootContainer& other);
    TRootContainer& operator=(const TRootContainer& other);

    // --- Virtual operations, in slot order ---
    virtual TRootObject* GetObject(int id) = 0;
    virtual void AddObject(TRootObject* object) = 0;
    virtual bool RemoveObject(TRootObject* object) = 0;
    virtual void DeleteAll() = 0;
    virtual int Size() = 0;
    // 0 for TRootMap, 1 for TRootHash.
    virtual int GetType() = 0;
    virtual void Initialise() {}
    // Leaves the current bank when registered; the concrete containers
    // delete their objects in their own destructors.
    virtual ~TRootContainer();
    // -1 for null; with an ID map the mapped ID (-1 when unmapped).
    virtual int ObjectToID(TRootObject* object);
    virtual void ResetCursor() = 0;
    virtual void NextCursor() = 0;
    // Null past the end.
    virtual TRootObject* GetCursor() = 0;
    virtual void PushCursor() = 0;
    virtual void PopCursor() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() = 0;
    // Objects for which this is true are not saved.
    virtual bool SkipObject(TRootObject* object) { return false; }
    // Every object names this container and has an ID of 0 or more.
    virtual bool ValidateData();

    // --- Identity and lookup ---
    void SetIdentifier(const TString& identifier) { mIdentifier = identifier; }
    TString GetIdentifier() const { return mIdentifier; }
    uint32_t GetContainerID() const { return static_cast<uint32_t>(mContainerID); }
    void SetContainerID(uint32_t id) { mContainerID = static_cast<int>(id); }
    void SetDebugIdentifier(const TString& text) { mDebugIdentifier = text; }
    TString GetDebugIdentifier() const { return mDebugIdentifier; }
    // A merge target found in the bank receives the objects of a later
    // non-merging load of a file with its identifier.
    void SetMergeTarget(bool on) { mMergeTarget = on; }
    bool IsMergeTarget() const { return mMergeTarget; }

    // Null for -1.
    TRootObject* IDToObject(int id);
    bool ContainsObject(TRootObject* object);
    // Registers under the identifier in the current bank (there must be one).
    void RegisterMe();
    void DeRegisterMe();

    void GetObjectsOfClass(const TString& className, bool withSubclasses, TLibVector<TRootObject*>& out);
    void GetObjectsOfClass(TRuntimeClass* runtimeClass, TLibVector<TRootObject*>& out);
    // An object is listed once for each listed class it matches.
    void GetObjectsOfClasses(TLibVector<TString>& classNames, bool withSubclasses, TLibVector<TRootObject*>& out);
    // Appends (without emptying out) the objects of exactly that class name.
    void GetAllOfClass(const TString& className, TLibVector<TRootObject*>& out);
    void InitialiseAll();

    // --- Files ---
    TError Load(const TString& fileName, int form, bool merge);
    TError Save(const TString& fileName, int form, bool merge);
    // Reads or writes through an adapter the caller built.
    TError Stream(TIOAdapter& io, bool merge);
    // Container i goes to or from file i.
    static TError MultiLoad(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames, int form,
                            bool merge);
    static TError MultiSave(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames, int form,
                            bool merge);

    // --- Merging, copying, checksums and reports ---
    // Makes the destination's state the source's by writing and reading back.
    static void CopyObject(TRootObject* source, TRootObject* destination, bool text);
    // Adds a copy of every source object (less the excluded ones, excluded[i]
    // for source i) to this container; references between the copied objects
    // land on the copies. Copies, when given, receives the pairs.
    void Merge(TLibVector<TRootContainer*>& sources, TLibSet<TRootObject*>** excluded, bool text,
               TLibMap<TRootObject*, TRootObject*>* copies);
    // For each pair, a copy of every object of the key container is added to
    // the value container.
    static void CopyRootContainers(TLibMap<TRootContainer*, TRootContainer*>& pairs);
    // The reference sum and the data sum of this container's save data.
    void Checksum(int& referenceSum, int& dataSum, int form);
    void TrackStats(const char* fileName);
    void DumpObjectCounts(const char* fileName);

    // Raised by the concrete containers while they delete all their objects.
    static int DoNotDeleteDependencies;

    static TRootObject* AddNewObject(TRootContainer* container, TRuntimeClass* runtimeClass, int id);

protected:
    virtual int AllocateID() = 0;
    virtual void InsertObject(TRootObject* object) = 0;
    // Creates an object of the class with the ID in this container; null
    // when the class cannot be created.
    virtual TRootObject* AddNewObject(TRuntimeClass* runtimeClass, int id);
    virtual void StreamExtra(TIOAdapter& io) {}

    void SetContainer(TRootObject* object, int id);
    void ClearContainer(TRootObject* object);
    // Destroys the object; null is ignored.
    static void Delete(TRootObject* object);
    void OrderLast(const TLibVector<TRuntimeClass*>& classes) { mOrderLast = classes; }
    void SetIdMap(TLibMap<int, int>* map) { mIdMap = map; }

private:
    friend class TRootContainerFile;
    friend class TRootContainerCopier;

    // What one Stream or multiple load or save knows about one container.
    struct TStreamState {
        bool mMerge = false;
        int mCount = 0;
        TRootContainer* mTarget = nullptr;
        TLibVector<int> mCreated;
    };

    TError DoLoadSave(const TString& fileName, bool writing, int form, bool merge);
    static TError DoMultiLoadSave(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames, bool writing,
                                  int form, bool merge);

    TError StreamInit(TIOAdapter& io, TStreamState& state);
    void StreamSectionHeader(const char* title, int number, TIOAdapter& io);
    TError StreamHeaders(TIOAdapter& io, TStreamState& state);
    TError StreamData(TIOAdapter& io, TStreamState& state);
    TError WriteObjectHeaders(TIOAdapter& io);
    TError ReadObjectHeaders(TIOAdapter& io, TStreamState& state);
    struct TObjectHeader {
        TRuntimeClass* mClass;
        int32_t mID;
        int32_t mIndex;
    };
    // The headers in file order, up to the first bad one (then false).
    bool ReadHeaderList(TIOAdapter& io, TStreamState& state, TLibVector<TObjectHeader>& headers);
    TError WriteObjectData(TIOAdapter& io);
    TError WriteOneObjectData(TIOAdapter& io, TRootObject* object);
    TError ReadObjectData(TIOAdapter& io, TStreamState& state);
    TError StreamExtraChecked(TIOAdapter& io);
    void InitialiseCreated(TStreamState& state);
    bool IsOrderLast(TRuntimeClass* runtimeClass) const;
    // Reports a problem of the file behind io, naming the file, the place and
    // this container.
    void ReportStreamError(TIOAdapter& io, const char* what);

    TString mIdentifier;
    int mContainerID = -1;
    bool mMergeTarget = false;
    TLibMap<int, int>* mIdMap = nullptr;
    TLibVector<TRuntimeClass*> mOrderLast;
    TString mDebugIdentifier;
};
