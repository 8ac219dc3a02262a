#pragma once
// TEntDravex (entity type 25): the player's avatar. It loses nothing but
// Health, runs the gloat and murder machine, keeps near the place the
// player last sent it, and every incapacitation is its death.
//
// Record (after the character's): "CheerOrder=", "GloatTarget=",
// "GloatState=", "GloatCombo=", "GloatTimeout=", "GloatCheerOrder=",
// "MoveToAlliedSquare", "TransferDepot=", "ConfirmedTransfer",
// "QueuedDirectControlOrder=", "IdealPosition=x,y,z", "TemporaryMove",
// "TortureToWitness=" per entry, "WitnessingTorture", "MurderVictim=",
// "MurderPosition=x,y,z", then "MurderEffect" and the running effect's own
// lines while a murder's effect runs. Entity references are kept as IDs
// until PostLoad.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterDescription.h"

class TAreaEffect;
class TAreaEffectDefinition;
class TEntAgent;
class TEntHoldingCell;
class TEntMinion;
class TEntRoom;
class TGridTile;
class TGloatComboIndicator;
class TMinionOrder;

enum BonusAbilityType : int32_t { kBonusCashIncentive = 0, kBonusLoyalWorkers, kBonusShortStayAgents };

class TEntDravexDescription : public TEntCharacterDescription {
public:
    TEntDravexDescription() = default;
    ~TEntDravexDescription() override;
    TEntDravexDescription(const TEntDravexDescription&) = delete;
    TEntDravexDescription& operator=(const TEntDravexDescription&) = delete;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Dravex; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Dravex, type); }

    int32_t mBonusAbilityType = kBonusCashIncentive;
    float mBonusAbilityModifier = 0.0f;
    uint32_t mMurderedAni = 0;
    // The area effect a murder runs around the avatar; none without the key.
    TAreaEffectDefinition* mMurderBonusEffect = nullptr; // owned
};

// GloatState values.
enum GloatState : int32_t { kGloatIdle = 0, kGloating, kGloatComboWindow, kMurderReady, kMurdering };

extern TCVar<float> GloatComboBonus, GloatComboTimeout, GloatComboEscapeChance;

class TEntDravex : public TEntCharacter {
public:
    TEntDravex(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntDravex() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void Incapacitate(int32_t reason) override;
    void ClearActions(int level) override;
    void MoveTo(const TVector3& point, float stayDuration) override;
    TContextAction GetContextAction(TEntity* target) override;
    TString GetStatusText() override;
    // Queues the use of a randomly chosen object of the avatar's room that
    // has a free slot for acting evil; nothing without one.
    void ActEvil();

    // Notoriety of a combo of c gloats at the target's description.
    int32_t GetComboNotoriety(int32_t combo) const;
    // The escape chance (percent) of a gloat at the current combo.
    float GetEscapeChance() const;
    void ApplyGloatMechanics();
    void SetGloatTarget(TEntAgent* target);
    bool IsGloatingOrMurdering() const { return mGloatState == kGloating || mMurderVictim; }
    // The avatar is to witness the torture at the object (kept as an ID).
    void AddTortureToWitness(TEntity* object);
    void RemoveTortureToWitness(TEntity* object);
    bool IsNearTortureToWitness(TEntity* object) const;
    void SetWitnessingTorture() { mWitnessingTorture = true; }
    const std::vector<uint32_t>& GetTortureToWitness() const { return mTortureToWitness; }

    TEntAgent* GetGloatTarget() const { return mGloatTarget; }
    TEntMinion* GetMurderVictim() const { return mMurderVictim; }
    TAreaEffect* GetMurderEffect() const { return mMurderEffect; }
    TMinionOrder* GetCheerOrder() const { return mCheerOrder; }
    TMinionOrder* GetGloatCheerOrder() const { return mGloatCheerOrder; }
    TGloatComboIndicator* GetComboIndicator() const { return mComboIndicator; }
    int32_t GetGloatState() const { return mGloatState; }
    // Nothing queued and no gloat or murder under way.
    bool IsIdle() const { return !HasActions() && mGloatState == kGloatIdle && !mMurderVictim && !mGloatTarget; }
    int32_t GetGloatCombo() const { return mGloatCombo; }
    float GetGloatTimeout() const { return mGloatTimeout; }
    const TVector3& GetIdealPosition() const { return mIdealPosition; }
    bool GetMoveToAlliedSquare() const { return mMoveToAlliedSquare; }
    bool GetTemporaryMove() const { return mTemporaryMove; }
    void SetTemporaryMove(bool value) { mTemporaryMove = value; }
    TEntity* GetTransferDepot() const;
    void SetTransferDepot(TEntity* depot) { mTransferDepotID = depot ? depot->GetEntityID() : 0; }
    // The player said Yes to leaving through the depot.
    void ConfirmTransfer(TEntity* depot);
    bool IsTransferConfirmed() const { return mConfirmedTransfer; }

protected:
    void KeepOnlyHealthDamage();
    // The walk to the transfer depot and its question; true when the avatar
    // stands at the depot ready to leave.
    bool Evacuate();
    // True when a torture to witness took the frame.
    bool WitnessTorture();
    // The standing cheer order around the avatar: kept while its behaviour
    // runs, cancelled while it is off.
    void KeepStandingCheer();
    void StepGloatMachine();
    // State 0: walks to the gloat target's cell, turns and gloats; or leads
    // the murder victim to its place. False when the machine ends early.
    bool StepTowardsGloatOrMurder();
    void Gloat(TEntAgent* target, TEntHoldingCell* cell);
    void LeadVictimToMurder();
    void UpdateComboIndicator();
    void CloseGloatTargetsCell();
    void EndMurder();
    void StopMurderEffect();
    // Out through a crawl space towards the area of a random depot.
    void CrawlEscape();
    // Between commands: back to the ideal position, pacing an inner
    // sanctum, or standing on a quad of its own.
    void ApplyIdleRules();
    void PaceInnerSanctum(TEntRoom* room);
    void KeepOwnQuad(TGridTile* here);
    // A new avatar's first walk, to a free square of the player's base.
    void MoveToAlliedSquare();
    void PayComboNotoriety();
    // Runs the click remembered while the avatar was busy with an object.
    void RunQueuedDirectControlOrder();
    // The prisoner of the cell that the avatar may gloat at, or null.
    TEntAgent* FindGloatablePrisoner(TEntity* target) const;
    bool CanMurder(TEntity* target) const;

    // The click commands.
    static void QueueWhileInteracting(TEntCharacter* character, TEntity* target);
    static void BoostTaggedOrder(TEntCharacter* character, TEntity* target);
    static void GloatAtPrisoner(TEntCharacter* character, TEntity* target);
    static void SelectTransferDepot(TEntCharacter* character, TEntity* target);
    static void UseEvilSlot(TEntCharacter* character, TEntity* target);
    static void BoostObjectOrders(TEntCharacter* character, TEntity* target);
    static void MurderMinion(TEntCharacter* character, TEntity* target);

    // Cancels the order and gives back the reference the field holds.
    static void DropOrder(TMinionOrder*& field);
    // Holds a counted reference in the field, releasing the old one.
    template <class T>
    static void HoldCounted(T*& field, T* value) {
        if (value) value->AddRef();
        if (field) field->Release();
        field = value;
    }

    TMinionOrder* mCheerOrder = nullptr; // counted
    uint32_t mCheerOrderID = 0;
    TMinionOrder* mGloatCheerOrder = nullptr; // counted
    uint32_t mGloatCheerOrderID = 0;
    TEntAgent* mGloatTarget = nullptr; // counted
    uint32_t mGloatTargetID = 0;
    TEntMinion* mMurderVictim = nullptr; // counted
    uint32_t mMurderVictimID = 0;
    TVector3 mMurderPosition{0.0f, 0.0f, 0.0f};
    TAreaEffect* mMurderEffect = nullptr; // counted
    int32_t mGloatState = kGloatIdle;
    int32_t mGloatCombo = 0;
    float mGloatTimeout = 0.0f;
    TGloatComboIndicator* mComboIndicator = nullptr; // owned, while the combo window runs
    // The depot, the remembered click and the tortures are held by entity ID
    // and looked up at use, so a destroyed entity is never touched.
    uint32_t mTransferDepotID = 0;
    TEntity* mQueuedDirectControlOrder = nullptr; // counted
    uint32_t mQueuedDirectControlOrderID = 0;
    TVector3 mIdealPosition;
    bool mTemporaryMove = false;
    bool mConfirmedTransfer = false;
    bool mMoveToAlliedSquare = true;
    bool mWitnessingTorture = false;
    std::vector<uint32_t> mTortureToWitness;
};

// The local player's avatar, or null.
TEntDravex* GetLocalDravex();
