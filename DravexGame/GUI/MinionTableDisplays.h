#pragma once
// The number displays of the minion-management table: rows of digit models
// standing at dummies of the table or of a toy box, whose textures a model
// number display swaps; and the blink of the minion limit's display.
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Gui3DScene.h"

#include <cstdint>
#include <vector>

// One digit of a table display.
class TTableDigitModel : public TGui3DModel, public TDigitModel {
public:
    TTableDigitModel(TGui3DScene* scene, TElementClump* clump) : TGui3DModel(scene, clump, "") {}
    TElementClump* GetDigitClump() override { return GetClump(); }
    void SetDigitVisible(bool visible) override { SetVisible(visible); }
};

// A display with leading zeros whose digits stand at the parent model's
// dummies "<prefix>NN", NN running from first for count dummies, the first
// the highest digit. A dummy the parent lacks gets no digit. With a group
// the group holds the digits; otherwise the display takes them out of the
// scene when it goes.
class TTableNumberDisplay {
public:
    TTableNumberDisplay(TGui3DScene* scene, const TGui3DModel& parent, const char* prefix, int first, int count,
                        uint32_t toolTipID, TGui3DModelGroup* group);
    ~TTableNumberDisplay();
    TTableNumberDisplay(const TTableNumberDisplay&) = delete;
    TTableNumberDisplay& operator=(const TTableNumberDisplay&) = delete;

    // Shows the value in the stem's digits; a new stem redraws every digit.
    void Show(int64_t value, const char* stem);
    const TModelNumberDisplay& GetDisplay() const { return mDisplay; }
    const std::vector<TTableDigitModel*>& GetDigits() const { return mDigits; }

private:
    TModelNumberDisplay mDisplay;
    std::vector<TTableDigitModel*> mDigits;
    bool mGrouped;
};

// The stems of the table's displays.
extern const char* const kPlainDigits;
extern const char* const kWarningDigits;
extern const char* const kShortDigits;

// The minion limit's blink. While the limit is reached the timer starts at
// 10 seconds and runs down; the stem is the warning one in the second half
// of each second and plain otherwise, and stays the warning one once the
// timer has run out. When the limit is no longer reached the timer goes
// back to -1 and the stem to plain.
class TLimitBlink {
public:
    static constexpr float kBlinkSeconds = 10.0f;

    const char* Update(bool limitReached, float frameSeconds);
    float GetTimer() const { return mTimer; }

private:
    float mTimer = -1.0f;
};
