/*
 * Loads and saves one container, either through a text filter or directly in binary, and offers
 * static calls that fetch an importer from the resource manager and take its container. An
 * ownership flag travels with the container pointer and decides whether dropping it also deletes
 * it. The static calls pass the wanted kind through a process-wide variable, which the default
 * constructor reads, so it has to be set before the resource is requested.
 */
#include "TarnBase/General/Runtime/RootContainerImporter.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/General/Runtime/RootMap.h"
#include "TarnBase/Resources/ResourceManager_I.h"

TRootContainerImporterFactory TRootContainerImporter::mFactory;
int TRootContainerImporter::ContainerKind = 0;

TRootContainer* TRootContainerImporter::MakeContainer(int kind) {
    if (kind == 0) return new TRootMap;
    if (kind == 1) return new TRootHash;
    return nullptr;
}

TRootContainerImporter::TRootContainerImporter() : mContainer(MakeContainer(ContainerKind)), mOwns(true) {}

TRootContainerImporter::TRootContainerImporter(TRootContainer* container) : mContainer(container), mOwns(false) {}

TRootContainerImporter::~TRootContainerImporter() { DropContainer(); }

void TRootContainerImporter::DropContainer() {
    if (mOwns) delete mContainer;
    mContainer = nullptr;
    mOwns = false;
}

TError TRootContainerImporter::StreamText(TRootContainer* container, TFileObj* file, bool writing) {
    // The container is null after Orphan, or when the current kind is neither 0 nor 1; loading and
    // saving then fail without touching the file.
    if (!container || !file) return kErrFail;
    if (writing) {
        TAsciiOutFilter out;
        if (!out.Open(file)) return kErrFail;
        TIOAdapter io(&out);
        // The result is kept rather than returned at once, because the filter must come off the
        // file whether or not streaming succeeded.
        TError result = container->Stream(io, false);
        out.CloseLayer();
        return result;
    }
    TAsciiInFilter in;
    if (!in.Open(file)) return kErrFail;
    TIOAdapter io(&in);
    TError result = container->Stream(io, false);
    in.CloseLayer();
    return result;
}

TError TRootContainerImporter::StreamBinary(TRootContainer* container, TFileObj* file, bool writing) {
    if (!container || !file) return kErrFail;
    TIOAdapter io(file, writing);
    return container->Stream(io, false);
}

TError TRootContainerImporter::LoadAscii(TFileObj* file) { return StreamText(mContainer, file, false); }
TError TRootContainerImporter::SaveAscii(TFileObj* file) { return StreamText(mContainer, file, true); }
TError TRootContainerImporter::LoadBinary(TFileObj* file) { return StreamBinary(mContainer, file, false); }
TError TRootContainerImporter::SaveBinary(TFileObj* file) { return StreamBinary(mContainer, file, true); }

void TRootContainerImporter::New() {
    if (ContainerKind != 0 && ContainerKind != 1) {
        mOwns = true;
        return;
    }
    // Only an owned container is deleted here; an attached one is merely forgotten and stays with
    // its owner.
    DropContainer();
    mContainer = MakeContainer(ContainerKind);
    mOwns = true;
}

TRootContainer* TRootContainerImporter::Orphan() {
    TRootContainer* container = mContainer;
    // Clearing the pointer and the flag keeps the destructor from deleting what the caller now
    // holds.
    mContainer = nullptr;
    mOwns = false;
    return container;
}

void TRootContainerImporter::Attach(TRootContainer* container) {
    DropContainer();
    mContainer = container;
    mOwns = false;
}

TRootContainerImporter* TRootContainerImporter::ImportRes(const TString& name, int kind) {
    // Set even when the name is empty, and it stays set after the call, so importers built later
    // by default use this kind too.
    ContainerKind = kind;
    if (name.IsEmpty()) return nullptr;
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
    if (!resource) return nullptr;
    // Another type under the name is not an importer: it is given back.
    if (resource->GetFactory() != &mFactory) {
        resource->ReleaseRef();
        return nullptr;
    }
    return static_cast<TRootContainerImporter*>(resource);
}

TRootContainer* TRootContainerImporter::Import(const TString& name, int kind) {
    TRootContainerImporter* importer = ImportRes(name, kind);
    if (!importer) return nullptr;
    // Taken out before the reference is released: if that release destroys the importer, its
    // destructor would otherwise delete the container.
    TRootContainer* container = importer->Orphan();
    importer->ReleaseRef();
    return container;
}

void TRootContainerImporter::MergeImport(const TString& name, int kind) {
    TRootContainer* container = Import(name, kind);
    if (!container) return;
    // Import passed ownership to this function, so whatever objects remain are deleted and then
    // the container itself.
    if (container->Size() > 0) container->DeleteAll();
    delete container;
}

TRootContainer* TRootContainerImporter::ImportCheckExisting(const TString& name, int kind) {
    // The lookup follows the bank's redirects, so the result may be registered under another ID. A
    // container found this way is returned whatever its kind, and the process-wide kind is left
    // unchanged. Without a current bank the call is a plain import.
    if (TRootContainerBank* bank = TRootContainerBank::GetBank())
        if (TRootContainer* existing = bank->GetContainer(TResource::StrToID(name.GetData()))) return existing;
    return Import(name, kind);
}
