/*
 * Places rows of digit models at numbered dummies and feeds them numbers and texture stems. The
 * constructor gathers the digits once, and Show then passes on only what changed. TLimitBlink
 * holds just a timer and answers with a stem, which its caller hands to Show.
 */
#include "DravexGame/GUI/MinionTableDisplays.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const kPlainDigits = "Numbers_D";
const char* const kWarningDigits = "Numbers_E";
const char* const kShortDigits = "Numbers_F";

namespace {

constexpr const char* kDigitModel = "MinManage_NumberDisplay.gr2";

} // namespace

TTableNumberDisplay::TTableNumberDisplay(TGui3DScene* scene, const TGui3DModel& parent, const char* prefix, int first,
                                         int count, uint32_t toolTipID, TGui3DModelGroup* group)
    : mGrouped(group != nullptr) {
    const TElementClump* clump = parent.GetClump();
    // First 3 and count 2 look for the prefix followed by 03 and 04.
    for (int n = first; n < first + count; ++n) {
        char dummy[64];
        std::snprintf(dummy, sizeof dummy, "%s%02d", prefix, n);
        const int32_t index = clump ? clump->GetDummyIndex(dummy) : -1;
        if (index < 0) continue;
        TVector3 at = parent.GetPosition();
        clump->GetDummyPos(index, at);
        auto* geometry = new TElementClump;
        geometry->AddGeometry(kDigitModel, 0);
        auto* digit = new TTableDigitModel(scene, geometry);
        digit->SetPickMode(TGui3DModel::Pickable);
        digit->SetToolTipID(toolTipID);
        digit->SetPosition(at);
        if (group) group->AddModel(digit);
        mDigits.push_back(digit);
    }
    // The display counts from the units, the dummies from the highest digit.
    TLibVector<TDigitModel*> models;
    // Digits at 03 and 04 are handed over as 04, 03, so the number 27 puts its 7 at 04.
    for (auto it = mDigits.rbegin(); it != mDigits.rend(); ++it) models.push_back(*it);
    mDisplay.mLeadingZeros = true;
    mDisplay.SetModels(models, kPlainDigits);
}

TTableNumberDisplay::~TTableNumberDisplay() {
    if (mGrouped) return;
    for (TTableDigitModel* digit : mDigits) digit->RemoveFromScene();
}

void TTableNumberDisplay::Show(int64_t value, const char* stem) {
    const int32_t changes = mDisplay.GetStemChanges();
    mDisplay.SetTextureStem(stem);
    // Comparing the stem counter lets an unchanged number redraw in a new stem, as when a target
    // is lowered to the current count.
    if (value != mDisplay.GetValue() || changes != mDisplay.GetStemChanges()) mDisplay.SetValue(value);
}

const char* TLimitBlink::Update(bool limitReached, float frameSeconds) {
    if (!limitReached) {
        mTimer = -1.0f;
        return kPlainDigits;
    }
    // Only a negative timer starts the blink; 0 means run out and does not start it again.
    if (mTimer < 0.0f) mTimer = kBlinkSeconds;
    if (mTimer > 0.0f) mTimer = std::max(mTimer - frameSeconds, 0.0f);
    if (mTimer <= 0.0f) return kWarningDigits;
    // A timer of 9.9 gives the warning stem, 9.4 the plain one.
    return mTimer - std::floor(mTimer) > 0.5f ? kWarningDigits : kPlainDigits;
}
