/*
 * Keeps two process-wide tables, descriptions by ID and live entities, and builds the base
 * entity's creation, saving, loading and end of life on them. CreateEntity looks up the
 * description and picks a creator by its type, and the TEntity constructor enters the new entity
 * in the table. Destroy takes it out and gives up one reference, so an entity can outlive its
 * place in the table while others hold it. Descriptions belong to their table, whereas entities
 * are deleted by their own reference count.
 */
#include "DravexGame/World/EntityModelPending.h"

#include <map>
#include <memory>

namespace {

std::map<uint32_t, std::unique_ptr<TEntityDescription>>& Descriptions() {
    static std::map<uint32_t, std::unique_ptr<TEntityDescription>> set;
    return set;
}

} // namespace

TError TEntityDescription::ReadAscii(TAsciiInFilter&) { return TError(0); }

TEntityDescription* FindEntityDescription(uint32_t id) {
    auto found = Descriptions().find(id);
    return found == Descriptions().end() ? nullptr : found->second.get();
}

// The table takes ownership. A different description already stored under the same ID is deleted,
// so no entity may still point to it.
void AddEntityDescription(TEntityDescription* description) { Descriptions()[description->GetDescriptionID()].reset(description); }

void ClearEntityDescriptions() { Descriptions().clear(); }

// --- Entities ---

#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/SceneryPending.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

std::vector<TEntity*>& EntityTable() {
    static std::vector<TEntity*> table;
    return table;
}
uint32_t gNextEntityID = 2;

} // namespace

TEntity::TEntity(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id)
    : mPosition(position), mOrientation(orientation), mDescription(description), mEntityID(id) {
    // The entity can be found by ID from here on, before the constructor of a derived class has
    // run.
    EntityTable().push_back(this);
}

TEntity::~TEntity() {
    ForgetPatternPlacement(this);
    auto& table = EntityTable();
    // An entity whose last reference goes without Destroy is still listed, so it is removed here
    // too; after Destroy this finds nothing.
    table.erase(std::remove(table.begin(), table.end(), this), table.end());
}

void TEntity::Release() {
    if (--mRefCount == 0) delete this;
}

bool TEntity::ShouldSave() {
    // Tiles are saved as the grid, not as entities.
    return !(mDescription && mDescription->IsOfType(2) && !mDescription->IsOfType(6));
}

TError TEntity::Load(TAsciiInFilter& filter) {
    for (;;) {
        int keyword = MatchKeyword(&filter, 3, "---", "Position", "Orientation");
        if (keyword == 0) return TError(kErrOk);
        if (keyword < 0) return TError(kErrFail);
        if (keyword == 1) {
            ReadKeywordVector(&mPosition);
        } else {
            const TKeywordString& line = GetKeywordLine();
            // Reading starts just past the equals sign, and each number moves the position on for
            // the next. The order w, x, y, z must match Save.
            int next = line.FindSubstring("=") + 1;
            float* parts[4] = {&mOrientation.w, &mOrientation.x, &mOrientation.y, &mOrientation.z};
            for (float* part : parts) line.ReadNextNumber(part, &next, next);
        }
    }
}

TError TEntity::Save(TAsciiOutFilter& filter) {
    filter.SPrintf("Position=%f,%f,%f\n", mPosition.x, mPosition.y, mPosition.z);
    filter.SPrintf("Orientation=%f,%f,%f,%f\n", mOrientation.w, mOrientation.x, mOrientation.y, mOrientation.z);
    filter.SPrintf("---\n");
    return TError(kErrOk);
}

void TEntity::Destroy() {
    // A repeated call must not give up a second reference.
    if (mDestroyed) return;
    mDestroyed = true;
    // The table's reference goes.
    auto& table = EntityTable();
    table.erase(std::remove(table.begin(), table.end(), this), table.end());
    // This may delete the entity, so nothing may touch its members afterwards.
    Release();
}

// The map is built on first use, so creators can be registered during static initialisation,
// whatever the order.
std::map<int, TEntityCreator>& EntityCreators() {
    static std::map<int, TEntityCreator> creators;
    return creators;
}

void RegisterEntityCreator(int type, TEntityCreator creator) { EntityCreators()[type] = creator; }

TEntity* CreateEntity(uint32_t descriptionID, const TVector3& position, const TQuaternion& orientation, uint32_t entityID) {
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description) return nullptr;
    auto creator = EntityCreators().find(description->GetType());
    // The lookup is by exact type: a derived type without its own creator becomes a plain TEntity,
    // not its parent's class.
    if (creator != EntityCreators().end()) return creator->second(position, orientation, description, entityID);
    return new TEntity(position, orientation, description, entityID);
}

TEntity* CreateEntityAtOrigin(uint32_t descriptionID, uint32_t entityID) {
    return CreateEntity(descriptionID, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), entityID);
}

uint32_t NewEntityID() {
    while (FindEntityByID(gNextEntityID)) ++gNextEntityID;
    return gNextEntityID++;
}

// Keeps new IDs above one already in use: with the counter at 2, reserving 10 moves it to 11, and
// reserving 5 after that changes nothing.
void ReserveEntityID(uint32_t id) {
    if (id >= gNextEntityID) gNextEntityID = id + 1;
}

void ResetEntityIDCounter() { gNextEntityID = 2; }

TEntity* FindEntityByID(uint32_t id) {
    for (TEntity* entity : EntityTable())
        if (entity->GetEntityID() == id) return entity;
    return nullptr;
}

std::vector<TEntity*> GetAllEntities() { return EntityTable(); }

void DestroyAllEntities() {
    // Destroy edits the table, so the loops run over a copy. The extra references keep each
    // pointer valid until the last loop, even if destroying one entity also destroys another.
    std::vector<TEntity*> all = EntityTable();
    for (TEntity* entity : all) entity->AddRef();
    for (TEntity* entity : all) entity->Destroy();
    for (TEntity* entity : all) entity->Release();
}

void PostLoadAllEntities() {
    // This walks a copy as well, so entities created during PostLoad neither upset the loop nor
    // get their own call from it.
    for (TEntity* entity : GetAllEntities()) entity->PostLoad();
}
