/*
 * Keeps one clock for the whole process that can be frozen, moved forward and thawed, and turns a
 * lamp's text fields into a fixed-layout record. While the clock runs, a reading is the steady
 * clock plus an offset; while it is frozen, the reading is a stored value. Freezing and thawing
 * convert one form into the other, so the time carries on without a jump. The conversion shares no
 * state with the clock: it cuts the text into items and lets a table decide where each value is
 * written.
 */
#include "Middleware/Granny/Granny.h"
#include "Middleware/Granny/GrannyConvert.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct TSystemClock {
    std::mutex lock;
    bool frozen = false;
    int64_t frozenAt = 0; // the reading while frozen
    int64_t offset = 0;   // added to the steady clock while running
};

// A function-local static is built on the first call, and the language makes that safe even when
// several threads arrive at once.
TSystemClock& Clock() {
    static TSystemClock clock;
    return clock;
}

int64_t SteadyNanoseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// The caller must already hold clock.lock. The mutex is not recursive, so taking it again here
// would deadlock.
int64_t ReadLocked(TSystemClock& clock) { return clock.frozen ? clock.frozenAt : SteadyNanoseconds() + clock.offset; }

} // namespace

void GrannyGetSystemSeconds(granny_system_clock* result) {
    if (!result) return;
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    result->Nanoseconds = ReadLocked(clock);
}

// The readings are subtracted as integers before scaling, so large time stamps lose no precision:
// a gap of 1500000000 gives 1.5. A null argument gives 0.
float GrannyGetSecondsElapsed(const granny_system_clock* start, const granny_system_clock* end) {
    if (!start || !end) return 0.0f;
    return static_cast<float>(static_cast<double>(end->Nanoseconds - start->Nanoseconds) * 1e-9);
}

void GrannyFreezeSystemClock() {
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    if (clock.frozen) return;
    // Read before the flag is set; afterwards ReadLocked would return the old frozenAt.
    clock.frozenAt = ReadLocked(clock);
    clock.frozen = true;
}

void GrannyAdvanceSystemClock(double seconds) {
    // Written as a negated test so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0.0)) return;
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    // Adding 0.5 rounds to the nearest nanosecond: 1.6 ns becomes 2, not 1.
    int64_t step = static_cast<int64_t>(seconds * 1e9 + 0.5);
    if (clock.frozen)
        clock.frozenAt += step;
    else
        clock.offset += step;
}

void GrannyThawSystemClock() {
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    // Thawing a running clock would otherwise set its offset from an outdated frozenAt.
    if (!clock.frozen) return;
    // Makes the next reading continue from frozenAt: frozen at 500 with the steady clock at 800
    // gives -300, so at 810 the clock reads 510.
    clock.offset = clock.frozenAt - SteadyNanoseconds();
    clock.frozen = false;
}

namespace {

struct TLightField {
    const char* mName;
    size_t mOffset;
    bool mInteger;
    int mCount;
};

// Names match exactly, case and spaces included. The integer flag must agree with the member's
// type, because the value is copied in as raw bytes.
const TLightField kLightFields[] = {
    {"Type", offsetof(granny_light_record, Type), true, 1},
    {"Intensity", offsetof(granny_light_record, Intensity), false, 1},
    {"Color", offsetof(granny_light_record, Color), false, 3},
    {"Affect Diffuse", offsetof(granny_light_record, AffectDiffuse), true, 1},
    {"Affect Specular", offsetof(granny_light_record, AffectSpecular), true, 1},
    {"Use Near Attenuation", offsetof(granny_light_record, UseNearAttenuation), true, 1},
    {"Use Far Attenuation", offsetof(granny_light_record, UseFarAttenuation), true, 1},
    {"Near Attenuation Start", offsetof(granny_light_record, NearAttenuationStart), false, 1},
    {"Near Attenuation End", offsetof(granny_light_record, NearAttenuationEnd), false, 1},
    {"Far Attenuation Start", offsetof(granny_light_record, FarAttenuationStart), false, 1},
    {"Far Attenuation End", offsetof(granny_light_record, FarAttenuationEnd), false, 1},
    {"FallOff", offsetof(granny_light_record, FallOff), false, 1},
    {"HotSpot", offsetof(granny_light_record, HotSpot), false, 1},
    {"Target Distance", offsetof(granny_light_record, TargetDistance), false, 1},
};

void ReadLightField(const std::string& item, granny_light_record* out) {
    size_t equals = item.find('=');
    if (equals == std::string::npos) return;
    std::string name = item.substr(0, equals);
    for (const TLightField& field : kLightFields) {
        if (name != field.mName) continue;
        char* at = reinterpret_cast<char*>(out) + field.mOffset;
        const char* value = item.c_str() + equals + 1;
        if (field.mInteger) {
            int32_t number = int32_t(std::strtol(value, nullptr, 10));
            std::memcpy(at, &number, sizeof number);
            return;
        }
        // A short list leaves the rest 0: "1|0.5" stores 1 and 0.5, then the third read converts
        // nothing, stores 0 and stops.
        for (int i = 0; i < field.mCount; ++i) {
            char* end = nullptr;
            float number = std::strtof(value, &end);
            std::memcpy(at + i * sizeof(float), &number, sizeof number);
            if (end == value) break;
            value = *end == '|' ? end + 1 : end;
        }
        return;
    }
}

} // namespace

bool GrannyConvertSingleObject(const char* data, granny_light_record* out) {
    if (!out) return false;
    // Cleared before the data check, so even a failed call leaves a zeroed record.
    std::memset(out, 0, sizeof *out);
    if (!data) return false;
    std::string text(data);
    // For "a=1;b=2" the items start at 0 and 4, and the next start, 8, is past the size of 7.
    // Empty text makes one empty item, which is skipped, and still returns true.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        ReadLightField(text.substr(start, end - start), out);
        start = end + 1;
    }
    return true;
}
