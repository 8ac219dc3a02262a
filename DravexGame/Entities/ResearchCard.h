#pragma once
// TEntResearchCard (entity type 33, item type ResearchCard): one piece of
// research the player ordered: a subject (a description ID) to be studied
// on up to three kinds of research furniture, each with the research time
// it still needs. The card makes the research order that carries it from
// machine to machine; the research scripts report the steps through
// HandleResearchEvent. Time spent at a machine comes off that machine's
// remaining time; some machine and subject pairs fail critically and hurt
// the machine.
//
// Card status: 0 new, 1 research ordered, 2 under way, 3 at the furniture,
// 4 time used up or cancelled, 5 done (the card destroys itself).
//
// Record block (after the item's): "CardStatus", "OrderID", then
// "CurrentResearchFurniture" and "CurrentFurnitureTime" (the time spent so
// far) while a machine is in use, "ResearchSubject", one
// "ResearchFurniture=<id>,<remaining>" per entry, a bare "Cancelled", then
// "-----".
#include "DravexGame/Entities/EntItem.h"

#include <cstdint>

class TEntCharacter;
class TEntObject;
class TResearchOrder;
template <class T>
class TCVar;

extern TCVar<float> Research_CFDamage;

class TEntResearchCardDescription : public TEntItemDescription {
public:
    int32_t GetType() const override { return ET_ResearchCard; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_ResearchCard, type); }
};

class TEntResearchCard : public TEntItem {
public:
    static constexpr int kMaxFurniture = 3;

    enum TCardStatus : int32_t {
        StatusNew = 0,
        StatusOrdered = 1,
        StatusUnderWay = 2,
        StatusAtFurniture = 3,
        StatusTimeUsed = 4,
        StatusDone = 5
    };

    enum TResearchEvent : int32_t {
        EventBegin = 0,
        EventNone = 1,
        EventFurnitureBegin = 2,
        EventFurnitureEnd = 3,
        EventDrop = 4,
        EventDropAgain = 5,
        EventComplete = 6
    };

    struct TFurnitureEntry {
        uint32_t mDescriptionID = 0;
        float mRemaining = 0.0f;
    };

    using TEntItem::TEntItem;
    ~TEntResearchCard() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    void SetResearchSubject(uint32_t subject);
    // The entry's index; -1 when three entries are there already.
    int32_t AddResearchFurniture(uint32_t descriptionID);
    uint32_t GetResearchFurniture(int index) const;
    int GetFurnitureCount() const { return mFurnitureCount; }
    // The remaining time of the furniture's entry, 0 when absent.
    float GetFurnitureProgress(uint32_t descriptionID) const;
    bool IsBeingResearched() const { return mStartTime != 0.0; }
    void CancelResearch();
    void HandleResearchEvent(int32_t event, TEntObject* furniture, TEntCharacter* researcher);

    int32_t GetCardStatus() const { return mCardStatus; }
    void SetCardStatus(int32_t status) { mCardStatus = status; }
    bool IsCancelled() const { return mCancelled; }
    uint32_t GetResearchSubject() const { return mResearchSubject; }
    uint32_t GetCurrentFurniture() const { return mCurrentFurniture; }
    double GetStartTime() const { return mStartTime; }
    float GetTotalTime() const { return mTotalTime; }
    float GetTimeLeft() const { return mTimeLeft; }
    TResearchOrder* GetResearchOrder() const { return mOrder; }
    // The order lets the card know it is gone.
    void ForgetOrder(const TResearchOrder* order) {
        if (mOrder == order) mOrder = nullptr;
    }

private:
    void AddEntry(uint32_t descriptionID, float remaining);
    void LeaveResearchManager();
    void ReleaseOrder();
    // The card leaves its carrier's hand and the 3D world.
    void DropFrom(TEntCharacter* researcher);

    int32_t mCardStatus = StatusNew;
    bool mCancelled = false;
    TResearchOrder* mOrder = nullptr; // plain: the card cancels it
    uint32_t mResearchSubject = 0;
    uint32_t mCurrentFurniture = 0;
    double mStartTime = 0.0;
    TFurnitureEntry mFurniture[kMaxFurniture];
    int mFurnitureCount = 0;
    float mTotalTime = 0.0f;
    float mTimeLeft = 0.0f;
    bool mStartTimePending = false; // an older record's "StartTime"
};
