#pragma once
// TRootContainerImporter: a resource that makes a TRootMap or a TRootHash,
// loads it through the container streaming and hands it to its caller. The
// process-wide container kind (0 map, 1 hash, others none) decides what a
// new importer makes; the static import operations set it before loading.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TRootContainer;

class TRootContainerImporter;

struct TRootContainerImporterTraits {
    typedef TRootContainerImporter TResourceClass;
    static const char* TypeName() { return "TRootContainerImporter"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

class TRootContainerImporterFactory : public TResourceFactoryOf<TRootContainerImporterTraits> {};

class TRootContainerImporter : public TResource {
public:
    // A new container of the current kind, owned.
    TRootContainerImporter();
    // Wraps the container without owning it.
    explicit TRootContainerImporter(TRootContainer* container);
    TRootContainerImporter(const TRootContainerImporter&) = delete;
    TRootContainerImporter& operator=(const TRootContainerImporter&) = delete;
    // Deletes the container when it owns it.
    ~TRootContainerImporter() override;

    TError LoadAscii(TFileObj* file) override;
    TError SaveAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override;
    TError SaveBinary(TFileObj* file) override;
    // No compiled form is ever current: containers load from their source.
    bool IsValidVersion(uint32_t version, bool ascii) override { return false; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    // A fresh owned container of the current kind (kinds other than 0 and 1
    // only mark the container as owned).
    void New();
    // Hands the container out and forgets it.
    TRootContainer* Orphan();
    TRootContainer* Expose() { return mContainer; }
    // Takes the container without owning it, dropping an owned one.
    void Attach(TRootContainer* container);
    TError Reload() { return kErrFail; }

    // The importer with a reference for the caller, or null.
    static TRootContainerImporter* ImportRes(const TString& name, int kind);
    // The imported container, now the caller's; null when none came.
    static TRootContainer* Import(const TString& name, int kind);
    // Imports and throws the container away: only a merge into a registered
    // merge target lasts.
    static void MergeImport(const TString& name, int kind);
    // The container registered under the name, else Import.
    static TRootContainer* ImportCheckExisting(const TString& name, int kind);

    static void SetContainerKind(int kind) { ContainerKind = kind; }
    static int GetContainerKind() { return ContainerKind; }
    // A new container of the kind; null for other kinds.
    static TRootContainer* MakeContainer(int kind);

    // Streams a container through a text filter layered on the file (taken
    // off again afterwards, leaving the file open) or straight through the
    // file, with merge false. Failure without a container.
    static TError StreamText(TRootContainer* container, TFileObj* file, bool writing);
    static TError StreamBinary(TRootContainer* container, TFileObj* file, bool writing);

    static TRootContainerImporterFactory mFactory;

private:
    void DropContainer();

    TRootContainer* mContainer = nullptr;
    bool mOwns = false;

    static int ContainerKind;
};
