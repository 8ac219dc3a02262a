#pragma once
// The trap network: each trap and sensor owns one node; links run from the
// node that sets off to the node that is set off. A node carries a
// two-frame triggered flag, so a trigger is seen by every linked node
// whatever the order the objects are processed in within a frame.
//
// Every live node is in TrapNetworkList (creation order); TrapNetworkChanged
// tells the link overlay to rebuild its picture.
//
// Saved state: only the outgoing links, as "LinkedTo" lines of the owner's
// record; both sides come back in the owner's PostLoad.
//
// Game thread only.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <list>
#include <vector>

class TAsciiOutFilter;
class TEntity;
class TTrapNetworkNode;

// A tile rectangle (inclusive corners).
struct TTileRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a node sits on the grid, and the cells the link overlay draws.
class TLinkRegion {
public:
    TLinkRegion() = default;
    TLinkRegion(const TLinkRegion&) = delete;
    TLinkRegion& operator=(const TLinkRegion&) = delete;
    ~TLinkRegion() { ReleaseBitmap(); }

    void SetFromPosition(const TVector3& position);
    void SetFromNetwork(const TTrapNetworkNode& node, int32_t factor);
    void SetTileRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void AllocateBitmap();
    void ReleaseBitmap();

    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    int32_t mColumn = 0;
    int32_t mRow = 0;
    TTileRect mRect;
    int32_t mFactor = 1;
    int32_t mCellCount = 0;
    int32_t mWordCount = 0;
    uint32_t* mBitmap = nullptr; // owned
};

class TTrapNetworkNode {
public:
    explicit TTrapNetworkNode(TEntity* owner);
    TTrapNetworkNode(const TTrapNetworkNode&) = delete;
    TTrapNetworkNode& operator=(const TTrapNetworkNode&) = delete;
    // Not virtual: the owning object deletes its node directly.
    ~TTrapNetworkNode();

    // The frame's step; true when an incoming node is triggered.
    bool Update();
    // A sensor that triggers sets its current flag.
    void SetTriggered() { mTriggered[mCurrent] = 1; }
    // Takes a trigger from an incoming node that goes before its next
    // Update can see it (a used-up sensor), as that Update would have: true
    // when the node is live and now passes the trigger on.
    bool TakeTrigger();
    bool IsTriggered() const { return mTriggered[0] || mTriggered[1]; }

    void AddIncomingLink(TTrapNetworkNode* node);
    void AddOutgoingLink(TTrapNetworkNode* node);
    void RemoveIncomingLink(TTrapNetworkNode* node);
    void RemoveOutgoingLink(TTrapNetworkNode* node);
    void UnlinkAll();
    // One "<name>=<owner ID>" line per outgoing link, in order.
    void SaveLinks(TAsciiOutFilter& filter, const char* lineName) const;
    void AddPendingLink(uint32_t entityID) { mPendingLinks.push_back(entityID); }
    void ResolvePendingLinks();
    bool IsSensorOrTrap() const;
    TTileRect GetNetworkBounds() const;

    TEntity* GetOwner() const { return mOwner; }
    const std::list<TTrapNetworkNode*>& GetIncomingLinks() const { return mIncoming; }
    const std::list<TTrapNetworkNode*>& GetOutgoingLinks() const { return mOutgoing; }
    TLinkRegion& GetRegion() { return mRegion; }
    const TLinkRegion& GetRegion() const { return mRegion; }

private:
    uint8_t mTriggered[2] = {0, 0};
    int32_t mCurrent = 0;
    TEntity* mOwner;
    std::list<TTrapNetworkNode*> mIncoming;
    std::list<TTrapNetworkNode*> mOutgoing;
    TLinkRegion mRegion;
    std::list<uint32_t> mPendingLinks;
};

typedef std::vector<TTrapNetworkNode*> TTrapNetworkNodeList;

// Every live node, in creation order.
std::list<TTrapNetworkNode*>& TrapNetworkList();
extern bool TrapNetworkChanged;

// Adds the whole connected network of the node (along links either way).
void CollectTrapNetwork(TTrapNetworkNodeList& list, TTrapNetworkNode* node);
bool TrapNetworkContains(const TTrapNetworkNodeList& list, const TTrapNetworkNode* node);
// 2 for an empty list; 1 when its first node is a sensor's or a trap's; else 0.
int32_t GetTrapNetworkKind(const TTrapNetworkNodeList& list);
// The node of an object (trap or sensor), or null.
TTrapNetworkNode* GetTrapNetworkNode(TEntity* entity);
