#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/FreezerRack.h"

TRetrieveFromRackOrder::TRetrieveFromRackOrder(TEntFreezerRack* rack, TEntObject* destination)
    : mRack(rack), mDestObject(destination) {
    if (mRack) mRack->AddRef();
    if (mDestObject) {
        mDestObject->AddRef();
        mDestObject->ReserveItemPlace(nullptr);
    }
}

TRetrieveFromRackOrder::TRetrieveFromRackOrder(TEntFreezerRack* rack, TGridTile* destination)
    : mRack(rack), mDestTile(destination) {
    if (mRack) mRack->AddRef();
}

TRetrieveFromRackOrder::~TRetrieveFromRackOrder() {
    if (mDestObject) {
        mDestObject->ReleaseItemPlace(nullptr);
        mDestObject->Release();
    }
    if (mRack) mRack->Release();
}

int32_t TRetrieveFromRackOrder::GetPriority() { return kPriorityNone; }

float TRetrieveFromRackOrder::GetSuitability(TEntMinion*) { return -1.0f; }

bool TRetrieveFromRackOrder::Process(TEntMinion*) { return true; }
