/*
 * Each action does its whole work in Start and does nothing when its owner or entity is missing or
 * of the wrong kind.
 */
#include "DravexGame/Characters/AvatarActions.h"

#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/Henchman.h"

void TCEntityActionBoostOrders::Start() {
    TEntity* entity = GetItem();
    if (entity && entity->IsActive()) entity->BoostOrder();
}

void TCEntityActionApplyGloatMechanics::Start() {
    if (auto* avatar = dynamic_cast<TEntDravex*>(mOwner)) avatar->ApplyGloatMechanics();
}

TString TCEntityActionGainEvilPoints::GetDebugString() const {
    TString text;
    text.SPrintf("Gain %f EP", double(mEP));
    return text;
}

void TCEntityActionGainEvilPoints::Start() {
    // The kind test must come first: static_cast checks nothing itself.
    if (mOwner && mOwner->IsKindOf(ET_Henchman)) static_cast<TEntHenchman*>(mOwner)->AddEvilPoints(mEP);
}
