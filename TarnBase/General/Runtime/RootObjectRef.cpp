/*
 * Resolves references by asking the container for the object's ID on each Get, and streams them as
 * a container and an ID. Reading looks the container up in the current bank, so the bank has to
 * hold it beforehand.
 */
#include "TarnBase/General/Runtime/RootObjectRef.h"

#include <strings.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/NameHash.h"

namespace {
TRootContainer* BankContainer(uint32_t id) {
    TRootContainerBank* bank = TRootContainerBank::Bank;
    return bank ? bank->GetContainer(id, true) : nullptr;
}
} // namespace

void TRootObjectPtrBase::Set(TRootObject* object) {
    // Container and ID are taken as they are now: an object referred to before it joins a
    // container leaves a reference that finds nothing.
    mContainer = object ? object->GetContainer() : nullptr;
    mObjectID = object ? object->GetID() : -1;
}

TRootObject* TRootObjectPtrBase::Get() const {
    if (!mContainer) return nullptr;
    TRootObject* object = mContainer->GetObject(mObjectID);
    if (!object) {
        // Clearing both fields keeps a later object under the same ID from being taken for the
        // lost one.
        mContainer = nullptr;
        mObjectID = -1;
    }
    return object;
}

void TRootObjectRefBase::WriteBinary(TFileObj& file) {
    int32_t values[2] = {mContainer ? static_cast<int32_t>(mContainer->GetContainerID()) : -1, mObjectID};
    if (!file.Write(values, sizeof values)) file.SetBad();
}

void TRootObjectRefBase::ReadBinary(TFileObj& file) {
    int32_t values[2];
    if (file.Read(values, sizeof values) != static_cast<int>(sizeof values)) {
        file.SetBad();
        mContainer = nullptr;
        mObjectID = -1;
        return;
    }
    // An unknown container leaves mContainer null but keeps the ID, so Get returns null. The pair
    // 3, 7 means object 7 in container 3.
    mContainer = values[0] == -1 ? nullptr : BankContainer(static_cast<uint32_t>(values[0]));
    mObjectID = values[1];
}

void TRootObjectRefBase::WriteAscii(TAsciiOutFilter& out, const char* name) {
    TString container = mContainer ? mContainer->GetIdentifier() : TString("NULL");
    TIniFile::WriteNextIniString("ContainerID", container, out);
    TIniFile::WriteNextIniInt(name ? name : "", mObjectID, out);
}

void TRootObjectRefBase::ReadAscii(TAsciiInFilter& in, const char* name) {
    TString container;
    int id = -1;
    if (!TIniFile::GetNextIniString(container, in) || !TIniFile::CheckNextIniInt(name ? name : "", id, in)) {
        mContainer = nullptr;
        mObjectID = -1;
        return;
    }
    mContainer = strcasecmp(container.GetData(), "NULL") == 0 ? nullptr : BankContainer(StrToID(container));
    mObjectID = id;
}
