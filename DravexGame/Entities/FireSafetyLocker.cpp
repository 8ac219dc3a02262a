/*
 * Keeps a locker's standing order, the extinguisher item and the model shown in its place in step
 * with one another. Process makes or cancels the order and shows or hides the model by the
 * locker's status, while taking and returning the extinguisher swap model and item. The foam
 * effect is attached to the item, so it can start only while the item is out. Load only sets IDs
 * and flags aside; PostLoad turns them into pointers, foam and a shown model.
 */
#include "DravexGame/Entities/FireSafetyLocker.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

TEntFireSafetyLocker::~TEntFireSafetyLocker() {
    EndEffectHandle(mFoam);
    if (mFireExtinguisher) mFireExtinguisher->Release();
    FreeModel();
}

void TEntFireSafetyLocker::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    TEntityDescription* extinguisher = FindEntityDescription(kExtinguisherDescription);
    if (!mModel && extinguisher && !extinguisher->GetModelFiles().empty())
        mModel = extinguisher->LoadModel(new TEntityRenderClump(this));
    // Places a model that has just been loaded before ShowModel can put it into the scene.
    UpdateTransform();
    // A locker read from a level whose extinguisher is out knows it only by
    // ID until PostLoad, which shows the model as the record says.
    ShowModel(!mFireExtinguisher && !mFireExtinguisherID);
}

void TEntFireSafetyLocker::ShowModel(bool shown) {
    // The flag is set even without a model, so Save and IsExtinguisherShown still tell whether the
    // extinguisher is inside. The comparison with IsInWorld lets Process call this again and again
    // without adding or removing the model twice.
    mShowStatusClump = shown;
    if (!mModel || shown == mModel->IsInWorld()) return;
    if (shown)
        GetWorldGrid().AddToScene(mModel);
    else
        GetWorldGrid().RemoveFromScene(mModel);
}

void TEntFireSafetyLocker::FreeModel() {
    if (!mModel) return;
    // Taken out of the scene before it is deleted, so that the scene keeps no pointer to a dead
    // model.
    ShowModel(false);
    delete mModel;
    mModel = nullptr;
}

void TEntFireSafetyLocker::SetLighting(TLightingBase* lighting, bool force) {
    TEntObject::SetLighting(lighting, force);
    if (mModel) mModel->SetLighting(lighting);
}

void TEntFireSafetyLocker::UpdateTransform() {
    TEntObject::UpdateTransform();
    if (!mModel) return;
    static const uint32_t kHotspot = TResource::StrToID("pos_dummy_extinguisher");
    // Without a description or the hotspot, the model stands at the locker's own position and
    // orientation.
    THotspot* hotspot = GetDescription() ? GetDescription()->FindHotspot(kHotspot) : nullptr;
    TMatrix4 transform;
    (hotspot ? EntityLocalRotationToWorld(*hotspot, *this) : GetOrientation()).ToRotationMatrix(&transform);
    transform.SetTranslate(hotspot ? EntityLocalToWorld(*hotspot, *this) : GetPosition());
    mModel->SetWorldTrans(transform);
}

void TEntFireSafetyLocker::Process() {
    TEntObject::Process();
    if (!IsActive()) return;
    ForgetGoneExtinguisher();
    if (GetStatus() == 0) {
        if (!mExtinguishOrder) mExtinguishOrder = new TExtinguishFiresOrder(this);
        if (!mFireExtinguisher) ShowModel(true);
        return;
    }
    // Out of status 0 the order is cancelled only when no extinguisher is out. While one is, the
    // order stays, so that the extinguisher can still be brought back; a later Process then
    // cancels it.
    if (mExtinguishOrder && !mFireExtinguisher) {
        mExtinguishOrder->Cancel();
        mExtinguishOrder = nullptr;
    }
    ShowModel(false);
}

void TEntFireSafetyLocker::Destroy() {
    // Cancelled whatever the status, because the order was made with a pointer to this locker.
    if (mExtinguishOrder) mExtinguishOrder->Cancel();
    mExtinguishOrder = nullptr;
    DestroyExtinguisher();
    SetFoamOn(false);
    FreeModel();
    TEntObject::Destroy();
}

bool TEntFireSafetyLocker::CanBeDeleted() { return !GetFireExtinguisher() && TEntObject::CanBeDeleted(); }

TEntItem* TEntFireSafetyLocker::GetFireExtinguisher() const {
    return mFireExtinguisher && mFireExtinguisher->IsActive() ? mFireExtinguisher : nullptr;
}

void TEntFireSafetyLocker::ForgetGoneExtinguisher() {
    // The item may have been destroyed elsewhere. The locker's own reference keeps the pointer
    // good enough to ask IsActive, and is given up in DestroyExtinguisher.
    if (!mFireExtinguisher || mFireExtinguisher->IsActive()) return;
    SetFoamOn(false);
    DestroyExtinguisher();
    if (GetStatus() == 0) ShowModel(true);
}

void TEntFireSafetyLocker::TakeExtinguisher() {
    ForgetGoneExtinguisher();
    if (mFireExtinguisher) return;
    mFireExtinguisher = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(kExtinguisherDescription, NewEntityID()));
    // If no item could be made, nothing has changed yet: the model stays shown and a later call
    // can try again.
    if (!mFireExtinguisher) return;
    mFireExtinguisher->AddRef(); // the locker's hold, as for a loaded extinguisher
    mFireExtinguisher->AddToGame(GetPlayer());
    ShowModel(false);
}

void TEntFireSafetyLocker::DestroyExtinguisher() {
    if (!mFireExtinguisher) return;
    mFireExtinguisher->Destroy();
    mFireExtinguisher->Release();
    mFireExtinguisher = nullptr;
    // The index belonged to the old item's clump; -1 makes SetFoamOn look it up anew on the next
    // one.
    mFoamDummy = -1;
}

void TEntFireSafetyLocker::ReturnExtinguisher() {
    if (!mFireExtinguisher) return;
    DestroyExtinguisher();
    ShowModel(true);
}

void TEntFireSafetyLocker::SetFoamOn(bool on) {
    if (!on) {
        EndEffectHandle(mFoam);
        mFoamOn = false;
        return;
    }
    // Foam that is already on is left alone, so a repeated call starts no second effect.
    if (mFoamOn || !mFireExtinguisher) return;
    mFoamOn = true;
    if (mFoamDummy < 0 && mFireExtinguisher->GetClump())
        mFoamDummy = mFireExtinguisher->GetClump()->GetDummyIndex("pos_dummy_foam");
    mFoam = CreateSFXByType(SFX_FIREEXTINGUISHER);
    if (!mFoam) return;
    mFoam->AddRef();
    mFoam->m_iAttachDummy = mFoamDummy;
    mFoam->SetEntity(mFireExtinguisher);
    mFoam->Start();
}

TError TEntFireSafetyLocker::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    // An order outside any manager has no ID to find it by again.
    if (mExtinguishOrder && mExtinguishOrder->GetOrderID())
        filter.SPrintf("ExtinguishOrderID=%d\n", mExtinguishOrder->GetOrderID());
    // A destroyed extinguisher is not written, so the record names only one that is still active.
    if (TEntItem* extinguisher = GetFireExtinguisher()) extinguisher->WriteIDKey(filter, "FireExtinguisher");
    if (mFoamOn) filter.SPrintf("FoamOn\n");
    if (mShowStatusClump) filter.SPrintf("ShowStatusClump\n");
    return result;
}

TError TEntFireSafetyLocker::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    for (;;) {
        // The result is the keyword's place in this list, so the tests below must keep its order.
        // The first line that matches none of them ends the locker's part.
        int key = MatchKeyword(&filter, 4, "ExtinguishOrderID", "FireExtinguisher", "FoamOn", "ShowStatusClump");
        if (key < 0) break;
        if (key == 0) ReadKeywordInteger(mExtinguishOrderID);
        if (key == 1) mFireExtinguisherID = ReadRecordUnsigned();
        if (key == 2) mLoadedFoamOn = true;
        if (key == 3) mLoadedShowStatusClump = true;
    }
    return result;
}

TError TEntFireSafetyLocker::PostLoad() {
    TError result = TEntObject::PostLoad();
    if (mExtinguishOrderID && GetMinionOrderManager()) {
        // Only a live order of this locker is its own: the locker cancels what
        // it holds, so another locker's would be cancelled twice.
        auto* order = dynamic_cast<TExtinguishFiresOrder*>(GetMinionOrderManager()->FindOrder(mExtinguishOrderID));
        if (order && !order->IsDeleted() && order->Serves(GetEntityID())) mExtinguishOrder = order;
    }
    mExtinguishOrderID = 0;
    if (mFireExtinguisherID && !mFireExtinguisher) {
        // Only an item can be the extinguisher.
        mFireExtinguisher = dynamic_cast<TEntItem*>(FindEntity(mFireExtinguisherID));
        if (mFireExtinguisher) mFireExtinguisher->AddRef();
    }
    mFireExtinguisherID = 0;
    // Must follow the search for the extinguisher above, since SetFoamOn does nothing without one.
    if (mLoadedFoamOn) SetFoamOn(true);
    ShowModel(mLoadedShowStatusClump);
    mLoadedFoamOn = mLoadedShowStatusClump = false;
    UpdateTransform();
    return result;
}
