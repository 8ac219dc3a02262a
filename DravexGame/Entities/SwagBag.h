#pragma once
// TEntSwagBag (entity type 42, item type SwagBag): what a thieving agent
// carries off. It remembers each stolen thing with its description, the
// place it stood and its quarter-turn, and an amount of stolen cash. When the
// carrier is overpowered the bag spills: stolen objects go back to be moved
// into their places, other things reappear where the bag is, and the cash
// becomes a briefcase.
//
// Record, after the item's block and without a closing line: per content a
// bare "Content" line, "SwagID=", "SwagPos=" (x, y, z) and
// "SwagOrientation="; then "Cash=".
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <vector>

class TEntityDescription;

struct TSwagItem {
    uint32_t mSwagID = 0;
    TVector3 mSwagPos{0.0f, 0.0f, 0.0f};
    int32_t mSwagOrientation = 0;
};

class TEntSwagBagDescription : public TEntItemDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SwagBag; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SwagBag, type); }
};

class TEntSwagBag : public TEntItem {
public:
    // The account that spilled cash is booked to.
    static constexpr int32_t kSpillAccount = 2;

    using TEntItem::TEntItem;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    // A carried bag goes where its carrier goes.
    void Process() override;

    void AddContent(TEntity* entity);
    // The descriptions of the contents, in order of stealing.
    void AppendContents(std::vector<TEntityDescription*>& out) const;
    bool ContainsDescription(uint32_t descriptionID) const;
    void Spill();

    const std::vector<TSwagItem>& GetContents() const { return mContents; }
    int32_t GetCash() const { return mCash; }
    void SetCash(int32_t cash) { mCash = cash; }

private:
    // Stands where the character carrying it stands.
    void FollowCarrier();

    std::vector<TSwagItem> mContents;
    int32_t mCash = 0;
};
