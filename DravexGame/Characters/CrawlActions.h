#pragma once
// Characters that cannot simply walk where they must go: the crawl through
// a crawl space (approach, climb in, climb out, done, each a new CrawlTo
// with the next state), and the panic of a character shut in. Both plan:
// they queue simpler actions right behind themselves and finish.
#include "DravexGame/Characters/EntityActionTypes.h"

// Hatch descriptions: outdoors, elsewhere, and the inner part indoors.
constexpr uint32_t kCrawlHatchOutdoor = 2100;
constexpr uint32_t kCrawlHatch = 2101;
constexpr uint32_t kCrawlHatchInner = 2102;
// What the outdoor climbing animations hold.
constexpr uint32_t kCrawlOutdoorAttachment = 10062;

class TCEntityActionCrawlTo : public TCEntityActionNamed<kActionCrawlTo> {
public:
    enum : int32_t { kApproach = 0, kClimbIn = 1, kClimbOut = 2, kDone = 3 };

    // The crawler is kept as its entity ID, resolved where it is used.
    explicit TCEntityActionCrawlTo(TEntity* crawler = nullptr, const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                   int32_t state = kApproach);
    TError ResolveReferences() override;
    bool Update() override;
    int32_t GetCrawlState() const { return mCrawlState; }
    const TVector3& GetCrawlDest() const { return mCrawlDest; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;

private:
    void Approach();
    void ClimbIn();
    void ClimbOut();
    void Done();
    void QueueNext(TCEntityAction* action);
    TCEntityActionCrawlTo* NextState(int32_t state) const;

    TVector3 mCrawlDest;
    float mCrawlTime = 0.0f;
    int32_t mCrawlState;
    uint32_t mCrawlerID = 0;
};

class TCEntityActionPanicTrapped : public TCEntityActionNamed<kActionPanicTrapped> {
public:
    static constexpr uint32_t kPanicMoveFlag = 64;

    TCEntityActionPanicTrapped() : TCEntityActionNamed("PanicTrapped") {}
    void Start() override;
};
