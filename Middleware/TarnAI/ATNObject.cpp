/*
 * Keeps data objects alive by counting the slots and other holders that refer to them, and checks
 * an object's type against a slot's type by walking up the parent chain.
 */
#include "Middleware/TarnAI/ATNObject.h"

#include "Middleware/TarnAI/ATNStreamResult.h"
#include "TarnBase/General/Runtime/RootContainer.h"

IMPLEMENT_RUNTIME_CLASS(TATNObjectType, TRootObject)
IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TATNObject, TRootObject)

IMPLEMENT_ATN_EMPTY_STREAMING(TATNObjectType)
IMPLEMENT_ATN_EMPTY_STREAMING(TATNObject)

bool TATNObjectType::IsType(const TATNObjectType* other) const {
    for (const TATNObjectType* type = this; type; type = type->mParent)
        if (type == other) return true;
    return false;
}

void TATNObject::Release() {
    if (--mRefCount <= 0) Delete();
}

TATNResource::~TATNResource() {
    // A container deleting all its objects deletes the data objects itself.
    if (mData && !TRootContainer::DoNotDeleteDependencies) mData->Release();
}

bool TATNResource::SetData(TATNObject* object, TATNCursor*) {
    TATNObjectType* type = object ? object->GetType() : nullptr;
    // The check needs both types; when either is null the object, or the emptying null, goes
    // through.
    if (type && mType && !type->IsType(mType)) return false;
    SetDataWithNoTypeCheck(object);
    return true;
}

void TATNResource::SetDataWithNoTypeCheck(TATNObject* object) {
    if (object == mData) return;
    if (object) object->AddRef();
    TATNObject* old = mData;
    // The slot shows the new object before the old one is released, as that release may delete it.
    mData = object;
    if (old) old->Release();
}
