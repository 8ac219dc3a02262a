/*
 * Keeps one ordered list of counted entries, each selected, hovered or highlighted by a script,
 * and draws their marks every frame. Select, Deselect and the highlight methods change the list;
 * Process then brings in the users of a selected block, drops stale entries, draws rings, collects
 * tiles in the indicator sets, and draws and empties those sets. Commands take the selected
 * characters from the same list and ask each for its action on the target, with a move to the
 * cursor as the fallback on scenery. StartSelectionForPlay must follow the reading of the layout.
 */
#include "DravexGame/GUI/SelectionManager.h"

#include "DravexGame/GUI/Gui3DScene.h"

#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/HenchmanPane.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Maths/Rectangle.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_ID(TSelectionManager)
IMPLEMENT_CLASS_DERIVATION_1(TSelectionManager, TGameTask, "GUI/SelectionManager")

namespace {

const TEventID kEntitySelected("EVENT_ENTITY_SELECTED");
const TEventID kAllEntitiesDeselected("EVENT_ALL_ENTITIES_DESELECTED");
const TEventID kMoveCommandIssued("EVENT_MOVE_COMMAND_ISSUED");

// These values index both kImageNames and mImageIndices, so a change of order here needs the same
// change in the names.
enum : int {
    kRingSelected = 0, // "Indicator_Selection_Character_A_01"
    kRingOther = 1,    // "Indicator_Selection_Character_A_02"
    kAccessFree = 2,
    kAccessRequired = 3,
    kAgentHeat = 4,
    kAgentNoHeat = 5,
};
const char* const kImageNames[6] = {"Indicator_Selection_Character_A_01", "Indicator_Selection_Character_A_02",
                                    "Indicator_CharacterAccess_01",       "Indicator_CharacterAccess_02",
                                    "Indicator_Selection_AgentHeat_A_01", "Indicator_Selection_AgentNoHeat_A_01"};

// Holds the one reference taken in CreateSelectionManager; null outside a level, which the free
// functions below allow for.
TSelectionManager* g_Manager = nullptr;

bool Is(const TEntity* entity, int32_t type) { return IsEntityOfType(entity, type); }

// Pulses run on the real-time timer, not on the game timer.
float RealSeconds() { return GetRealTimeTimer().GetFrameTimeSeconds(); }

// The HUD's pane follows the selected avatar or henchman (null: none).
void TellHenchmanPane(TEntity* entity, bool selected) {
    THenchmanPane* pane = GetHenchmanPane();
    // A null entity passes this test on purpose: DeselectAll uses it to empty the pane whoever is
    // shown.
    if (!pane || (entity && !Is(entity, ET_Henchman) && !Is(entity, ET_Dravex))) return;
    // With two henchmen selected one after the other the pane shows the second, and deselecting
    // the first must leave it there.
    if (!selected && entity && pane->GetCharacter() != entity) return;
    pane->SetSelectedCharacter(selected ? entity : nullptr);
}

} // namespace

// --- Lifetime ---

TSelectionManager::TSelectionManager() {
    mImages = GetResourceAs<TImageSet>("GUIIndicators.is");
    for (int i = 0; i < 6; ++i) mImageIndices[i] = mImages ? mImages->GetLabelID(kImageNames[i]) : TImageSet::NotFound;
    LoadIndicatorImages(mImages);
}

TSelectionManager::~TSelectionManager() {
    RemoveEntries(kHovered, nullptr);
    ClearHighlights();
    DeselectAll();
    // Only the manager's own sets are deleted. Those in mOwnedIndicatorSets belong to whoever
    // added them.
    for (TTileIndicatorSet* set : mIndicatorSets) delete set;
    if (mImages) mImages->ReleaseRef();
}

// Runs at creation and again when play starts, so the old sets are deleted first. A set pointer
// obtained before such a call must not be used after it.
void TSelectionManager::Initialise() {
    for (TTileIndicatorSet* set : mIndicatorSets) delete set;
    mIndicatorSets.clear();
    for (int index = 0; index < NumIndicatorSets; ++index) {
        mIndicatorSets.push_back(new TTileIndicatorSet(index));
        // Sets 6 to 9 are the ones MarkObjectTiles uses for scenery that is not selected, so those
        // marks are faint beside the full strength of 10 and 11.
        mIndicatorSets.back()->mAlpha = index >= 6 && index <= 9 ? 0.2f : 1.0f;
    }
}

void CreateSelectionManager() {
    // Any manager still there goes first, so two never exist through this path and its entries are
    // released before new ones are made.
    DestroySelectionManager();
    g_Manager = new TSelectionManager;
    g_Manager->AddRef();
    g_Manager->Initialise();
}

void DestroySelectionManager() {
    if (!g_Manager) return;
    TSelectionManager* manager = g_Manager;
    // Cleared before the teardown, so code that asks for the manager while it is being released
    // finds none instead of one half gone.
    g_Manager = nullptr;
    // The icons hold their objects: they go with the level.
    DropSecurityIcons();
    manager->SetFinished();
    // Gives back only the reference taken at creation; the manager is deleted when no other holder
    // is left.
    manager->Release();
}

TSelectionManager* GetSelectionManager() { return g_Manager; }

void StartSelectionForPlay() {
    // The level's layout has been read by now: the tile indicator sets take
    // its grid's size (at the manager's creation the grid may have had
    // none, or the last level's).
    if (g_Manager) g_Manager->Initialise();
    TWorldGuiController* controller = GetGameGuiController();
    // The default state is pushed only when it is not on top already, so starting play twice does
    // not stack it. The mixer is set here just in the case where nothing is pushed.
    if (controller && !controller->IsDefaultStateOnTop())
        controller->PushUIState(&GetDefaultUIState(), -1);
    else
        GetGameAudio().SetInGameDefaultMixer();
}
bool HasSelectionManager() { return g_Manager != nullptr; }
TEntity* GetFirstSelectedEntity() { return g_Manager ? g_Manager->GetFirstSelectedEntity() : nullptr; }

// --- Entries ---

void TSelectionManager::Append(int32_t kind, TEntity* entity) {
    // Each entry owns a reference, which ReleaseEntry gives back; entries must therefore leave the
    // list by way of it.
    entity->AddRef();
    mEntries.push_back({kind, entity, nullptr});
}

// An element highlight has no entity and the other kinds have no element, so either pointer may be
// null.
void TSelectionManager::ReleaseEntry(const TSelectionEntry& entry) {
    if (entry.mEntity) entry.mEntity->Release();
    if (entry.mElement) entry.mElement->Release();
}

// Every entry of the kind (holding the entity, when one is given).
void TSelectionManager::RemoveEntries(int32_t kind, const TEntity* entity) {
    // The entries that stay keep their order. GetFirstSelectedEntity depends on this, since the
    // first one in the list is the one selected longest.
    std::vector<TSelectionEntry> kept;
    for (const TSelectionEntry& entry : mEntries) {
        if (entry.mKind != kind || (entity && entry.mEntity != entity)) {
            kept.push_back(entry);
        } else {
            ReleaseEntry(entry);
        }
    }
    mEntries.swap(kept);
}

// Adds to the selection without clearing it, so a caller that wants a single selected entity calls
// DeselectAll first. An entity already selected is neither added again nor given a hover entry.
void TSelectionManager::Select(TEntity* entity, bool hover) {
    if (!entity || IsSelected(entity)) return;
    if (!hover) {
        TracewellDebugPrintf("Selected entity %u\n", entity->GetEntityID());
        PostGameEvent(TGameEvent(kEntitySelected, entity, nullptr));
        // A networked object shows every network's icons (shown afresh, so
        // that a second selection does not stack a second set).
        if (auto* object = Is(entity, ET_Object) ? dynamic_cast<TEntObject*>(entity) : nullptr;
            object && object->GetSecurityID() != -1) {
            HideSecurityIcons();
            ShowSecurityIcons();
        }
        // There is one order feedback at a time, for the agent or minion selected last; the one
        // before it is stopped even when its character stays selected.
        if (Is(entity, ET_Agent) || Is(entity, ET_Minion)) {
            StopOrderFeedback();
            auto* character = dynamic_cast<TEntCharacter*>(entity);
            if (character && GetSpecialEffectsGlobals()) {
                mOrderFeedback = new TCharacterOrderFeedback(character);
                // This reference keeps the pointer valid until StopOrderFeedback, even if the
                // effect comes to its end earlier.
                mOrderFeedback->AddRef();
            }
        }
    }
    // Emptying the hover first keeps at most one hovered entry, and an entity that goes from
    // hovered to selected is not marked twice.
    RemoveEntries(kHovered, nullptr);
    Append(hover ? kHovered : kSelected, entity);
    if (!hover) TellHenchmanPane(entity, true);
}

// Takes one entity out without an event; only DeselectAll posts one.
void TSelectionManager::Deselect(TEntity* entity) {
    if (!entity) return;
    if (Is(entity, ET_Object)) HideSecurityIcons();
    if (Is(entity, ET_Minion)) {
        // A minion deselected from elsewhere is also forgotten as attached. If it still uses the
        // selected block, the next sync selects it again.
        mAttached.erase(std::remove(mAttached.begin(), mAttached.end(), entity), mAttached.end());
        StopOrderFeedback(entity);
    }
    RemoveEntries(kSelected, entity);
    TellHenchmanPane(entity, false);
}

void TSelectionManager::StopOrderFeedback(const TEntity* character) {
    // Null stops whatever feedback runs. With a character given, feedback that belongs to somebody
    // else is left running.
    if (!mOrderFeedback || (character && mOrderFeedback->GetCharacter() != character)) return;
    mOrderFeedback->SetFinished();
    mOrderFeedback->Release();
    mOrderFeedback = nullptr;
}

void TSelectionManager::DeselectAll() {
    HideSecurityIcons();
    StopOrderFeedback();
    RemoveEntries(kSelected, nullptr);
    TellHenchmanPane(nullptr, false);
    mAttached.clear();
    // Posted even when nothing was selected. Process comes here on each frame in which the main
    // world is not visible, so listeners must stand repeats.
    PostGameEvent(TGameEvent(kAllEntitiesDeselected));
}

void TSelectionManager::ClearHover() { RemoveEntries(kHovered, nullptr); }

bool TSelectionManager::IsSelected(const TEntity* entity) const {
    return entity && std::any_of(mEntries.begin(), mEntries.end(), [entity](const TSelectionEntry& entry) {
               return entry.mKind == kSelected && entry.mEntity == entity;
           });
}

TEntity* TSelectionManager::GetFirstSelectedEntity() const {
    for (const TSelectionEntry& entry : mEntries)
        if (entry.mKind == kSelected) return entry.mEntity;
    return nullptr;
}

void TSelectionManager::HighlightEntity(TEntity* entity) {
    // There is no test for duplicates: an entity highlighted twice has two entries with a
    // reference each, and ClearHighlights removes both.
    if (entity) Append(kScriptEntityHighlight, entity);
}

void TSelectionManager::HighlightElement(TGui3DModel* element) {
    if (!element) return;
    element->AddRef();
    mEntries.push_back({kScriptElementHighlight, nullptr, element});
}

void TSelectionManager::ClearHighlights() {
    RemoveEntries(kScriptEntityHighlight, nullptr);
    RemoveEntries(kScriptElementHighlight, nullptr);
}

bool TSelectionManager::IsDescriptionHighlighted(uint32_t descriptionID) const {
    return std::any_of(mEntries.begin(), mEntries.end(), [descriptionID](const TSelectionEntry& entry) {
        // The kind is tested first because element highlights have no entity to ask.
        return entry.mKind == kScriptEntityHighlight && entry.mEntity->GetDescription() &&
               entry.mEntity->GetDescription()->GetDescriptionID() == descriptionID;
    });
}

// Points the camera at the mean position of the highlighted entities: two at x = 10 and x = 20
// give x = 15. Element highlights are left out, as they lie in another scene, and with no entity
// highlighted the camera stays where it is.
void TSelectionManager::FocusOnHighlights() const {
    TVector3 sum(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (const TSelectionEntry& entry : mEntries) {
        if (entry.mKind != kScriptEntityHighlight) continue;
        sum = sum + entry.mEntity->GetPosition();
        ++count;
    }
    if (count > 0) GetGameCamera().FocusOnPoint(sum * (1.0f / float(count)));
}

// --- The frame ---

// An entity that went inactive, lost its model from the scene, or (a
// character) left the game drops out without events.
bool TSelectionManager::IsStale(const TSelectionEntry& entry) const {
    TEntity* entity = entry.mEntity;
    // A model that left its scene is on no screen any more.
    if (!entity) return !entry.mElement || !entry.mElement->GetScene();
    return IsStaleEntity(entity);
}

bool TSelectionManager::IsStaleEntity(const TEntity* entity) {
    // Being active and in the scene is asked of every entity, but being in the game only of
    // characters.
    if (!entity->IsActive() || !GetWorldGrid().IsInScene(entity->GetClump())) return true;
    return Is(entity, ET_Character) && !entity->IsInGame();
}

// Keeps the characters related to a selected building block selected along with it. mAttached
// records only those this method selected itself, so a character that was already selected by
// other means stays so when the block is deselected.
void TSelectionManager::SyncAttachedSelection() {
    TLibVector<TEntity*> attachedNow;
    // Only the first selected entity is looked at. When it is no building block attachedNow stays
    // empty, and everything in mAttached is deselected below.
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(GetFirstSelectedEntity()))
        block->CollectRelatedEntities(attachedNow);
    // A user whose entry the walk would drop at once (behaviour off, out of
    // the scene or the game) is left out: selected, it would be dropped and
    // selected again on every pass, with an event each time.
    for (TEntity* character : attachedNow) {
        if (IsSelected(character) || IsStaleEntity(character)) continue;
        Select(character, false);
        if (std::find(mAttached.begin(), mAttached.end(), character) == mAttached.end()) mAttached.push_back(character);
    }
    // Walks a copy, since the loop and Deselect both erase from mAttached.
    const std::vector<TEntity*> before = mAttached;
    for (TEntity* character : before)
        if (std::find(attachedNow.begin(), attachedNow.end(), character) == attachedNow.end()) {
            // Erased here as well because Deselect does this for minions only; another kind of
            // character would stay in the list for good.
            mAttached.erase(std::remove(mAttached.begin(), mAttached.end(), character), mAttached.end());
            Deselect(character);
        }
}

void TSelectionManager::Process() {
    // The link overlay's highlight lasts one frame: whatever wants it shown
    // sets it again.
    HighlightLinkNode(nullptr);
    // The frame's marks are culled by the scene's camera; between frames the
    // shared batch holds none (the camera may go with the level).
    GetIndicatorBatch().SetCamera(HasWorldGrid() ? GetWorldGrid().GetSceneCamera() : nullptr);
    // Comes before the stale entries are dropped and the marks drawn, so characters newly attached
    // to a block are in the list for this same frame.
    SyncAttachedSelection();
    std::vector<TSelectionEntry> kept;
    for (const TSelectionEntry& entry : mEntries) {
        if (IsStale(entry)) {
            ReleaseEntry(entry);
            continue;
        }
        kept.push_back(entry);
    }
    mEntries.swap(kept);
    // The marks are drawn from a copy, so a change of mEntries during the drawing cannot upset the
    // loop.
    const std::vector<TSelectionEntry> entries = mEntries;
    for (const TSelectionEntry& entry : entries) {
        // The element kind must be tested first, as its entity is null. Rings are drawn at once,
        // while scenery only adds tiles to the sets that are drawn further down.
        if (entry.mKind == kScriptElementHighlight || Is(entry.mEntity, ET_Item) || Is(entry.mEntity, ET_ActOfInfamy))
            DrawSelectionRing(entry);
        else if (Is(entry.mEntity, ET_Scenery))
            MarkObjectTiles(entry);
    }
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && controller->IsMainWorldVisible()) {
        // Set 12 fades in and out once a second: alpha is 0.5 at the start, 1 after a quarter of a
        // second and 0 after three quarters. The size test covers a manager whose sets have not
        // been made yet.
        if (mIndicatorSets.size() > 12)
            mIndicatorSets[12]->mAlpha = (std::sin(6.2831855f * RealSeconds()) + 1.0f) * 0.5f;
        for (TTileIndicatorSet* set : mIndicatorSets) set->Draw(mImages, GetIndicatorBatch());
        for (TTileIndicatorSet* set : mOwnedIndicatorSets) set->Draw(mImages, GetIndicatorBatch());
    } else {
        // With the main world out of view the selection is given up. The sets are not drawn then,
        // but they are still emptied below, so no old tiles show up on return.
        DeselectAll();
    }
    // The manager's sets are filled anew every frame. The owned ones are not cleared here, so
    // their tiles last until their owner changes them.
    for (TTileIndicatorSet* set : mIndicatorSets) set->Clear();
    GetIndicatorBatch().SetCamera(nullptr);
}

void TSelectionManager::AddOwnedIndicatorSet(TTileIndicatorSet* set) {
    // A set added twice would be drawn twice, so the second call does nothing.
    if (set && std::find(mOwnedIndicatorSets.begin(), mOwnedIndicatorSets.end(), set) == mOwnedIndicatorSets.end())
        mOwnedIndicatorSets.push_back(set);
}

// Only the pointer is kept, so an owner must call this before it deletes the set. A set that was
// never added does no harm.
void TSelectionManager::RemoveOwnedIndicatorSet(TTileIndicatorSet* set) {
    mOwnedIndicatorSets.erase(std::remove(mOwnedIndicatorSets.begin(), mOwnedIndicatorSets.end(), set),
                              mOwnedIndicatorSets.end());
}

// --- Drawing ---

namespace {

// Rings of 3D GUI models go to the batch of their own scene, those of acts
// of infamy to the world-map scene's, blended by alpha; everything else to
// the shared batch of the island. Null when the scene has no batch.
TSpriteFactory3D* RingBatch(const TSelectionEntry& entry) {
    T2DWorld* world = nullptr;
    if (entry.mElement && entry.mElement->GetScene())
        world = entry.mElement->GetScene()->Get2DWorld();
    else if (Is(entry.mEntity, ET_ActOfInfamy))
        if (TWorldMapTableScene* table = GetWorldMapTableScene()) world = table->Get2DWorld();
    // An act of infamy also ends up in the island's batch while there is no world-map table scene.
    if (!world) return &GetIndicatorBatch();
    auto* batch = dynamic_cast<TSpriteFactory3D*>(world->GetSpriteFactory(0x3D));
    if (batch) batch->GetTemplateSprite().SetRenderState(AlphaRenderStateP);
    return batch;
}

// The heat of an agent's group: what it collected and what it holds for a
// while.
float GroupHeat(const TEntAgent* agent) {
    // Collected and temporary heat count alike: 3 and 4 make 7, which HeatQuarters turns into two
    // quarters. An agent without a group has none.
    const TEntAgentGroup* group = agent->GetGroup();
    return group ? group->GetCollectedHeat() + group->GetTemporaryHeat() : 0.0f;
}

// The quarters of the heat ring: none below 1, then 1, 2, 3 and 4 from 1, 5,
// 10 and 20.
int HeatQuarters(float heat) { return heat < 1.0f ? 0 : heat < 5.0f ? 1 : heat < 10.0f ? 2 : heat < 20.0f ? 3 : 4; }

// Whether an object's hotspots can be used: any slot's hotspot tile is (an
// object without slots always can).
bool HotspotsUsable(TEntObject* object) {
    if (object->GetSlotCount() == 0) return true;
    for (int32_t index = 0; index < object->GetSlotCount(); ++index) {
        TInteractionSlot* slot = object->GetInteractionSlot(index);
        // One usable slot is enough, so the search stops at the first; empty slots are passed
        // over.
        if (slot && slot->IsHotspotReachable()) return true;
    }
    return false;
}

} // namespace

void TSelectionManager::DrawSelectionRing(const TSelectionEntry& entry) {
    const bool highlight = entry.mKind == kScriptEntityHighlight || entry.mKind == kScriptElementHighlight;
    // Script highlights pause while speech is playing and come back by themselves afterwards, as
    // their entries stay in the list.
    if (highlight && GetGameAudio().IsSpeechPlaying()) return;
    if (!entry.mEntity && !entry.mElement) return;
    // Swings between 1 and 2 once a second, starting from 1.5. Only highlights use it, so rings of
    // selected and hovered entries keep their size.
    const float pulse = (std::sin(6.2831855f * RealSeconds()) + 1.0f) * 0.5f + 1.0f;
    // A scene model's ring is twice the model's scale (1 for the table's
    // models) and stands at the model's place in its scene.
    TVector3 at = entry.mEntity ? entry.mEntity->GetPosition() : entry.mElement->GetPosition();
    // Lifted slightly so that the ring does not lie in the same plane as the floor.
    at.z += 0.04f;
    // Highlights get the first picture whatever they mark. Otherwise it goes to characters that
    // take orders, and other entities get the second.
    const bool plain = !highlight && !IsCommandableCharacter(entry.mEntity);
    const int32_t image = Image(plain ? kRingOther : kRingSelected);
    // A hovered ring has every channel at 0x33, which is 51 of 255 or a fifth of full strength.
    // The heat quarters below get the same 51, so both fade alike.
    const uint32_t colour = entry.mKind == kHovered ? 0x33333333u : 0xFFFFFFFFu;
    // A highlighted entity's ring therefore runs from 1 to 2, a scene model's from 2 to 4, and all
    // others stay at 1.
    const float size = highlight ? (entry.mEntity ? pulse : 2.0f * pulse) : 1.0f;
    if (TSpriteFactory3D* batch = RingBatch(entry))
        DrawPicture(*batch, mImages, image, at, TVector3(1, 0, 0), TVector3(0, 1, 0), TVector2(size, size), colour);
    if (auto* agent = dynamic_cast<TEntAgent*>(entry.mEntity); agent && agent->GetGroup())
        DrawAgentHeat(agent, entry.mKind == kHovered ? 51u : 255u);
    // The log names each newly selected entity's ring once, not every frame.
    static uint32_t lastLogged = 0;
    if (entry.mKind == kSelected && entry.mEntity && entry.mEntity->GetEntityID() != lastLogged) {
        lastLogged = entry.mEntity->GetEntityID();
        TracewellDebugPrintf("Selection ring drawn at entity %u\n", unsigned(lastLogged));
    }
}

// Quarters of a ring round the agent, one for each step of its group's
// heat; a group of agents without heat shows four empty quarters.
void TSelectionManager::DrawAgentHeat(TEntAgent* agent, uint32_t alpha) {
    const float heat = GroupHeat(agent);
    int quarters = 0;
    int32_t image = Image(kAgentHeat);
    // The empty quarters are for groups that have neither heat nor an attack on them. A group that
    // was attacked but has no heat gets no quarters at all.
    if (heat <= 0.0f && !(agent->GetAgentFlags() & kAgentGroupAttacked) && agent->IsInAgentTypeGroup()) {
        quarters = 4;
        image = Image(kAgentNoHeat);
    } else if (heat >= 1e-15f) {
        // Heat above zero but below 1 still gives no quarter, so 0.5 draws nothing while 5 draws
        // two.
        quarters = HeatQuarters(heat);
    }
    if (quarters == 0) return;
    TRectangle uv = mImages && image != TImageSet::NotFound ? mImages->GetUVRect(image) : TRectangle(0, 1, 0, 1);
    // Cuts a twentieth off each side of the picture, so a range of 0 to 1 becomes 0.05 to 0.95 and
    // the outermost edge is not shown.
    const float shrinkX = (uv.XMax - uv.XMin) * 0.05f, shrinkY = (uv.YMax - uv.YMin) * 0.05f;
    uv = TRectangle(uv.XMin + shrinkX, uv.XMax - shrinkX, uv.YMin + shrinkY, uv.YMax - shrinkY);
    TSpriteFactory3D& batch = GetIndicatorBatch();
    batch.SetSpriteStageTexture(0, mImages && image != TImageSet::NotFound ? mImages->GetTexture(image) : nullptr);
    const uint32_t b = alpha & 0xFFu;
    // The strength goes into all four bytes, so 51 gives 0x33333333 and 255 gives full white.
    const uint32_t colour = b << 24 | b << 16 | b << 8 | b;
    TVector3 centre = agent->GetPosition();
    centre.z += 0.04f;
    TVector3 axisA(1.0f, 0.0f, 0.0f), axisB(0.0f, 1.0f, 0.0f);
    for (int quarter = 0; quarter < quarters; ++quarter) {
        // Each quarter is a unit square with one corner at the agent. For an agent at (10, 10) the
        // centres are (10.5, 10.5), (9.5, 10.5), (9.5, 9.5) and (10.5, 9.5) in that order.
        const TVector3 at = centre + axisA * 0.5f + axisB * 0.5f;
        DrawSpriteUV(batch, at, axisA, axisB, TVector2(1.0f, 1.0f), uv, colour);
        // A quarter turn about z for the next one.
        axisA = TVector3(-axisA.y, axisA.x, axisA.z);
        axisB = TVector3(-axisB.y, axisB.x, axisB.z);
    }
}

// Puts the tiles under a piece of scenery into the indicator set that fits its state. Nothing is
// drawn here; Process draws the sets after all entries have been handled.
void TSelectionManager::MarkObjectTiles(const TSelectionEntry& entry) {
    auto* scenery = dynamic_cast<TEntScenery*>(entry.mEntity);
    if (!scenery) return;
    auto* object = dynamic_cast<TEntObject*>(scenery);
    const bool blueprint = object && object->IsBlueprint();
    // Scenery that is no object has no hotspots to reach, so it counts as usable.
    const bool usable = !object || HotspotsUsable(object);
    int index = usable ? 10 : 11;
    // Selected scenery uses 10 or 11, blueprint or not. For the other kinds a blueprint uses 6 or
    // 7 and a built one 8 or 9, so a hovered blueprint with no reachable hotspot goes to 7.
    if (entry.mKind != kSelected) index = blueprint ? (usable ? 6 : 7) : (usable ? 8 : 9);
    int minColumn, maxColumn, minRow, maxRow;
    // Scenery without tile bounds gets no marks, and for a sensor the reach is left out too.
    if (!scenery->GetTileBounds(minColumn, maxColumn, minRow, maxRow)) return;
    TTileIndicatorSet& set = GetIndicatorSet(index);
    // Both bounds are included: columns 3 to 5 and rows 2 to 3 give six tiles.
    for (int row = minRow; row <= maxRow; ++row)
        for (int column = minColumn; column <= maxColumn; ++column) set.AddTile(column, row);
    // A sensor also shows the square its sensing reaches to.
    if (auto* sensor = dynamic_cast<TEntSensor*>(scenery))
        if (TGridTile* reach = sensor->GetLineEndTile()) {
            int column = 0, row = 0;
            reach->GetCoords(column, row);
            set.AddTile(column, row);
        }
}

void TSelectionManager::DrawHotspotIndicator(const TVector3& position, int rotation, bool required) {
    const int32_t image = Image(required ? kAccessRequired : kAccessFree);
    TVector3 axisA, axisB;
    // The rotation turns the picture's two axes, so the mark faces the way the hotspot does.
    QuarterTurnAxes(rotation, axisA, axisB);
    DrawPicture(GetIndicatorBatch(), mImages, image, position, axisA, axisB, TVector2(2.0f, 2.0f), 0xFFFFFFFFu);
}

// --- Commands ---

TContextAction TSelectionManager::GetCommandAction(TEntCharacter* selected, TEntity* target) const {
    // A character who cannot act gets the action that does nothing, though marked enabled. Callers
    // must therefore test DoesNothing as well as mEnabled.
    if (!selected || !selected->CanAct()) return {DoNothingContextAction, true};
    TContextAction action = selected->GetContextAction(target);
    // The character's own action on the target comes first, and the move is offered only when
    // there is none. With no tile to go to the move is still returned, but disabled, so a caller
    // can tell it from no action.
    if (action.DoesNothing() && IsSceneryTarget(target))
        return {MoveToCursorAction, GetCursorTile(selected) != nullptr};
    return action;
}

// Each selected character works out its own action, so one click can make them do different
// things, and those with nothing to do are passed over.
void TSelectionManager::IssueCommand(TEntity* target) {
    std::vector<TEntCharacter*> characters;
    for (const TSelectionEntry& entry : mEntries)
        if (entry.mKind == kSelected)
            if (auto* character = dynamic_cast<TEntCharacter*>(entry.mEntity); character && character->CanAct())
                characters.push_back(character);
    // The characters were gathered beforehand because running an action may change mEntries, which
    // must not happen during a walk over it.
    for (TEntCharacter* character : characters) {
        const TContextAction action = GetCommandAction(character, target);
        if (action.DoesNothing() || !action.mEnabled) continue;
        action.Run(character, target);
        if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
            controller->ShowOrderConfirmation();
    }
}

// --- Tests ---

bool IsSelectable(const TEntity* entity) {
    if (!entity) return false;
    // Depots and gold stacks are decided before the general tests, so the object test below cannot
    // let them through. A depot can be selected only while DF_LevelDesign is set.
    if (Is(entity, ET_Depot)) return DF_LevelDesign;
    if (Is(entity, ET_GoldStack)) return false;
    if (Is(entity, ET_Character) || Is(entity, ET_Object)) return true;
    // Compares the type in the description itself, and takes an item only while it is in the game.
    if (entity->GetDescription() && entity->GetDescription()->GetType() == ET_Item) return entity->IsInGame();
    if (Is(entity, ET_LargeScenery)) {
        auto* object = dynamic_cast<const TEntObject*>(entity);
        // Large scenery can be selected only as a blueprint; once built it is refused.
        return object && object->IsBlueprint();
    }
    return false;
}

bool IsCommandableCharacter(const TEntity* entity) {
    // Minions are left out: they can be selected but do not count as taking direct orders here.
    if (!Is(entity, ET_Dravex) && !Is(entity, ET_Henchman) && !Is(entity, ET_Agent)) return false;
    auto* character = dynamic_cast<const TEntCharacter*>(entity);
    return character && character->CanAct();
}

bool IsMinion(const TEntity* entity) { return Is(entity, ET_Minion); }

bool IsTagTarget(const TEntity* source, const TEntity* target) {
    auto* character = dynamic_cast<const TEntCharacter*>(target);
    if (!character || target == source || !character->CanBeTagged()) return false;
    // Only agents hide; every other character is always seen.
    auto* agent = dynamic_cast<const TEntAgent*>(character);
    // A hidden agent is refused, so that the offer of a tag does not give away where he is.
    if (agent && !agent->IsVisible()) return false;
    TPlayer* local = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    // A character of another player can be tagged whatever his tag. One of the local player's own
    // is refused while his tag is kTagIgnore. Without a session the local player is null.
    return character->GetPlayer() != local || character->GetCharacterTag() != kTagIgnore;
}

bool IsSceneryTarget(const TEntity* entity) { return Is(entity, ET_Scenery) && !Is(entity, ET_Tarpaulin); }

// Gives the tile under the cursor if it can be stood on and the character can get there, else
// null. With no character given, the way there is not tested.
TGridTile* GetCursorTile(const TEntCharacter* character) {
    TWorldGuiController* controller = GetGameGuiController();
    const TVector3* point = controller ? controller->UpdateCursorPick() : nullptr;
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    // The tile must not be solid and must have at least one quad free, as a move ends on a quad.
    if (!tile || (tile->mFlags & TileFlagSolid) || !tile->HasFreeQuad()) return nullptr;
    if (!character) return tile;
    TGridTile* from = PickedTile(character->GetPosition());
    return from && GetWorldGrid().AreTilesConnected(from, tile, 2) ? tile : nullptr;
}

// Sends the character to the tile under the cursor, which is picked anew here; the target entity
// is not used. Whether the tile can be reached is not tested again, since GetCommandAction
// disables the move when it cannot.
void MoveToCursorAction(TEntCharacter* character, TEntity*) {
    TWorldGuiController* controller = GetGameGuiController();
    const TVector3* point = controller ? controller->UpdateCursorPick() : nullptr;
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    if (!character || !tile || (tile->mFlags & TileFlagSolid) || !tile->HasFreeQuad()) return;
    if (auto* minion = dynamic_cast<TEntMinion*>(character)) minion->LeaveOrder();
    // The old actions go before the move is queued, so the new order replaces them instead of
    // waiting behind them.
    character->ClearActions(0);
    TVector3 target = *point;
    // When no quad is given the character heads for the picked point itself, and nothing is
    // reserved.
    const int quad = tile->PickFreeQuad(8);
    if (quad >= 0) {
        target = tile->GetQuadCentre(quad);
        // IssueCommand runs the characters one after the other, so the reservation keeps this quad
        // for this one when the next looks for a place on the same tile.
        character->ReserveQuadAt(target);
    }
    character->PlayFeedbackSound(kFeedbackMoveTo);
    character->QueueAction(new TCEntityActionMoveTo(target, 0.0f), 0);
    TracewellDebugPrintf("Move command: entity %u to (%.1f, %.1f)\n", character->GetEntityID(), target.x, target.y);
    // Posted after the move is queued, so it is not sent when one of the tests above ended the
    // order.
    PostGameEvent(TGameEvent(kMoveCommandIssued, character, nullptr));
}
