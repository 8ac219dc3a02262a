/*
 * Applies scale changes to the characters around a source and shows the reach as a fan while the
 * source is selected. Process drives it: it refreshes the source position, works out the radius,
 * updates the fan, and once the timer runs out gathers the characters in reach and hands them to a
 * one-shot or a continuous pass. One-shot changes are applied and forgotten, while continuous ones
 * are kept in a record per character so that exactly the same amounts can be taken back later. The
 * settings are read from the definition while the effect runs, so the definition must outlive it.
 */
#include "DravexGame/AI/AreaEffect.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "Middleware/TarnGraphics/World3D.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

IMPLEMENT_ABSTRACT_CLASS_ID(TAreaEffect)
IMPLEMENT_CLASS_DERIVATION_1(TAreaEffect, TGameTask, "AI/AreaEffect")

namespace {

// A room of this description switches the effects standing in it off.
constexpr uint32_t kQuietRoomDescriptionID = 1021;
constexpr float kFanLift = 0.1f;
// Past the widest level's diagonal every character is in reach.
constexpr float kMostRadius = 2048.0f;
// Scales a 32-bit draw to a fraction for the probability roll: a draw of 0x40000000 becomes 0.25.
constexpr float kTwoToMinus32 = 1.0f / 4294967296.0f;
constexpr float kTwoToMinus31 = 1.0f / 2147483648.0f;

// Shared by every pass; passes never nest.
std::vector<TEntity*>& Candidates() {
    // Keeps its capacity between passes. Process clears and refills it, so its contents mean
    // nothing outside the pass being run.
    static std::vector<TEntity*> candidates;
    return candidates;
}

// Characters are bucketed by the low six bits of their ID, so ID 130 is looked for in bucket 2.
// Records hold IDs rather than pointers, and a character that is gone simply gives null here.
TEntCharacter* FindCharacter(uint32_t id) {
    for (TEntCharacter* character : GetCharacterBucket(id & 63u))
        if (character->GetEntityID() == id) return character;
    return nullptr;
}

// The first word of text (up to a blank, tab or line end) as a scale index;
// -1 when it names no scale.
int32_t ScaleOfFirstWord(const char* text, size_t length) {
    // Both scans stop at length, which lets the caller cut the text before the sign: for "Loyalty
    // +5" only "Loyalty " is looked at, and the trailing blank ends the word.
    size_t start = 0;
    while (start < length && std::strchr(" \t\r\n", text[start])) ++start;
    size_t end = start;
    while (end < length && !std::strchr(" \t\r\n", text[end])) ++end;
    std::string word(text + start, end - start);
    return TEntBuildingBlock::AttributeFromName(word.c_str());
}

} // namespace

// --- The definition ---

TAreaEffectDefinition::TAreaEffectDefinition(bool continuous, float radius, float frequency)
    : mRadius(radius), mFrequency(frequency), mContinuous(continuous) {}

TAreaEffectDefinition::~TAreaEffectDefinition() { DeleteFilters(); }

// The list owns its criteria. It is left empty rather than holding dead pointers, because Reset
// goes on using it.
void TAreaEffectDefinition::DeleteFilters() {
    while (!mFilters.empty()) {
        delete mFilters.back();
        mFilters.pop_back();
    }
}

// Running effects hold a pointer to this object and see the new values on their next Process.
// Changes already made to characters can still be undone, since the records carry their own
// amounts.
void TAreaEffectDefinition::Reset(bool continuous, float radius, float frequency) {
    DeleteFilters();
    mScaleEffects.clear();
    mRadius = radius;
    mFrequency = frequency;
    mProbability = 1.0f;
    mContinuous = continuous;
}

// Splits at the last '+', or at the last '-' when there is no plus. "Health -10%" splits at index
// 7: the name is read from the first 7 characters and the number from index 8, giving -10 as a
// percentage. Without a sign the whole text is searched for both, and the amount counts as
// positive.
bool TAreaEffectDefinition::ParseScaleEffect(const char* value, TAreaScaleEffect& effect) {
    TString text(value);
    const char* data = text.GetData();
    const char* minus = std::strrchr(data, '-');
    const char* plus = std::strrchr(data, '+');
    const char* split = plus ? plus : minus;
    size_t wordLength = split ? size_t(split - data) : std::strlen(data);
    int32_t scale = ScaleOfFirstWord(data, wordLength);
    // The scale later indexes the five slots of a record, so an index outside 0 to 4 must be
    // turned away here, before effect is written.
    if (scale < 0 || scale >= kAreaEffectScaleCount) return false;
    float amount = 0.0f;
    text.ReadNextNumber(&amount, nullptr, split ? int(split - data) + 1 : 0);
    // The sign comes from the minus found in the text alone, so whatever sign the number was read
    // with is dropped first.
    if (amount < 0.0f) amount = -amount;
    effect.mScale = scale;
    effect.mAmount = minus ? -amount : amount;
    effect.mIsPercentage = std::strchr(data, '%') != nullptr;
    return true;
}

TError TAreaEffectDefinition::Load(TAsciiInFilter& filter) {
    for (;;) {
        // The result is the position in this list of names and must match the case numbers below;
        // the last name, NumFilters, lands in default.
        int key =
            MatchKeyword(&filter, 6, "Radius", "Frequency", "Continuous", "ScaleEffect", "Probability", "NumFilters");
        if (key < 0) break;
        switch (key) {
        case 0: {
            // A reach past any level (or not a number) is refused: the fan
            // that shows it and the search for characters grow with it.
            float radius = mRadius;
            // Comparing with <= also turns away a NaN. A negative radius is kept but finds nobody,
            // because Process searches only with a radius above 0.
            if (ReadKeywordFloat(radius) && std::fabs(radius) <= kMostRadius)
                mRadius = radius;
            else
                ReportKeywordError("\"Radius\" needs a value of -%g to %g; the line is ignored", double(kMostRadius),
                                   double(kMostRadius));
            break;
        }
        case 1: ReadKeywordFloat(mFrequency); break;
        case 2: {
            TString value = GetKeywordLine().ReadValue();
            value.TrimLeft(" \t").TrimRight(" \t\r\n");
            // Any value other than "true", in upper or lower case, turns continuous mode off.
            mContinuous = strcasecmp(value.GetData(), "true") == 0;
            break;
        }
        case 3: {
            TAreaScaleEffect effect{};
            if (ParseScaleEffect(GetKeywordLine().ReadValue().GetData(), effect))
                AddScaleEffect(effect);
            else
                ReportKeywordError("a scale name was expected; the line is ignored");
            break;
        }
        case 4: ReadKeywordFloat(mProbability); break;
        default: {
            int32_t count = 0;
            ReadKeywordInteger(count);
            ReadEntityFilters(filter, count, mFilters);
            break;
        }
        }
    }
    return TError(kErrOk);
}

// The filters are joined by "and": one failed test is enough to refuse, and an empty list accepts
// everyone.
bool TAreaEffectDefinition::Accepts(TEntity* character) const {
    for (TEntityFilterCriterion* criterion : mFilters)
        if (!criterion->Test(character, false)) return false;
    return true;
}

// --- The running effect ---

TAreaEffect::TAreaEffect(TAreaEffectDefinition* definition, TEntity* source)
    : mDefinition(definition), mSource(source), mSourcePosition(0.0f, 0.0f, 0.0f) {
    // Without a definition there is no fan and Process returns at once; the other methods that
    // touch either rely on this.
    if (!definition) return;
    mFan = new TAreaEffectFan;
    TVector3 origin = source ? source->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
    origin.z += kFanLift;
    mFan->SetOrigin(origin);
    mFan->SetFacing(TVector3(1.0f, 0.0f, 0.0f));
    mFan->SetUp(*definition);
    mFan->BuildFan();
}

// Undoes the remaining continuous changes before the records go, as nothing else remembers the
// amounts.
TAreaEffect::~TAreaEffect() {
    while (!mContinuous.empty()) {
        TContinuousAreaEffect* record = mContinuous.back();
        mContinuous.pop_back();
        TakeBack(*record);
        delete record;
    }
    // The fan must leave the scene before it is deleted, or the scene would keep a pointer to
    // freed memory.
    ShowFan(false);
    delete mFan;
}

// Works from mSourcePosition, so Process must refresh that first. The 0 for a quiet room does more
// than stop new changes: no distance is below 0, so KeepsRecord fails and the continuous changes
// are taken back on the next pass.
float TAreaEffect::CurrentRadius() const {
    TGridTile* tile = HasWorldGrid() ? WorldToTile(mSourcePosition) : nullptr;
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    if (room && room->GetDescription() && room->GetDescription()->GetDescriptionID() == kQuietRoomDescriptionID)
        return 0.0f;
    return mDefinition->mRadius;
}

// Runs on each Process, not just when a pass is due, so the fan follows a moving source. The range
// and origin are set before BuildFan so that the rebuilt fan uses them.
void TAreaEffect::UpdateRadiusVisual(float radius) {
    if (!mFan) return;
    ShowFan(mSource && radius > 0.0f && HasSelectionManager() && GetSelectionManager()->IsSelected(mSource));
    if (!mFanShown) return;
    mFan->SetRange(radius);
    mFan->SetOrigin(TVector3(mSourcePosition.x, mSourcePosition.y, mSourcePosition.z + kFanLift));
    mFan->BuildFan();
    mFan->Update(GetGameTimer().GetFrameStepSeconds());
}

void TAreaEffect::ShowFan(bool shown) {
    // Acting only on a change keeps additions and removals paired. It also means a fan that was
    // never shown, or never made, is not handed to the scene.
    if (shown == mFanShown) return;
    mFanShown = shown;
    T3DWorld& scene = GetWorldGrid().GetSceneObjects();
    if (shown)
        scene.AddObject(mFan);
    else
        scene.RemoveObject(mFan);
}

void TAreaEffect::Process() {
    if (!mDefinition) return;
    if (mSource) mSourcePosition = mSource->GetPosition();
    float radius = CurrentRadius();
    UpdateRadiusVisual(radius);
    // The timer starts at 0, so a new effect makes its first pass on its first Process unless a
    // waiting time was loaded or set.
    mTimeUntilNextProcess -= GetGameTimer().GetFrameStepSeconds();
    if (mTimeUntilNextProcess > 0.0f) return;
    std::vector<TEntity*>& candidates = Candidates();
    // Cleared even when the radius is 0, because the continuous pass still has to run, with an
    // empty list, to release its records.
    candidates.clear();
    if (radius > 0.0f && HasWorldGrid())
        GetWorldGrid().FindEntitiesInRadius(mSourcePosition, radius, ET_Character, candidates);
    // The passes work on the shared list itself: nothing is allocated per pass.
    if (mDefinition->mContinuous)
        ContinuousPass(candidates, radius);
    else
        OneShotPass(candidates);
}

void TAreaEffect::OneShotPass(const std::vector<TEntity*>& candidates) {
    for (TEntity* entity : candidates) {
        if (entity == mSource) continue;
        // One number is drawn per candidate before the other tests. Moving the roll behind them
        // would change how many numbers are used up and so shift later results of the shared
        // generator.
        float roll = float(GetGameRandom().iRand32()) * kTwoToMinus32;
        // Written as a negated "less than" so that a probability that is not a number lets nobody
        // through.
        if (!(roll < mDefinition->mProbability)) continue;
        if (!GetWorldGrid().HasLineOfSight(entity->GetPosition(), mSourcePosition)) continue;
        if (!mDefinition->Accepts(entity)) continue;
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (!character) continue;
        for (const TAreaScaleEffect& effect : mDefinition->mScaleEffects) {
            float change = effect.mAmount;
            // A percentage is of the value at this moment: a scale at 80 with -10% changes by -8.
            // It is read again for each entry, so a later entry on the same scale works from the
            // already changed value.
            if (effect.mIsPercentage) change = character->GetScale(effect.mScale) * effect.mAmount * 0.01f;
            character->AdjustAttribute(effect.mScale, change);
            ShowAreaEffectIcon(character, effect.mScale, effect.mAmount > 0.0f, false);
        }
    }
    // The timer is set, not added to, so overshoot is dropped: with a frequency of 1.0 and frames
    // of 0.3 seconds, passes come every fourth frame, 1.2 seconds apart.
    mTimeUntilNextProcess = mDefinition->mFrequency;
}

// Decides whether a change already made stays. The filters are not asked again, so a character
// that stops matching them keeps the change until it leaves, turns inactive or loses line of
// sight.
bool TAreaEffect::KeepsRecord(const TEntCharacter* character, float radius) const {
    return character && character->IsActive() &&
           TVector3::GetDistSq(character->GetPosition(), mSourcePosition) < radius * radius &&
           GetWorldGrid().HasLineOfSight(character->GetPosition(), mSourcePosition);
}

// Needs only the record, not the definition. It undoes the two steps of ApplyContinuous in reverse
// order; if the character no longer exists there is nothing to undo and the caller just deletes
// the record.
void TAreaEffect::TakeBack(const TContinuousAreaEffect& record) {
    TEntCharacter* character = FindCharacter(record.mCharacterID);
    if (!character) return;
    for (int32_t scale = 0; scale < kAreaEffectScaleCount; ++scale) {
        float amount = record.mAmounts[scale];
        if (amount == 0.0f) continue;
        character->AdjustAttribute(scale, -amount);
        character->AddMaxScaleMod(scale, -amount);
        RemoveAreaEffectIcon(character, scale, amount >= 0.0f, true);
    }
}

// Releases old records first, then adds newcomers. Probability plays no part here: whoever passes
// the filters and is in sight is affected.
void TAreaEffect::ContinuousPass(const std::vector<TEntity*>& candidates, float radius) {
    for (size_t i = 0; i < mContinuous.size();) {
        TContinuousAreaEffect* record = mContinuous[i];
        if (KeepsRecord(FindCharacter(record->mCharacterID), radius)) {
            ++i;
            continue;
        }
        TakeBack(*record);
        delete record;
        // The next record slides into slot i, so i is not advanced after an erase.
        mContinuous.erase(mContinuous.begin() + std::ptrdiff_t(i));
    }
    for (TEntity* entity : candidates) {
        if (entity == mSource) continue;
        uint32_t id = entity->GetEntityID();
        bool known = false;
        // One record per character is what stops the change from being applied again on each pass
        // while the character stays in reach.
        for (const TContinuousAreaEffect* record : mContinuous) known = known || record->mCharacterID == id;
        if (known || !mDefinition->Accepts(entity)) continue;
        if (!GetWorldGrid().HasLineOfSight(entity->GetPosition(), mSourcePosition)) continue;
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (!character) continue;
        auto* record = new TContinuousAreaEffect;
        record->mCharacterID = id;
        ApplyContinuous(*record, character);
        mContinuous.push_back(record);
    }
    // The wait is random instead of Frequency, so effects started together drift onto different
    // frames. A draw of 0x40000000 gives 0.2 seconds.
    mTimeUntilNextProcess = float(GetGameRandom().iRand32()) * 0.4f * kTwoToMinus31;
}

void TAreaEffect::ApplyContinuous(TContinuousAreaEffect& record, TEntCharacter* character) {
    for (const TAreaScaleEffect& effect : mDefinition->mScaleEffects) {
        float maximum = character->GetMaxScale(effect.mScale);
        float change = effect.mIsPercentage ? maximum * effect.mAmount * 0.01f : effect.mAmount;
        // A lowering may not exceed the maximum: with a maximum of 40, an amount of -50 becomes
        // -40. The record stores this limited change, so taking it back does not give the
        // character more than it lost.
        if (-change > maximum) change = -maximum;
        character->AddMaxScaleMod(effect.mScale, change);
        character->AdjustAttribute(effect.mScale, change);
        ShowAreaEffectIcon(character, effect.mScale, change >= 0.0f, true);
        // Added up because several entries may name the same scale: +5 and -2 leave 3, which
        // TakeBack removes in one step.
        record.mAmounts[effect.mScale] += change;
    }
}

// Writes the running state only; the definition and the source have to be supplied again through
// the constructor. Zero amounts are written too, so each record has the same lines.
TError TAreaEffect::Save(TAsciiOutFilter& filter) {
    filter << "TimeUntilNextProcess=" << mTimeUntilNextProcess << "\n";
    filter << "SourcePosition=" << mSourcePosition.x << "," << mSourcePosition.y << "," << mSourcePosition.z << "\n";
    for (const TContinuousAreaEffect* record : mContinuous) {
        filter << "ContinuousEffect\n";
        filter << "CharacterID=" << record->mCharacterID << "\n";
        for (int32_t scale = 0; scale < kAreaEffectScaleCount; ++scale)
            filter << "ScaleModifier=" << TEntBuildingBlock::AttributeName(scale) << "," << record->mAmounts[scale]
                   << "\n";
    }
    return TError(kErrOk);
}

// Fills the records without touching the characters. The amounts must therefore already be part of
// the characters' own values, because TakeBack will later subtract them.
TError TAreaEffect::Load(TAsciiInFilter& filter) {
    TContinuousAreaEffect* record = nullptr;
    for (;;) {
        // CharacterID and ScaleModifier are matched only once a ContinuousEffect line has made a
        // record, so their cases can use record without a null check. The first three names keep
        // the same order in both lists, so the case numbers hold for either.
        int key = record ? MatchKeyword(&filter, 5, "TimeUntilNextProcess", "SourcePosition", "ContinuousEffect",
                                        "CharacterID", "ScaleModifier")
                         : MatchKeyword(&filter, 3, "TimeUntilNextProcess", "SourcePosition", "ContinuousEffect");
        if (key < 0) break;
        switch (key) {
        case 0: ReadKeywordFloat(mTimeUntilNextProcess); break;
        case 1:
            // With a source, the next Process overwrites this position; without one, it is where
            // the effect stays.
            if (ReadKeywordVector(&mSourcePosition)) mSourcePositionLoaded = true;
            break;
        case 2:
            record = new TContinuousAreaEffect;
            // Handed to the owning list at once, so the record is freed with the effect even if
            // its following lines are bad.
            mContinuous.push_back(record);
            break;
        case 3: {
            int32_t id = 0;
            uint32_t value = 0;
            // Read as unsigned because an ID above 2147483647 does not fit the signed reader,
            // which serves only to report a failure.
            if (GetKeywordLine().ReadNextNumber(&value, nullptr, 0))
                record->mCharacterID = value;
            else
                ReadKeywordInteger(id); // reports the bad value
            break;
        }
        default: {
            TString value = GetKeywordLine().ReadValue();
            int comma = value.FindSubstring(",");
            // For "Health,-10" the comma is at index 6, so the name is the first 6 characters and
            // the number is read from index 7. Without a comma the scale stays -1 and the line is
            // refused before a number is read.
            int32_t scale = comma >= 0 ? TEntBuildingBlock::AttributeFromName(value.Left(comma).GetData()) : -1;
            float amount = 0.0f;
            if (scale < 0 || scale >= kAreaEffectScaleCount || !value.ReadNextNumber(&amount, nullptr, comma + 1))
                ReportKeywordError("a scale name and an amount were expected; the line is ignored");
            else
                record->mAmounts[scale] = amount;
            break;
        }
        }
    }
    return TError(kErrOk);
}

// --- State effects over characters ---

uint32_t GetAreaEffectIconID(int32_t scale, bool increase, bool continuous) {
    // Built once, on the first call, with four IDs per scale: bit 0 of mode means a decrease and
    // bit 1 a continuous change.
    static const uint32_t* ids = [] {
        static uint32_t table[kAreaEffectScaleCount * 4];
        for (int32_t i = 0; i < kAreaEffectScaleCount; ++i)
            for (int mode = 0; mode < 4; ++mode) {
                // The IDs are computed from these exact strings, so the spelling "Contineous" is
                // part of the key and changing it would give different IDs.
                std::string name = std::string("State") + TEntBuildingBlock::AttributeName(i) + "Small" +
                                   ((mode & 1) ? "Neg" : "") + ((mode & 2) ? "Contineous" : "");
                table[i * 4 + mode] = TResource::StrToID(name.c_str());
            }
        return table;
    }();
    if (scale < 0 || scale >= kAreaEffectScaleCount) return 0;
    // Must use the same layout as the table: scale 2, decreasing and continuous, is entry 2 * 4 +
    // 1 + 2 = 11.
    return ids[scale * 4 + (increase ? 0 : 1) + (continuous ? 2 : 0)];
}

void ShowAreaEffectIcon(TEntCharacter* character, int32_t scale, bool increase, bool continuous) {
    if (!continuous) {
        auto* minion = dynamic_cast<TEntMinion*>(character);
        if (minion && minion->GetTerrorTacticsProtection()) return;
    }
    TCharacterStateIndicator* indicator = EnsureCharacterStateIndicator(character);
    if (indicator) indicator->ShowIndicator(GetAreaEffectIconID(scale, increase, continuous), increase ? -1 : 1);
}

// The icon is found by its ID alone, so scale, increase and continuous must be the same as when it
// was shown.
void RemoveAreaEffectIcon(TEntCharacter* character, int32_t scale, bool increase, bool continuous) {
    TCharacterStateIndicator* indicator = GetCharacterStateIndicator(character);
    if (indicator) indicator->HideIndicator(GetAreaEffectIconID(scale, increase, continuous));
}
