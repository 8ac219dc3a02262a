#pragma once
// The henchman abilities that fool the enemy's eyes.
//
// Hallucinogenic Powder (21, order type 59): the objects within 10 units
// look harmless (their ratings drop to a tenth) for 300 s, under a pulsing
// cyan-to-red colour; the order outlives the henchman's part and cancels
// itself when the time is up. Record lines after the special-ability keys:
// "EffectStarted=", "TimeUntilExpiry=", one "HallucinatoryObject" per object.
//
// Facade of Normality (19, order type 58): the henchman looks harmless (no
// threat, nobody's target) and idles in character for 30 s.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/General/Time.h"

#include <vector>

class TDiriVoviZadezade;
class TEntBuildingBlock;
class TInfiniteLight;
class TOrbitingModel;

struct THallucinationColour {
    float r, g, b, a;
};

class THallucinogenicPowderAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 21;
    static constexpr float kRadius = 10.0f;
    static constexpr float kDurationSeconds = 300.0f;
    static constexpr float kRatingFactor = 0.1f;
    static constexpr float kFigureSpacing = 1.5f;

    // The number of figures circling an object of the model radius.
    static int FigureCount(float modelRadius);
    // The pulse colour at a phase: between cyan and red.
    static THallucinationColour PulseColour(float phase);

    ~THallucinogenicPowderAbility() override;
    int32_t GetOrderType() const override { return 59; }
    TString GetName() const override { return "HallucinogenicPowder"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_HALLUCINOGENICPOWDER"); }
    int32_t GetPriority() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    bool EndsWithLastMinion() const override { return false; }

    struct TRecord {
        TEntBuildingBlock* mObject; // counted
        int mFigures;
        // The figures circling the object (counted); none outside a level.
        std::vector<TOrbitingModel*> mFigureModels;
    };
    bool IsEffectStarted() const { return mEffectStarted; }
    float GetTimeUntilExpiry() const { return mTimeUntilExpiry; }
    const std::vector<TRecord>& GetRecords() const { return mRecords; }
    const THallucinationColour& GetColour() const { return mColour; }
    // The per-tick work: pulse and count down (ends the order at the end).
    void Tick(float seconds);
    // The light the objects and figures are lit by while the powder lasts.
    TDiriVoviZadezade* GetLightControl() const { return mLightControl; }

    // The figures' model.
    static constexpr uint32_t kFigureDescription = 2200;

private:
    void AddRecord(TEntBuildingBlock* object);
    void EnsureLight();
    void AddFigures(TRecord& record);
    TDiriVoviZadezade* mLightControl = nullptr; // counted
    TInfiniteLight* mLight = nullptr;           // owned
    bool mEffectStarted = false;
    float mTimeUntilExpiry = kDurationSeconds;
    std::vector<TRecord> mRecords;
    std::vector<uint32_t> mLoadedIDs;
    float mPhase = 0.0f;
    THallucinationColour mColour = PulseColour(0.0f);
};

class TFacadeOfNormalityAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 19;
    static constexpr float kDurationSeconds = 30.0f;
    static constexpr int kThreat = 2;

    TFacadeOfNormalityAbility();
    int32_t GetOrderType() const override { return 58; }
    TString GetName() const override { return "Facade Of Normality"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_FACADEOFNORMALITY"); }
    bool Process(TEntMinion* minion) override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    bool AcceptsMoveCommand() const override { return true; }
    // The base keys, then "FacadeEnd=" with the end's age; a record without
    // it (an older save) gives the facade its whole time from the load.
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;

    TTime GetFacadeEnd() const { return mFacadeEnd; }

private:
    TTime mFacadeEnd;
};

// Registers the creators of both abilities with the henchman.
void RegisterIllusionAbilities();
