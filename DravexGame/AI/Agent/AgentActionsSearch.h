#pragma once
// The exploring actions: looking at unexplored ground, walking to the edge
// of what the group knows, entering interesting rooms, looking around,
// wandering, crawling through crawl spaces and hanging about in the group's
// preferred kind of room. They read and feed the group's memory and its
// explored tiles.
#include "DravexGame/AI/Agent/AgentAction.h"

class TEntRoom;
class TGridArea;
class TGridTile;

// Looks from where it stands at an unexplored tile beside explored ground of
// its own room or a neighbouring one.
class TAgentActionLookAtArea : public TAgentActionOfType<1> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TGridTile* GetTarget() const { return mTarget; }
    float GetAngle() const { return mAngle; }

protected:
    // The first unexplored open neighbour of the room's explored tiles that
    // the agent can see within its FOV range; null for a searched room.
    TGridTile* FindLookTile(TEntAgent* agent, TEntRoom* room) const;
    TGridTile* mTarget = nullptr;
    float mAngle = 0.0f;
};

// The same in the agent's own room only.
class TAgentActionLookAtAreaInRoom : public TAgentActionOfType<2, TAgentActionLookAtArea> {
public:
    float Evaluate(TEntAgent* agent) override;
};

// Walks to the edge of the unexplored part of an interesting known room.
class TAgentActionCheckOutArea : public TAgentActionOfType<3> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    bool IsFinished(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TGridTile* GetTarget() const { return mTarget; }

protected:
    TGridTile* mTarget = nullptr;
};

class TAgentActionCheckOutAreaInRoom : public TAgentActionOfType<4, TAgentActionCheckOutArea> {
public:
    float Evaluate(TEntAgent* agent) override;
};

// The first nearby known room with an unexplored edge.
class TAgentActionCheckOutRandomUnexploredArea : public TAgentActionOfType<31, TAgentActionCheckOutArea> {
public:
    float Evaluate(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
};

// Walks into the most interesting reachable known room.
class TAgentActionEnterRoom : public TAgentActionOfType<11> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    void GetTargetPosition(TVector3& out, TEntAgent*) override { out = mPosition; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    const TVector3& GetPosition() const { return mPosition; }

protected:
    // The target position on a free tile of the area; false without one.
    bool TargetFreeTileOf(TGridArea* area);
    // The walk to the target and the turn to its area; false when the target
    // tile is gone or has no free quad.
    bool QueueEntry(TEntAgent* agent);
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
};

// Walks into a random remembered room and looks around.
class TAgentActionEnterAlreadySearchedRoom : public TAgentActionOfType<12, TAgentActionEnterRoom> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
};

// Looks around from where it stands.
class TAgentActionScanArea : public TAgentActionOfType<26> {
public:
    float Evaluate(TEntAgent*) override { return 1.0f; }
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    void Abort(TEntAgent*) override {}
};

// Strolls to a random neighbouring area and waits.
class TAgentActionWander : public TAgentActionOfType<22> {
public:
    float Evaluate(TEntAgent*) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    void Abort(TEntAgent*) override {}
};

// Crawls through a crawl space to an area it cannot walk to.
class TAgentActionUseCrawlSpace : public TAgentActionOfType<33> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    // An agent that has climbed in has left the game: the crawl's own steps
    // bring it out again, so they stay in its queue.
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    // The area under the target's centre: rooms rebuild their areas, so the
    // action keeps the place, not the area.
    TGridArea* GetTarget() const;
    // What an area at the far end of a crawl space is worth to the group:
    // 0 too small or full, 1 known, 2 an unknown outdoor room, 3 an unknown
    // indoor one.
    static int ScoreArea(TEntAgent* agent, const TGridArea* area);

private:
    bool mHasTarget = false;
    TVector3 mTargetCentre{0.0f, 0.0f, 0.0f};
};

// Goes to a neighbouring area of the group's preferred room type.
class TAgentActionHangOutInRoom : public TAgentActionOfType<35> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}

private:
    TGridArea* mTarget = nullptr;
};
