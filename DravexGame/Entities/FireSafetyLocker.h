#pragma once
// TEntFireSafetyLocker (entity type 35): an object holding one fire
// extinguisher (description 10034). While in service it owns a standing
// extinguish fires order; the Valet who takes the order takes the
// extinguisher out, sprays foam at fires and brings it back. The
// extinguisher's model (a clump of description 10034's model, owned) stands
// in the level's scene at the locker's "pos_dummy_extinguisher" hotspot
// while the extinguisher is inside.
//
// Record after the object's block, with no closing line:
// "ExtinguishOrderID=<id>" while there is an order, "FireExtinguisher=<id>"
// while the extinguisher is out, "FoamOn" while the foam runs and
// "ShowStatusClump" while the extinguisher is shown in the locker.
#include "DravexGame/Entities/EntObject.h"

class TEntityElementClump;

class TExtinguishFiresOrder;
class TGameSFXInterface;

class TEntFireSafetyLockerDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_FireSafetyLocker; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_FireSafetyLocker, type); }
};

class TEntFireSafetyLocker : public TEntObject {
public:
    static constexpr uint32_t kExtinguisherDescription = 10034;

    using TEntObject::TEntObject;
    ~TEntFireSafetyLocker() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    bool CanBeDeleted() override;
    // The model takes the locker's lighting and follows its hotspot.
    void SetLighting(TLightingBase* lighting, bool force) override;
    void UpdateTransform() override;

    // Makes the extinguisher (when none is out) and hides the one shown.
    void TakeExtinguisher();
    // Destroys the extinguisher that is out and shows it in the locker again.
    void ReturnExtinguisher();
    void SetFoamOn(bool on);

    // The extinguisher that is out, while it exists: a destroyed one is gone.
    TEntItem* GetFireExtinguisher() const;
    TExtinguishFiresOrder* GetExtinguishOrder() const { return mExtinguishOrder; }
    // Switched on, whether or not a foam effect could be made: a level
    // without the effect's prototype still puts its fires out.
    bool IsFoamOn() const { return mFoamOn; }
    bool IsExtinguisherShown() const { return mShowStatusClump; }
    TEntityElementClump* GetExtinguisherModel() const { return mModel; }

private:
    void DestroyExtinguisher();
    // Lets go of an extinguisher destroyed while it was out, so that the
    // locker can make a new one.
    void ForgetGoneExtinguisher();
    // Puts the model into the scene or takes it out.
    void ShowModel(bool shown);
    void FreeModel();

    TEntItem* mFireExtinguisher = nullptr; // counted
    uint32_t mFireExtinguisherID = 0;      // between Load and PostLoad
    TExtinguishFiresOrder* mExtinguishOrder = nullptr;
    int32_t mExtinguishOrderID = 0;     // between Load and PostLoad
    TGameSFXInterface* mFoam = nullptr; // counted
    bool mFoamOn = false;
    int32_t mFoamDummy = -1;
    TEntityElementClump* mModel = nullptr; // owned
    bool mShowStatusClump = false;
    bool mLoadedFoamOn = false;
    bool mLoadedShowStatusClump = false;
};
