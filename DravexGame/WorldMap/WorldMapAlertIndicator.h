#pragma once
// The world-map alert on the main interface bar: "m_WDIndicator[2]" and the
// number "m_WDDeaths" show the minions lost abroad, fading out over two
// seconds after the last loss; "m_WDIndicator[1]" pulses once every two
// seconds while acts of infamy run ("m_WDIndicator[0]" shows with it). The
// indicator is an invisible control of the bar that makes the four controls
// beside itself and updates them each frame of the bar; one is registered
// at a time, and the loss counter lives on without it. The running acts are
// counted from the acts themselves, so a loaded running act counts too.
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TWorldMapAlertIndicator : public TControl {
public:
    static constexpr float kFadeSeconds = 2.0f;

    TWorldMapAlertIndicator();
    // Unregisters and sets the loss counter to 0.
    ~TWorldMapAlertIndicator() override;
    TWorldMapAlertIndicator(const TWorldMapAlertIndicator&) = delete;
    TWorldMapAlertIndicator& operator=(const TWorldMapAlertIndicator&) = delete;

    // Makes the icons and the text as controls of the parent (the bar).
    void Bind(TGuiElement* parent, TGuiController* controller);
    void Update() override;
    // Starts the fade again and shows the total lost.
    void LossesAdded(int32_t total);

    TSimpleIcon& GetIcon(int index) { return mIcons[index]; }
    TStatic& GetDeaths() { return mDeaths; }
    float GetFadeTime() const { return mFadeTime; }

private:
    TGuiElement* mBoundTo = nullptr;
    TSimpleIcon mIcons[3];
    TStatic mDeaths;
    float mFadeTime = 0.0f;
};

// Attrition's losses abroad, shown until the fade ends.
void AddWorldAttritionLosses(int32_t losses);
int32_t GetWorldAttritionLossesToAnnounce();
