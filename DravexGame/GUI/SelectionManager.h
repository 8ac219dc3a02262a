#pragma once
// TSelectionManager: what the player has selected or points at and what
// scripts highlight, shown every frame as rings under characters and edge
// indicators around objects' tiles; it also turns a click on a target into
// the selected characters' commands. One instance, made when a level is set
// up and destroyed when it is torn down.
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/System/GameTask.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TCharacterOrderFeedback;
class TEntAgent;
class TEntCharacter;
class TEntity;
class TGridTile;
class TGui3DModel;
class TImageSet;

enum TSelectionKind : int32_t {
    kSelected = 0,
    kHovered = 1,
    kScriptEntityHighlight = 2,
    kScriptElementHighlight = 3,
};

// An entry holds a counted reference to its entity (kinds 0 to 2) or to a
// model of a 3D GUI scene (kind 3).
struct TSelectionEntry {
    int32_t mKind;
    TEntity* mEntity;
    TGui3DModel* mElement;
};

class TSelectionManager : public TGameTask {
    DECLARE_CLASS_ID(TSelectionManager)

public:
    static constexpr int NumIndicatorSets = 16;
    TSelectionManager();

    // The sixteen indicator sets of the grid as it is now.
    void Initialise();
    void Process() override;

    void Select(TEntity* entity, bool hover);
    void Deselect(TEntity* entity);
    void DeselectAll();
    void ClearHover();
    bool IsSelected(const TEntity* entity) const;
    TEntity* GetFirstSelectedEntity() const;

    void HighlightEntity(TEntity* entity);
    void HighlightElement(TGui3DModel* element);
    void ClearHighlights();
    bool IsDescriptionHighlighted(uint32_t descriptionID) const;
    void FocusOnHighlights() const;

    // The command a click on the target gives the selected character.
    TContextAction GetCommandAction(TEntCharacter* selected, TEntity* target) const;
    void IssueCommand(TEntity* target);

    const std::vector<TSelectionEntry>& GetEntries() const { return mEntries; }
    TTileIndicatorSet& GetIndicatorSet(int index) { return *mIndicatorSets[size_t(index & 15)]; }
    // Sets of their owners (a construction site's) that the manager draws
    // with its own each frame but neither clears nor deletes.
    void AddOwnedIndicatorSet(TTileIndicatorSet* set);
    void RemoveOwnedIndicatorSet(TTileIndicatorSet* set);
    const TImageSet* GetImages() const { return mImages; }
    // The task icons over the last selected agent or minion, or null.
    TCharacterOrderFeedback* GetOrderFeedback() const { return mOrderFeedback; }

    void DrawSelectionRing(const TSelectionEntry& entry);
    // Alpha 0 to 255 of the quarters' colour.
    void DrawAgentHeat(TEntAgent* agent, uint32_t alpha);
    void MarkObjectTiles(const TSelectionEntry& entry);
    void DrawHotspotIndicator(const TVector3& position, int rotation, bool required);

protected:
    ~TSelectionManager() override;

private:
    void Append(int32_t kind, TEntity* entity);
    void RemoveEntries(int32_t kind, const TEntity* entity);
    static void ReleaseEntry(const TSelectionEntry& entry);
    void SyncAttachedSelection();
    bool IsStale(const TSelectionEntry& entry) const;
    static bool IsStaleEntity(const TEntity* entity);
    int32_t Image(int which) const { return mImageIndices[which]; }
    // Ends the order feedback (of that character only, when given).
    void StopOrderFeedback(const TEntity* character = nullptr);

    std::vector<TSelectionEntry> mEntries;
    std::vector<TEntity*> mAttached; // not counted: each is also a kind-0 entry
    std::vector<TTileIndicatorSet*> mIndicatorSets;
    std::vector<TTileIndicatorSet*> mOwnedIndicatorSets; // not owned
    TImageSet* mImages = nullptr;
    int32_t mImageIndices[6];
    TCharacterOrderFeedback* mOrderFeedback = nullptr; // counted
};

// The instance, or null outside a level.
void CreateSelectionManager();
void DestroySelectionManager();
TSelectionManager* GetSelectionManager();
// Play begins in the default interaction state (its entry selects the
// in-game mixer).
void StartSelectionForPlay();
bool HasSelectionManager();
// The entity of the first kind-0 entry, or null (also without a manager).
TEntity* GetFirstSelectedEntity();

// Tests of other parts of the interaction.
bool IsSelectable(const TEntity* entity);
bool IsCommandableCharacter(const TEntity* entity);
bool IsMinion(const TEntity* entity);
// The target may be attacked or tagged by the source on the player's click.
bool IsTagTarget(const TEntity* source, const TEntity* target);
bool IsSceneryTarget(const TEntity* entity);
// The free square under the cursor (reachable from the character's when one
// is given), or null.
TGridTile* GetCursorTile(const TEntCharacter* character);
// The click command that walks a character to the cursor.
void MoveToCursorAction(TEntCharacter* character, TEntity* target);
