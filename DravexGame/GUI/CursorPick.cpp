// What lies under the mouse: the ray pick of the frame, the hover leeway
// around the ray, the cursor record and the grid square at a height.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/LogWindow.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnGUI/Framework/Control.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

TCVar<float> CharacterSelectionLeeway("CharacterSelectionLeeway", "", 1.25f);

namespace {

bool IsType(const TEntity* entity, int32_t type) { return IsEntityOfType(entity, type); }

// The console and its log window let the world be picked through them.
bool BlocksPick(TControl* control) {
    if (!control) return false;
    return !IsControlWithin(control, dynamic_cast<TControl*>(GetConsole())) &&
           !IsControlWithin(control, GetLogWindow());
}

float PerpendicularDistSq(const TVector3& start, const TVector3& direction, const TVector3& point) {
    const TVector3 offset = point - start;
    const float along = offset.GetDot(direction);
    return std::max(0.0f, offset.GetLenSq() - along * along);
}

// The centre of the clump's bounding box placed by its world matrix.
TVector3 ClumpCentre(const TElementClump* clump) {
    const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
    TVector3 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    centre.Mul(clump->GetWorldTrans());
    return centre;
}

// The carrier of an item that is not a character and is carried by one.
TEntity* PickTarget(TEntity* entity) {
    if (IsType(entity, ET_Character)) return entity;
    auto* item = dynamic_cast<TEntItem*>(entity);
    TEntity* carrier = item ? item->GetCarrier() : nullptr;
    return carrier && IsType(carrier, ET_Character) ? carrier : entity;
}

void Hold(TEntity*& slot, TEntity* entity) {
    if (slot == entity) return;
    if (entity) entity->AddRef();
    if (slot) slot->Release();
    slot = entity;
}

// What the mouse finds on a tag icon: the tagged entity, the minion order
// it carries and where the icon floats.
TCursorPickResult TagRecord(const TTagIcon* tag) {
    TCursorPickResult record;
    if (!tag) return record;
    record.mTaggedEntity = tag->GetEntity();
    record.mOrder = tag->GetCarriedOrder();
    record.mWorldPoint = tag->GetSmoothedPosition();
    return record;
}

TVector2 ToDevice(TVector2 position) {
    if (TScreen::m_vScreenSize.x != 0.0f && TScreen::m_vScreenSize.y != 0.0f)
        TGuiController::ConvertScreenPosToDevice(&position);
    return position;
}

// The camera ray under a device position (fractions of the screen, y
// downward), as a start on the near plane and a unit direction: the
// device point at depths 0 and 1 taken back through the camera's
// view-projection.
bool CameraRay(const TVector2& device, TVector3& start, TVector3& direction) {
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    if (!camera) return false;
    TMatrix4 inverse;
    inverse.SetInv(camera->GetViewProjection());
    const float x = device.x * 2.0f - 1.0f, y = 1.0f - device.y * 2.0f;
    TVector3 near(x, y, 0.0f), far(x, y, 1.0f);
    near.Mul(inverse);
    far.Mul(inverse);
    direction = far - near;
    if (direction.GetLenSq() <= 0.0f) return false;
    direction = direction * (1.0f / direction.GetLen());
    start = near;
    return true;
}

} // namespace

bool IsControlWithin(TControl* control, const TControl* ancestor) {
    for (TGuiElement* element = control; element && ancestor;) {
        if (element == ancestor) return true;
        auto* link = dynamic_cast<TControl*>(element);
        if (!link) return false;
        TGuiElement* parent = link->GetParent();
        element = parent == element ? nullptr : parent;
    }
    return false;
}

// The square of a picked point: each coordinate halved (tiles are 2.0
// wide) and rounded to the nearest integer, halves away from zero.
TGridTile* PickedTile(const TVector3& point) {
    if (!HasWorldGrid()) return nullptr;
    const long column = std::lround(point.x * 0.5f), row = std::lround(point.y * 0.5f);
    TWorldLayout& grid = GetWorldGrid();
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return nullptr;
    return grid.GetTile(int(column), int(row));
}

void TWorldGuiController::HoldPick(TEntity* hit, TEntity* hover) {
    Hold(mPickedHit, hit);
    Hold(mPickedHover, hover);
    mEntityUnderCursor = mPickedHit;
    mHoverEntity = mPickedHover;
}

void TWorldGuiController::DropPick() {
    HoldPick(nullptr, nullptr);
    mCursorPick = TCursorPickResult();
    mCursorOnWorld = false;
}

// The result stands while it was picked this frame, or while no key or
// button went down, the camera stayed and the mouse moved at most 0.1 / n
// on each axis, n frames after the pick.
bool TWorldGuiController::IsPickCached() {
    const int64_t frames = int64_t(TScreen::GetFrameCounter()) - mLastPickFrame;
    if (mLastPickFrame >= 0 && frames == 0) return true;
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    bool cameraStill = true;
    if (camera && std::memcmp(camera->GetViewProjection().m, mLastPickCamera.m, sizeof(mLastPickCamera.m)) != 0) {
        mLastPickCamera = camera->GetViewProjection();
        cameraStill = false;
    }
    if (mLastPickFrame < 0 || frames < 0 || AnyGameInputPressed() || !cameraStill) return false;
    const TVector2 mouse = mMouseState.GetPosition();
    const float reach = 0.1f / float(frames) + 1e-6f;
    return std::fabs(mouse.x - mLastPickMouse.x) <= reach && std::fabs(mouse.y - mLastPickMouse.y) <= reach;
}

const TVector3* TWorldGuiController::UpdateCursorPick() {
    if (!mPickRuns) return mCursorOnWorld ? &mCursorPoint : nullptr;
    if ((mPickedHit && mPickedHit->IsDestroyed()) || (mPickedHover && mPickedHover->IsDestroyed())) {
        HoldPick(nullptr, nullptr);
        mCursorPick = TCursorPickResult();
    }
    // What a marker tags is held counted: once it is destroyed, a still
    // cursor picks anew rather than keep it.
    if (TEntity* tagged = mCursorPick.mTaggedEntity; tagged && tagged->IsDestroyed()) {
        DropPick();
        mLastPickFrame = -1;
    }
    if (!IsMainWorldVisible() || BlocksPick(GetLastGuiControlUnderMouse())) {
        // The cache no longer holds what lies where the pointer rests: back
        // over the world, the pick runs anew even at the same position.
        DropPick();
        mLastPickFrame = -1;
        return nullptr;
    }
    if (!IsPickCached()) RunPick();
    return mCursorOnWorld ? &mCursorPoint : nullptr;
}

void TWorldGuiController::RunPick() {
    static std::vector<TElementClump*> hits;
    hits.clear();
    mLastPickFrame = int64_t(TScreen::GetFrameCounter());
    mLastPickMouse = mMouseState.GetPosition();
    DropPick();
    TVector3 start, direction;
    if (!CameraRay(ToDevice(mLastPickMouse), start, direction)) return;
    const TVector3 end = start + direction * 1.0e5f;
    GetWorldGrid().GetScene().IntersectRay(TLine{start, end}, hits);
    float bestEntity = FLT_MAX, bestGround = FLT_MAX;
    for (TElementClump* clump : hits) {
        auto* entity = static_cast<TEntity*>(clump->GetUserPointer());
        // The tag manager owns the models of every tag icon.
        TTagIcon* tag = IsType(entity, ET_TagManager) ? TEntTagManager::FindTag(clump) : nullptr;
        if (!entity || (!tag && static_cast<TElementClump*>(entity->GetClump()) != clump)) continue;
        const bool scenery = IsType(entity, ET_Scenery);
        float distance = scenery ? bestGround : bestEntity;
        // Everything but characters is picked by its triangles.
        auto* model = IsType(entity, ET_Character) ? nullptr : dynamic_cast<TEntityRenderClump*>(clump);
        if (!(model ? model->GetIntersection(start, end, &distance, true)
                    : clump->GetIntersection(start, end, &distance)))
            continue;
        if (distance <= bestEntity) {
            bestEntity = distance;
            TEntity* target = PickTarget(entity);
            HoldPick(target, target);
            mCursorPick = TagRecord(tag);
        }
        if (scenery && distance <= bestGround) {
            bestGround = distance;
            mCursorOnWorld = true;
            mCursorPoint = start + direction * distance;
        }
    }
    ApplyPickLeeway(ET_Character, start, direction);
    ApplyPickLeeway(ET_Object, start, direction);
    if (IsInputEnabled() && !GetModalFocus() && HasSelectionManager()) {
        TSelectionManager* selection = GetSelectionManager();
        selection->ClearHover();
        if (mHoverEntity && IsSelectable(mHoverEntity)) selection->Select(mHoverEntity, true);
    }
    if (mCursorOnWorld && mCursorPoint.z < -2.0f && std::fabs(direction.z) > 1e-15f)
        mCursorPoint = start + direction * ((-2.0f - start.z) / direction.z);
}

// Over bare floor, ground or wall, the nearest character (then object) to
// the ray within the leeway becomes the hover entity.
void TWorldGuiController::ApplyPickLeeway(int entityType, const TVector3& start, const TVector3& direction) {
    TEntity* hit = mPickedHit;
    if (!hit || !IsType(hit, ET_Scenery) || IsType(hit, ET_Object) || IsType(hit, ET_Item)) return;
    if (std::fabs(direction.z) <= 1e-15f || !HasWorldGrid()) return;
    const TVector3 ground = start + direction * (-start.z / direction.z);
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(ground, 4.0f, entityType, found);
    const float leeway = CharacterSelectionLeeway;
    float best = FLT_MAX;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        TEntity* entity = *it;
        if (!entity->IsActive() || !entity->IsInGame() || !entity->GetClump()) continue;
        const float distanceSq = PerpendicularDistSq(start, direction, ClumpCentre(entity->GetClump()));
        if (distanceSq > best) continue;
        best = distanceSq;
        if (distanceSq <= leeway * leeway) HoldPick(mPickedHit, entity);
    }
}

TEntity* TWorldGuiController::GetEntityUnderCursor() {
    UpdateCursorPick();
    return mEntityUnderCursor;
}

TEntity* TWorldGuiController::GetHoverEntity() {
    UpdateCursorPick();
    return mHoverEntity;
}

const TCursorPickResult& TWorldGuiController::GetCursorPickResult() {
    UpdateCursorPick();
    return mCursorPick;
}

// Over a dialog (not the console) the record holds the pointer's position
// and nothing under it, so that a drag that ends on a panel paints no squares
// hidden behind it.
void TWorldGuiController::UpdateCursorRecord() {
    mCursorRecord.mDevicePos = ToDevice(mMouseState.GetPosition());
    if (!IsMainWorldVisible()) return;
    const TVector3* point = UpdateCursorPick();
    if (mPickRuns && BlocksPick(GetLastGuiControlUnderMouse())) {
        mCursorRecord.mEntityID = 0;
        mCursorRecord.mHasWorldPoint = false;
        mCursorRecord.mGridX = mCursorRecord.mGridY = -1;
        return;
    }
    mCursorRecord.mEntityID = mEntityUnderCursor ? mEntityUnderCursor->GetEntityID() : 0;
    mCursorRecord.mHasWorldPoint = point && PickedTile(*point);
    if (point) mCursorRecord.mWorldPoint = *point;
    int column = -1, row = -1;
    GetGridSquareAtHeight(column, row, 3.0f);
    mCursorRecord.mGridX = column;
    mCursorRecord.mGridY = row;
}

bool TWorldGuiController::GetGridSquareAtHeight(int& column, int& row, float height) {
    column = row = -1;
    if (!HasWorldGrid()) return false;
    TVector3 start, direction;
    if (!CameraRay(::GetMousePosition(), start, direction) || direction.z == 0.0f) return false;
    const TVector3 point = start + direction * ((height - start.z) / direction.z);
    if (!PickedTile(point)) return false;
    column = int(std::lround(point.x * 0.5f));
    row = int(std::lround(point.y * 0.5f));
    return true;
}

bool TWorldGuiController::GetMousePointAtHeight(TVector3& point, float height) {
    TVector3 start, direction;
    if (!CameraRay(::GetMousePosition(), start, direction) || direction.z == 0.0f) return false;
    point = start + direction * ((height - start.z) / direction.z);
    return true;
}

TEntity* TWorldGuiController::CreateEntityAtCursor(uint32_t descriptionID, TPlayer* player) {
    const TVector3* point = UpdateCursorPick();
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    if (!tile) return nullptr;
    TEntity* entity = CreateEntity(descriptionID, tile->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    if (entity) entity->AddToGame(player);
    return entity;
}

int TWorldGuiController::ChooseCursor() {
    const TImageSet* images = mCursorImageSet;
    if (!images) return TImageSet::NotFound;
    if (TUIState* top = GetUIState(-1)) {
        const TClickActionChoice choices[3] = {top->GetClickAction(1), top->GetClickAction(0), top->GetDragAction(0)};
        const int buttons[3] = {1, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (!choices[i].mAction) continue;
            const int look = !choices[i].mEnabled ? 2 : mTrackers[buttons[i]]->IsPressed() ? 1 : 0;
            const int image = choices[i].mAction->GetCursor(look, images);
            if (image != TImageSet::NotFound) return image;
        }
    }
    return images->GetLabelID("Cursor_Main_Default_01");
}
