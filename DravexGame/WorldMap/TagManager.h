#pragma once
// TEntTagManager (entity type 45, description 1402, entity ID 1): the one
// invisible entity that owns every tag icon's model, so that the cursor pick,
// which finds what lies under the mouse by the entity owning each model it
// hits, can tell which tag icon a hit model belongs to. It keeps the live tag
// icons in the order they were added, without owning them; each registered
// icon holds a reference on the manager. Never saved.
//
// The icons step once a frame when the entity pass is over (UpdateTags), not
// from the manager's place in the pass: the manager is made afresh by a
// load, so that place differs between a game played from the start and the
// same game loaded, and an icon stepped before its entity moved would stand
// a frame behind it in one game only (a click meets or misses it by that).
//
// The first AddTag while none exists creates the manager for player 0; the
// creation reference keeps it current after the last tag goes, until the
// level's entities are torn down.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <list>

class TClump;
class TTagIcon;

class TEntTagManagerDescription : public TEntBaseEntityDescription {
public:
    int32_t GetType() const override { return ET_TagManager; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_TagManager, type); }
};

class TEntTagManager : public TEntBaseEntity {
public:
    static constexpr uint32_t kDescriptionID = 1402;
    static constexpr uint32_t kEntityID = 1;

    struct TEntry {
        TTagIcon* mTag;
        TClump* mModel;
    };

    TEntTagManager(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID);
    ~TEntTagManager() override;

    bool ShouldSave() override { return false; }
    // Each live tag icon's frame, in the order they were added; run at the
    // end of the entity pass, once every entity has moved.
    static void UpdateTags();

    // Registers a tag icon and its model (which the manager then owns for
    // the pick), making the manager when there is none.
    static void AddTag(TTagIcon* tag, TClump* model = nullptr);
    // Unlinks every entry of the tag and gives back one reference, also when
    // none matched; callers pass only tags that AddTag registered.
    static void RemoveTag(TTagIcon* tag);
    // The first tag whose model is the one given, or null.
    static TTagIcon* FindTag(const TClump* model);
    static TEntTagManager* GetCurrent();

    const std::list<TEntry>& GetTags() const { return mTags; }

private:
    std::list<TEntry> mTags;
};
