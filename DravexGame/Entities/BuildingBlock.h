#pragma once
// TEntBaseEntity (type 1): an entity that stands in the base world; it puts
// its clump into the level's 3D scene and keeps a table of its instances.
// TEntBuildingBlock (type 2): every physical thing that can be damaged, burn,
// carry effects and be seen. It adds five attribute scales (Health, Loyalty,
// Smarts, Attention, Endurance), three ratings (evidence, value, threat),
// heat, burning, an area effect, attached special effects and a field of
// view; its tuning values come from its TEntBuildingBlockDescription.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/IDHashTable.h"

class TAreaEffect;
class TEntBuildingBlockDescription;
class TEntCharacter;
class TGridTile;
class TGameSFXInterface;

class TEntBaseEntity : public TEntity {
public:
    static TIDHashTable<TEntBaseEntity>& GetInstances();

    TEntBaseEntity(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID);
    ~TEntBaseEntity() override;

    void AddToGame(TPlayer* player) override;
    void AddToWorld() override;
};

class TEntBuildingBlock : public TEntBaseEntity {
public:
    enum TAttribute { AttributeHealth, AttributeLoyalty, AttributeSmarts, AttributeAttention, AttributeEndurance };
    static constexpr int kAttributeCount = 5;
    static constexpr int kLevelCount = 3;

    enum TBlockFlags : uint8_t {
        BlockBurning = 0x01,
        BlockFireTargeted = 0x02, // an extinguisher is on its way
        BlockHasAnimModel = 0x04,
    };

    struct TSpecialEffectRecord {
        uint32_t mID;
        TGameSFXInterface* mHandle; // counted; null when no effect could be made
        // The parameters it was attached with when they are its own; empty
        // when they are the description's for the ID. Saved, so that a load
        // starts it again as it was.
        TString mParameters;
    };

    static const TEventID& EventSetOnFire();
    static TIDHashTable<TEntBuildingBlock>& GetInstances();
    // The building blocks that are burning.
    static TIDHashTable<TEntBuildingBlock>& GetBurningEntities();

    // "Health", "Loyalty", "Smarts", "Attention", "Endurance"; exact names.
    static const char* AttributeName(int index);
    static int AttributeFromName(const char* name);
    static uint32_t GetScaleLowID(int index);

    TEntBuildingBlock(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                      uint32_t entityID);
    ~TEntBuildingBlock() override;

    // TEntity operations.
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void UpdateTransform() override;
    void SetClump(TEntityElementClump* clump) override;
    void SetAnimationSet(TAnimationSet* set) override;
    // A member of the grid's entity buckets leaves them, moves and joins
    // them again; leaving the game leaves them.
    void SetPosition(const TVector3& position) override;
    void MarkRemovedFromGame() override;
    // The render clump keeps every mesh's own state and shader (a self-lit
    // mesh's among them) while a look or a fade is put over the model, and
    // gives them back; without a kept set, the entity's normal state.
    void SaveRenderState() override;
    void RestoreRenderState() override;

    // Virtual operations added here, in slot order.
    virtual bool GetDebugText(TString& out);
    virtual float GetAttributeMax(int index);
    virtual float WeightedRating(const float* weights);
    virtual TGridTile* GetAccessTile(TEntCharacter* character);
    virtual bool HasAnimModel();
    virtual bool CanBeSeen();
    virtual float GetHeatGenerated();
    virtual void AdjustAttribute(int index, float delta);
    virtual void ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite);
    virtual void SetOnFire(bool on);
    virtual float GetHealth();
    virtual void CollectRelatedEntities(TLibVector<TEntity*>& entities);

    float GetAttributeFraction(int index);
    float GetScale(int index) const { return index >= 0 && index < kAttributeCount ? mScales[index] : 0.0f; }
    float GetRating(int index) const { return mLevels[index]; }
    void ScaleRating(int index, float factor);
    void SetRating(int index, float value) { mLevels[index] = value; }
    void ResetRating(int index);
    void SetHeatGenerated(float value) { mHeatGenerated = value; }
    void ResetHeatGenerated();
    float GetFOVAngle() const;
    float GetFOVRange() const;
    bool CanSee(const TEntity* entity) const;
    bool CanSeePoint(const TVector3& point) const;
    void AddSpecialEffect(uint32_t id);
    void AttachSpecialEffect(uint32_t id, const char* parameters);
    void RemoveSpecialEffect(uint32_t id);
    bool HasSpecialEffect(uint32_t id) const;
    const TLibList<TSpecialEffectRecord>& GetSpecialEffects() const { return mSpecialEffects; }
    bool IsBurning() const { return (mBlockFlags & BlockBurning) != 0; }
    bool IsFireTargeted() const { return (mBlockFlags & BlockFireTargeted) != 0; }
    void SetFireTargeted(bool on) {
        mBlockFlags = on ? uint8_t(mBlockFlags | BlockFireTargeted) : uint8_t(mBlockFlags & ~BlockFireTargeted);
    }
    TAreaEffect* GetAreaEffect() const { return mAreaEffect; }

    TEntBuildingBlockDescription* GetBlockDescription() const;

protected:
    // The description's maximum scaled by the difficulty for agents and
    // minions.
    float ScaledMaximum(int index) const;
    void SetBurning(bool burning);
    // The debug overlay's text of the entity, at its place on the screen.
    void DrawDebugText();
    void UpdateAnimModelFlag();
    void ReleaseSpecialEffects();
    // Makes, places and starts an effect from parameter text; its handle
    // (with a reference for this entity), or null when none was made.
    TGameSFXInterface* StartEffect(const char* parameters);
    bool SeesFrom(float dx, float dy) const;
    // Membership of the world grid's entity buckets, kept by objects and
    // items. Leaving empties the cells of the position the entity joined at,
    // so a move that skipped the buckets leaves no stale entry; joining twice
    // adds nothing, and a destroyed entity never joins.
    void JoinGridBuckets();
    void LeaveGridBuckets();
    bool IsInGridBuckets() const { return mInGridBuckets; }
    const TVector3& GetGridBucketPosition() const { return mGridBucketPosition; }

    uint8_t mBlockFlags;
    float mScales[kAttributeCount];
    float mLevels[kLevelCount];
    float mHeatGenerated;
    TAreaEffect* mAreaEffect;
    TLibList<TSpecialEffectRecord> mSpecialEffects;
    TVector3 mGridBucketPosition;
    bool mInGridBuckets = false;
};
