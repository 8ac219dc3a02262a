/*
 * Drives the outdoor light from the game clock. Each Update either spends a thunder flash frame or
 * picks the day, night or blended colours, then turns the single key light along its arc. The
 * setters and console commands only store colours in the lighting; the next Update that shows no
 * flash passes them to the light. Light queries go to the session's light control as well as to
 * this lighting's own list. The record functions at namespace level reach the lighting through the
 * session and cope with there being none.
 */
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#include <cmath>
#include <numbers>

IMPLEMENT_CLASS_ID(TOutsideLighting)
IMPLEMENT_CLASS_DERIVATION_1(TOutsideLighting, TDiriVoviZadezade, "Visuals/Lighting/OutsideLighting")

namespace {

// Maps a 32-bit random word to 0..1 by dividing by 2^32, so 0x80000000 gives 0.5. The division is
// done in double; rounding to float afterwards can turn the very largest words into exactly 1.
float Fraction(uint32_t word) { return float(double(word) / 4294967296.0); }

// Night comes first in the arguments. The factors are used as given, without normalising, and
// alpha is set to 1 whatever the inputs hold.
TColourAlpha Mix(const TColourAlpha& night, float nf, const TColourAlpha& day, float df) {
    return TColourAlpha(nf * night.r + df * day.r, nf * night.g + df * day.g, nf * night.b + df * day.b, 1.0f);
}

// The light's phase in the debug log whenever it changes: day, dusk or dawn,
// night.
void LogPhase(const TGameClock& clock, const TColourAlpha& ambient) {
    // Starting at -1, which is no phase, makes the first call log. The value is static, so it is
    // shared by all outside lightings.
    static int logged = -1;
    // The transition is tested before day, so dawn and dusk get their own phase whichever side of
    // the day IsDay puts them on.
    int phase = clock.IsInTransition() ? 1 : clock.IsDay() ? 0 : 2;
    if (phase == logged) return;
    logged = phase;
    static const char* const kNames[3] = {"day", "dawn or dusk", "night"};
    TString line;
    line.SPrintf("Outside lighting: %s at %s, ambient (%.3f, %.3f, %.3f)\n", kNames[phase],
                 FormatGameClockDate(const_cast<TGameClock&>(clock).GetDate()).GetData(), double(ambient.r),
                 double(ambient.g), double(ambient.b));
    TracewellDebugPrintf("%s", line.GetData());
}

} // namespace

TOutsideLighting::TOutsideLighting() {
    // The light starts out pointing straight down with the day colour and no specular; the first
    // Update without a flash replaces all three.
    m_pKeyLight = new TInfiniteLight(TVector3(0.0f, 0.0f, -1.0f),
                                     TColour(m_DayDirectional.r, m_DayDirectional.g, m_DayDirectional.b),
                                     TColour(0.0f, 0.0f, 0.0f));
    AddLight(m_pKeyLight);
}

// The list is emptied before the light is destroyed, so it does not hold a pointer to a deleted
// light.
TOutsideLighting::~TOutsideLighting() {
    RemoveAllLights();
    DestroyLight(m_pKeyLight);
}

void TOutsideLighting::GetDaylightLighting(TColourAlpha& directional, TColourAlpha& ambient) const {
    directional = m_DayDirectional;
    ambient = m_DayAmbient;
}

void TOutsideLighting::GetNightTimeLighting(TColourAlpha& directional, TColourAlpha& ambient) const {
    directional = m_NightDirectional;
    ambient = m_NightAmbient;
}

// Only stores the pair. Nothing visible changes until Update runs SetColours.
void TOutsideLighting::SetDaylightLighting(const TColourAlpha& directional, const TColourAlpha& ambient) {
    m_DayDirectional = directional;
    m_DayAmbient = ambient;
}

void TOutsideLighting::SetNightTimeLighting(const TColourAlpha& directional, const TColourAlpha& ambient) {
    m_NightDirectional = directional;
    m_NightAmbient = ambient;
}

// The arc covers the middle 60 degrees of a half turn: progress 0 gives 60 degrees, 0.5 gives 90
// and 1 gives 120. The axis is y tilted about x, so it stays at right angles to the starting x
// vector. Day and night start from opposite ends and turn opposite ways, which mirrors x and
// leaves y and z equal. The rotated vector points at the sun or moon; negating it gives the
// direction of shining, whose x runs from -0.5 to 0.5 by day.
TVector3 TOutsideLighting::GetArcDirection(bool day, float progress) {
    float angle = (std::numbers::pi_v<float> - kArcLength) / 2.0f + progress * kArcLength;
    TMatrix43 tilt;
    tilt.MakeRotateX(kArcTilt);
    TVector3 axis;
    axis.SetMul(TVector3(0.0f, 1.0f, 0.0f), tilt);
    TMatrix43 rotation;
    rotation.MakeRotateAxis(axis, day ? -angle : angle);
    TVector3 v;
    v.SetMul(TVector3(day ? 1.0f : -1.0f, 0.0f, 0.0f), rotation);
    return TVector3(-v.x, -v.y, -v.z);
}

void TOutsideLighting::SetColours(const TColourAlpha& ambient, const TColourAlpha& directional) {
    SetAmbient(ambient);
    m_pKeyLight->SetDiffuse(directional);
    // Specular follows the directional colour, but with alpha fixed at 1.
    SetLightSpecular(m_pKeyLight, TColourAlpha(directional.r, directional.g, directional.b, 1.0f));
}

void TOutsideLighting::Update() {
    TGameClock& clock = GetGameClock();
    // Thunder sets the count to 2, so the next two updates take it to 1 and then 0, and at night
    // both show the flash. The early return keeps the clock's colours and arc from overwriting it;
    // the third update restores them. By day the count runs down without a flash.
    if (m_iFlashFrames != 0) {
        --m_iFlashFrames;
        if (!clock.IsDay()) {
            ShowFlash();
            return;
        }
    }
    if (clock.IsInTransition()) {
        float df = clock.GetDayFactor(), nf = clock.GetNightFactor();
        SetColours(Mix(m_NightAmbient, nf, m_DayAmbient, df), Mix(m_NightDirectional, nf, m_DayDirectional, df));
    } else if (clock.IsDay()) {
        SetColours(m_DayAmbient, m_DayDirectional);
    } else {
        SetColours(m_NightAmbient, m_NightDirectional);
    }
    LogPhase(clock, GetAmbient());
    bool day = clock.IsDay();
    // Day and night each have their own progress, so the one handed over must match the arc that
    // is chosen.
    SetLightDirection(m_pKeyLight, GetArcDirection(day, day ? clock.GetDayProgress() : clock.GetNightProgress()));
}

// Replaces the key light's direction and colours for one frame and leaves the ambient colour
// alone. Each call draws anew, so the two frames of a flash usually come from different
// directions.
void TOutsideLighting::ShowFlash() {
    TMTRand& random = GetGameRandom();
    float u1 = Fraction(random.iRand32());
    float u2 = Fraction(random.iRand32());
    // x and y each fall between -1 and -0.5 and z is -1, so the light shines downwards at a slant.
    // With both fractions 0, each component is about -0.577 after normalising.
    TVector3 d(u1 / 2.0f - 1.0f, u2 / 2.0f - 1.0f, -1.0f);
    d.SetNorm(d);
    // 0.707 is about the cosine of 45 degrees. A flash direction closer than that to the camera's
    // is turned round in x and y; z and the length stay as they were.
    if (d.GetDot(GetGameCamera().GetToDir()) > 0.707f) {
        d.x = -d.x;
        d.y = -d.y;
    }
    SetLightDirection(m_pKeyLight, d);
    const TColourAlpha flash(0.7f, 0.7f, 1.0f, 1.0f);
    m_pKeyLight->SetDiffuse(flash);
    SetLightSpecular(m_pKeyLight, flash);
}

// The sound plays by day as well; only the flash depends on night. The flash itself is left to the
// following updates.
void TOutsideLighting::Thunder() {
    m_iFlashFrames = 2;
    TMTRand& random = GetGameRandom();
    float w1 = Fraction(random.iRand32());
    float w2 = Fraction(random.iRand32());
    TVector3 position = SfxManager.GetListenerPosition();
    // Maps a fraction to -50..50 around the listener, so 0.75 gives +25. The second draw serves x
    // and the first y; swapping them would change where a given random sequence puts the sound.
    position.x += 50.0f * (2.0f * w2 - 1.0f);
    position.y += 50.0f * (2.0f * w1 - 1.0f);
    position.z += 20.0f;
    static const uint32_t kDay = TResource::StrToID("outside-day-thunder");
    static const uint32_t kNight = TResource::StrToID("outside-night-thunder");
    SfxManager.Play(GetGameClock().IsDay() ? kDay : kNight, position, 1.0f, 0.0f, -1, -1, -1);
}

// The caller's flag goes only to the session's light control, and goes unused when there is none.
// The query on this lighting's own list gets false either way.
void TOutsideLighting::PositionalQuery(const TVector3& position, float radius, bool flag) {
    if (TLightControl* dynamic = GetGameSession()->GetLightControl()) dynamic->PositionalQuery(position, radius, flag);
    TLightControl::PositionalQuery(position, radius, false);
}

void TOutsideLighting::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    if (TLightControl* dynamic = GetGameSession()->GetLightControl()) dynamic->PositionalQuery(minimum, maximum, flag);
    TLightControl::PositionalQuery(minimum, maximum, false);
}

TColourAlpha TOutsideLighting::GetReflectionColour() {
    if (!m_pKeyLight) return TColourAlpha(1.0f, 1.0f, 1.0f, 1.0f);
    const TColourAlpha& c = m_pKeyLight->GetDiffuse();
    // Rounds a channel to one of 256 steps: 0.9 becomes 230 / 255. The factor stays just under
    // 255.5 so that 1 rounds to 255 and not 256. Channels are expected within 0 to 1, because the
    // mask wraps larger results instead of clamping them.
    auto round8 = [](float v) { return float(uint32_t(std::lround(v * 255.499f)) & 0xFFu) / 255.0f; };
    return TColourAlpha(round8(c.r), round8(c.g), round8(c.b), 1.0f);
}

// Characters take the directional colour as their ambient, so they also pick up the flash colour
// during thunder.
TColourAlpha TOutsideLighting::GetCharacterAmbient() { return m_pKeyLight ? m_pKeyLight->GetDiffuse() : GetAmbient(); }

void GetOutsideLightingRecord(bool night, TColourAlpha& directional, TColourAlpha& ambient) {
    if (TOutsideLighting* outside = GetGameSession()->GetOutsideLighting()) {
        if (night)
            outside->GetNightTimeLighting(directional, ambient);
        else
            outside->GetDaylightLighting(directional, ambient);
        return;
    }
    // These repeat the member defaults of TOutsideLighting; change both together, or records
    // written without an outside lighting will differ from a fresh one.
    directional = night ? TColourAlpha(0.3f, 0.4f, 0.6f, 1.0f) : TColourAlpha(1.0f, 1.0f, 0.9f, 1.0f);
    ambient = night ? TColourAlpha(0.1f, 0.1f, 0.2f, 1.0f) : TColourAlpha(0.5f, 0.5f, 0.35f, 1.0f);
}

void SetOutsideLightingRecord(bool night, const TColourAlpha& directional, const TColourAlpha& ambient) {
    TOutsideLighting* outside = GetGameSession()->GetOutsideLighting();
    if (!outside) return;
    if (night)
        outside->SetNightTimeLighting(directional, ambient);
    else
        outside->SetDaylightLighting(directional, ambient);
}

// --- Console commands ---

namespace {

class TOutsideColourCommand : public TCCmd {
public:
    // The member pointer picks which of the four colours a command edits, so one class serves them
    // all. The lighting itself is looked up on each execution, since these objects are built at
    // program start and outlive any one session.
    TOutsideColourCommand(const char* name, const char* help, TColourAlpha TOutsideLighting::*colour)
        : TCCmd(name, help), mColour(colour) {}

    void Execute(const TText& arguments) override {
        TOutsideLighting* outside = GetGameSession()->GetOutsideLighting();
        if (!outside) return;
        // Starting from the current colour lets a channel without a readable number keep its
        // value: "0.2 0.3" changes red and green and leaves blue. Alpha is not touched.
        TColourAlpha colour = outside->*mColour;
        float* channels[3] = {&colour.r, &colour.g, &colour.b};
        int next = 0;
        // The position in next carries over from one read to the following one, so the numbers are
        // taken in the order red, green, blue.
        for (float* channel : channels) {
            float value = 0.0f;
            if (arguments.ReadNextNumber(&value, &next, next)) *channel = value;
        }
        outside->*mColour = colour;
    }

private:
    TColourAlpha TOutsideLighting::*mColour;
};

TOutsideColourCommand DaylightDirectional(
    "DaylightDirectional",
    "Sets the daylight directional colour values. Syntax: DaylightDirectional <r> <g> <b> (0-1 range).",
    &TOutsideLighting::m_DayDirectional);
TOutsideColourCommand
    DaylightAmbient("DaylightAmbient",
                    "Sets the daylight ambient colour values. Syntax: DaylightAmbient <r> <g> <b> (0-1 range).",
                    &TOutsideLighting::m_DayAmbient);
TOutsideColourCommand NightTimeDirectional(
    "NightTimeDirectional",
    "Sets the NightTime directional colour values. Syntax: NightTimeDirectional <r> <g> <b> (0-1 range).",
    &TOutsideLighting::m_NightDirectional);
TOutsideColourCommand
    NightTimeAmbient("NightTimeAmbient",
                     "Sets the NightTime ambient colour values. Syntax: NightTimeAmbient <r> <g> <b> (0-1 range).",
                     &TOutsideLighting::m_NightAmbient);

} // namespace
