#include "DravexGame/Entities/TrapNetwork.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

bool TrapNetworkChanged = true;

std::list<TTrapNetworkNode*>& TrapNetworkList() {
    static std::list<TTrapNetworkNode*> list;
    return list;
}

// --- TLinkRegion ---

void TLinkRegion::SetFromPosition(const TVector3& position) {
    // Halves go to even, as the FPU's rounding does; without a grid there
    // is nothing to keep the tile inside.
    mColumn = int32_t(std::nearbyint(position.x * 0.5f));
    mRow = int32_t(std::nearbyint(position.y * 0.5f));
    if (HasWorldGrid() && GetWorldGrid().HasGrid()) {
        TWorldLayout& grid = GetWorldGrid();
        mColumn = std::clamp(mColumn, 0, std::max(grid.GetWidth() - 1, 0));
        mRow = std::clamp(mRow, 0, std::max(grid.GetHeight() - 1, 0));
    }
    mPosition = TVector3(2.0f * float(mColumn), 2.0f * float(mRow), 0.0f);
    mRect = {mColumn, mRow, mColumn, mRow};
}

void TLinkRegion::SetFromNetwork(const TTrapNetworkNode& node, int32_t factor) {
    mFactor = factor;
    TTileRect bounds = node.GetNetworkBounds();
    mRect = {bounds.x0 * factor, bounds.y0 * factor, bounds.x1 * factor, bounds.y1 * factor};
}

void TLinkRegion::SetTileRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    TWorldLayout& grid = GetWorldGrid();
    auto clampX = [&](int32_t x) { return x <= 0 ? 0 : std::min(x, mFactor * grid.GetWidth()); };
    auto clampY = [&](int32_t y) { return y <= 0 ? 0 : std::min(y, mFactor * grid.GetHeight()); };
    mRect = {clampX(x0), clampY(y0), clampX(x1), clampY(y1)};
}

void TLinkRegion::AllocateBitmap() {
    int32_t cells = (mRect.x1 + mFactor - mRect.x0) * (mRect.y1 + mFactor - mRect.y0);
    if (mBitmap && cells == mCellCount) {
        std::fill(mBitmap, mBitmap + mWordCount, 0u);
        return;
    }
    ReleaseBitmap();
    mCellCount = cells;
    mWordCount = cells > 0 ? (cells - 1) / 32 + 1 : 1;
    mBitmap = new uint32_t[size_t(mWordCount)]();
}

void TLinkRegion::ReleaseBitmap() {
    delete[] mBitmap;
    mBitmap = nullptr;
    mCellCount = 0;
    mWordCount = 0;
}

// --- TTrapNetworkNode ---

TTrapNetworkNode::TTrapNetworkNode(TEntity* owner) : mOwner(owner) {
    TrapNetworkList().push_back(this);
    TrapNetworkChanged = true;
}

TTrapNetworkNode::~TTrapNetworkNode() {
    UnlinkAll();
    TrapNetworkList().remove(this);
    TrapNetworkChanged = true;
}

namespace {

bool IsNodeLive(const TEntity* owner) {
    return !owner || (owner->IsActive() && !IsObjectInBlueprintState(owner) && owner->IsInGame());
}

} // namespace

bool TTrapNetworkNode::TakeTrigger() {
    if (!IsNodeLive(mOwner)) return false;
    mTriggered[mCurrent] = 1;
    return true;
}

bool TTrapNetworkNode::Update() {
    if (!IsNodeLive(mOwner)) return false;
    mCurrent = 1 - mCurrent;
    mTriggered[mCurrent] = 0;
    for (TTrapNetworkNode* node : mIncoming)
        if (node->IsTriggered()) {
            mTriggered[mCurrent] = 1;
            return true;
        }
    return false;
}

void TTrapNetworkNode::AddIncomingLink(TTrapNetworkNode* node) {
    mIncoming.push_back(node);
    TrapNetworkChanged = true;
}

void TTrapNetworkNode::AddOutgoingLink(TTrapNetworkNode* node) {
    mOutgoing.push_back(node);
    TrapNetworkChanged = true;
}

void TTrapNetworkNode::RemoveIncomingLink(TTrapNetworkNode* node) {
    mIncoming.remove(node);
    TrapNetworkChanged = true;
}

void TTrapNetworkNode::RemoveOutgoingLink(TTrapNetworkNode* node) {
    mOutgoing.remove(node);
    TrapNetworkChanged = true;
}

void TTrapNetworkNode::UnlinkAll() {
    for (TTrapNetworkNode* node : mIncoming)
        if (node != this) node->mOutgoing.remove(this);
    for (TTrapNetworkNode* node : mOutgoing)
        if (node != this) node->mIncoming.remove(this);
    mIncoming.clear();
    mOutgoing.clear();
    TrapNetworkChanged = true;
}

void TTrapNetworkNode::SaveLinks(TAsciiOutFilter& filter, const char* lineName) const {
    for (TTrapNetworkNode* node : mOutgoing)
        if (node->mOwner) node->mOwner->WriteIDKey(filter, lineName);
}

void TTrapNetworkNode::ResolvePendingLinks() {
    for (uint32_t id : mPendingLinks) {
        TTrapNetworkNode* node = GetTrapNetworkNode(FindEntity(id));
        if (!node) continue;
        mOutgoing.push_back(node);
        node->mIncoming.push_back(this);
        TrapNetworkChanged = true;
    }
    mPendingLinks.clear();
    TrapNetworkChanged = true;
}

bool TTrapNetworkNode::IsSensorOrTrap() const {
    return mOwner && (mOwner->IsKindOf(ET_Sensor) || mOwner->IsKindOf(ET_Trap));
}

TTileRect TTrapNetworkNode::GetNetworkBounds() const {
    TTileRect rect{mRegion.mColumn, mRegion.mRow, mRegion.mColumn, mRegion.mRow};
    for (const TTrapNetworkNode* node : mOutgoing) {
        rect.x0 = std::min(rect.x0, node->mRegion.mColumn);
        rect.y0 = std::min(rect.y0, node->mRegion.mRow);
        rect.x1 = std::max(rect.x1, node->mRegion.mColumn);
        rect.y1 = std::max(rect.y1, node->mRegion.mRow);
    }
    return {rect.x0 - 3, rect.y0 - 3, rect.x1 + 3, rect.y1 + 3};
}

// --- Networks ---

bool TrapNetworkContains(const TTrapNetworkNodeList& list, const TTrapNetworkNode* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void CollectTrapNetwork(TTrapNetworkNodeList& list, TTrapNetworkNode* node) {
    if (!TrapNetworkContains(list, node)) list.push_back(node);
    for (TTrapNetworkNode* other : node->GetIncomingLinks())
        if (!TrapNetworkContains(list, other)) CollectTrapNetwork(list, other);
    for (TTrapNetworkNode* other : node->GetOutgoingLinks())
        if (!TrapNetworkContains(list, other)) CollectTrapNetwork(list, other);
}

int32_t GetTrapNetworkKind(const TTrapNetworkNodeList& list) {
    if (list.empty()) return 2;
    return list.front()->IsSensorOrTrap() ? 1 : 0;
}

TTrapNetworkNode* GetTrapNetworkNode(TEntity* entity) {
    auto* object = dynamic_cast<TEntObject*>(entity);
    return object ? object->GetTrapNetworkNode() : nullptr;
}
