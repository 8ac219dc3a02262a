/*
 * Carries blasts that are still spreading across a save and a load. WriteSpreadingBlasts turns
 * each running explosion into a TReadBlast and writes it as text. On load, ReadSpreadingBlast
 * checks one record at a time and queues it, and StartReadBlasts later turns the queue into
 * explosion effects. Two static lists hold the state between calls: blasts read but not yet
 * started, and blasts held because they could not be started. DiscardReadBlasts empties both, and
 * writer and reader share the same range checks.
 */
#include "DravexGame/Visuals/EmitterEffects/SavedBlasts.h"

#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

// A blast reaches each square of its 20 x 20 window once at most.
constexpr int32_t kMostSquares = TExplosion::kGridSize * TExplosion::kGridSize;
constexpr size_t kSquaresPerLine = 50;
// A start a little after the save's frame is the float of the start time
// rounded up; anything later is no start of a saved blast.
constexpr double kLatestStart = 1.0;

// One record in memory, used by the writer and the reader alike. The squares are column and row
// pairs in burning order, and hold only those not yet burnt.
struct TReadBlast {
    std::string effect;
    TVector3 centre{0.0f, 0.0f, 0.0f};
    float startTime = 0.0f;
    float damage = 0.0f;
    uint32_t scale = 0;
    int32_t burnt = 0;
    int32_t squaresToFill = 0;
    std::vector<std::pair<int32_t, int32_t>> squares;
};

std::vector<TReadBlast>& ReadBlasts() {
    static std::vector<TReadBlast> blasts;
    return blasts;
}

// The blasts a level read where no particle system runs (a tool that loads
// and saves): they cannot burn there, and a save writes them as they were.
std::vector<TReadBlast>& HeldBlasts() {
    static std::vector<TReadBlast> blasts;
    return blasts;
}

// What a blast may hold, for the writer and the reader alike: a damage
// that hurts, on a scale a character has, and squares left to burn.
bool IsSoundDamage(double damage, double scale) {
    // The scale is tested as a double because the reader casts it to uint32_t afterwards: 2
    // passes, while 2.5 and -1 are refused.
    return std::isfinite(damage) && damage > 0.0 && damage <= std::numeric_limits<float>::max() &&
           scale == std::floor(scale) && scale >= 0.0 && scale < double(kScaleCount);
}

bool IsSoundCount(double burnt, double squaresToFill) {
    // At least one square must remain: 3 burnt of 10 passes, 10 of 10 does not. The upper limit
    // makes the reader's later casts to int32_t fit.
    return burnt == std::floor(burnt) && squaresToFill == std::floor(squaresToFill) && burnt >= 0.0 &&
           squaresToFill >= 1.0 && squaresToFill <= double(std::numeric_limits<int32_t>::max()) &&
           burnt < squaresToFill;
}

// Tested before narrowing, since a finite double can still lie outside the range of a float.
bool IsFloat(double value) { return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max(); }

// The numbers after the keyword line's "=", separated by commas; false when
// the value is anything else or a number is not finite.
bool ValueNumbers(std::vector<double>& numbers) {
    // The list is cleared first, so callers can reuse one vector for several lines. "=3, 4" gives
    // 3 and 4, while "=3 4" fails for want of a comma and "=3," fails because no number follows
    // it. After a failure the list may still hold the numbers read before the bad one.
    numbers.clear();
    const char* text = GetKeywordText();
    const char* at = text ? std::strchr(text, '=') : nullptr;
    if (!at) return false;
    ++at;
    for (;;) {
        while (*at == ' ' || *at == '\t') ++at;
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at || !std::isfinite(value)) return false;
        numbers.push_back(value);
        at = end;
        while (*at == ' ' || *at == '\t') ++at;
        if (*at == '\0' || *at == '\r' || *at == '\n') return true;
        if (*at != ',') return false;
        ++at;
    }
}

// Takes what follows the first "=" without the blanks and line ends around it; spaces inside the
// name stay. A line without "=" gives an empty string, which the caller refuses.
std::string Trimmed(const char* text) {
    const char* at = text ? std::strchr(text, '=') : nullptr;
    std::string value = at ? at + 1 : "";
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// Appends the squares of one "BlastSquares" line; empty, or why it is
// refused.
std::string ReadSquares(TReadBlast& blast, std::set<std::pair<int32_t, int32_t>>& seen) {
    // The caller passes the same set for each line of a record, so a square repeated on a later
    // line is found too. The bounds are compared as doubles before the cast, so a huge number
    // cannot overflow an int32_t.
    std::vector<double> v;
    if (!ValueNumbers(v) || v.empty() || v.size() % 2 != 0) return "\"BlastSquares\" needs pairs of a column and a row";
    TWorldLayout& grid = GetWorldGrid();
    for (size_t i = 0; i < v.size(); i += 2) {
        const double column = v[i], row = v[i + 1];
        if (column != std::floor(column) || row != std::floor(row) || column < 0.0 || row < 0.0 ||
            column >= double(grid.GetWidth()) || row >= double(grid.GetHeight()))
            return "\"BlastSquares\" names a square outside the grid";
        if (!seen.emplace(int32_t(column), int32_t(row)).second) return "\"BlastSquares\" names a square twice";
        blast.squares.emplace_back(int32_t(column), int32_t(row));
    }
    // Checked against the total so far, not this line alone. With 30 burnt of 50 to fill, 20
    // squares pass and a 21st is refused. The sum is made in 64 bits because both counts may be
    // near the int32_t limit.
    if (int64_t(blast.squares.size()) > kMostSquares ||
        int64_t(blast.burnt) + int64_t(blast.squares.size()) > int64_t(blast.squaresToFill))
        return "\"BlastSquares\" holds more squares than the blast has left to fill";
    return {};
}

void WriteRecord(TAsciiOutFilter& out, const TReadBlast& blast) {
    out.SPrintf("PendingBlast=%s\n", blast.effect.c_str());
    // To the float's last bit: the window of the blast is found from it.
    out.SPrintf("BlastCentre=%.9g,%.9g,%.9g\n", double(blast.centre.x), double(blast.centre.y), double(blast.centre.z));
    // The start goes out as an age, not as a clock time, so it still fits when the loading game's
    // clock stands elsewhere.
    WriteGameTimeAge(&out, "BlastStart", blast.startTime);
    out.SPrintf("BlastDamage=%.9g,%u\n", double(blast.damage), unsigned(blast.scale));
    out.SPrintf("BlastBurnt=%d,%d\n", int(blast.burnt), int(blast.squaresToFill));
    // 120 squares become three lines of 50, 50 and 20. The reader appends them in turn, which
    // keeps the burning order.
    for (size_t first = 0; first < blast.squares.size(); first += kSquaresPerLine) {
        std::string line = "BlastSquares=";
        for (size_t i = first; i < std::min(blast.squares.size(), first + kSquaresPerLine); ++i)
            line += (i > first ? "," : "") + std::to_string(blast.squares[i].first) + "," +
                    std::to_string(blast.squares[i].second);
        line += "\n";
        out.Write(line.data(), int(line.size()));
    }
}

} // namespace

void WriteSpreadingBlasts(TAsciiOutFilter& out) {
    // Held blasts are written even without a particle system; that is how a tool that loads and
    // saves a level keeps them.
    for (const TReadBlast& held : HeldBlasts()) WriteRecord(out, held);
    if (!ParticleSystemManager) return;
    for (TParticleEmitterBase* emitter : ParticleSystemManager->GetEmitters()) {
        const auto* blast = dynamic_cast<const TExplosion*>(emitter);
        if (!blast || blast->IsFinished() || !blast->m_pExplosionParameters) continue;
        const TExplosionParameters& k = *blast->m_pExplosionParameters;
        // Squares before the cursor have been dealt with: 12 squares with the cursor at 5 leave 7.
        // The test below also keeps this number within what the reader accepts, so a blast written
        // here is not refused on load for its count.
        const int32_t left = int32_t(blast->m_BurntSquares.size()) - blast->m_iBurntCursor;
        const char* name = k.m_sEffectName.GetData();
        const TVector3& centre = blast->m_vPosition;
        // A blast of no damage is a look; one its type cannot name is no
        // blast a load could make again.
        if (left <= 0 || !name || !*name || !IsSoundDamage(k.fDamage, k.eDamageScale) ||
            !IsSoundCount(blast->m_iBurntCount, k.iSquaresToFill) || left > k.iSquaresToFill - blast->m_iBurntCount ||
            !IsFloat(centre.x) || !IsFloat(centre.y) || !IsFloat(centre.z))
            continue;
        TReadBlast record;
        record.effect = name;
        record.centre = centre;
        record.startTime = blast->m_fStartTime;
        record.damage = k.fDamage;
        record.scale = k.eDamageScale;
        record.burnt = blast->m_iBurntCount;
        record.squaresToFill = k.iSquaresToFill;
        // Starting at the cursor leaves out the burnt squares, so a resumed blast does not burn
        // them a second time.
        for (int32_t i = blast->m_iBurntCursor; i < int32_t(blast->m_BurntSquares.size()); ++i) {
            int column = 0, row = 0;
            blast->m_BurntSquares[size_t(i)]->GetCoords(column, row);
            record.squares.emplace_back(column, row);
        }
        WriteRecord(out, record);
    }
}

std::string ReadSpreadingBlast(TAsciiInFilter& in) {
    // The grid must exist first because ReadSquares checks each square against its width and
    // height.
    if (!HasWorldGrid() || !GetWorldGrid().HasGrid()) return "a blast before the grid (\"GridDimensions\")";
    TReadBlast blast;
    blast.effect = Trimmed(GetKeywordText());
    if (blast.effect.empty()) return "\"PendingBlast\" names no effect type";
    std::vector<double> v;
    // True when the wanted keyword comes next. The record has a fixed order, and BlastBurnt has to
    // come before BlastSquares because ReadSquares measures the squares against its two counts.
    auto next = [&in](const char* key) { return MatchKeyword(&in, 1, key) == 0; };

    if (!next("BlastCentre")) return "\"BlastCentre\" expected in the blast's record";
    if (!ValueNumbers(v) || v.size() != 3 || !IsFloat(v[0]) || !IsFloat(v[1]) || !IsFloat(v[2]))
        return "\"BlastCentre\" needs three numbers";
    blast.centre = TVector3(float(v[0]), float(v[1]), float(v[2]));

    if (!next("BlastStart")) return "\"BlastStart\" expected in the blast's record";
    if (!ValueNumbers(v) || v.size() != 1 || !IsFloat(v[0]) || v[0] < -kLatestStart)
        return "\"BlastStart\" needs the age of the blast's start in seconds";
    // Turns the age back into a time on this game's clock: an age of 0.5 read at frame time 100
    // gives a start of 99.5. A slightly negative age gives a start just ahead of the clock.
    blast.startTime = float(GetGameTimer().GetFrameTimeSeconds() - v[0]);

    if (!next("BlastDamage")) return "\"BlastDamage\" expected in the blast's record";
    if (!ValueNumbers(v) || v.size() != 2 || !IsSoundDamage(v[0], v[1]))
        return "\"BlastDamage\" needs a damage above 0 and a scale from 0 to 4";
    blast.damage = float(v[0]);
    blast.scale = uint32_t(v[1]);

    if (!next("BlastBurnt")) return "\"BlastBurnt\" expected in the blast's record";
    if (!ValueNumbers(v) || v.size() != 2 || !IsSoundCount(v[0], v[1]))
        return "\"BlastBurnt\" needs the squares burnt, fewer than the squares to fill, and that count";
    blast.burnt = int32_t(v[0]);
    blast.squaresToFill = int32_t(v[1]);

    std::set<std::pair<int32_t, int32_t>> seen;
    while (next("BlastSquares"))
        if (std::string why = ReadSquares(blast, seen); !why.empty()) return why;
    if (blast.squares.empty()) return "\"BlastSquares\" expected in the blast's record";
    // The blast is queued only after every check has passed, so a refused record leaves nothing
    // behind.
    ReadBlasts().push_back(std::move(blast));
    return {};
}

void StartReadBlasts() {
    std::vector<TReadBlast> blasts;
    // The swap empties the queue before anything starts, so a second call cannot start the same
    // blasts again.
    blasts.swap(ReadBlasts());
    if (blasts.empty()) return;
    if (!ParticleSystemManager || !HasWorldGrid()) {
        TracewellDebugPrintf("Level load: %d saved blasts held: no particle system\n", int(blasts.size()));
        // This replaces the blasts held earlier; it does not add to them.
        HeldBlasts() = std::move(blasts);
        return;
    }
    TWorldLayout& grid = GetWorldGrid();
    for (const TReadBlast& blast : blasts) {
        // The tiles are looked up only now, from the stored coordinates, and stay in burning
        // order. A coordinate without a tile is left out.
        std::vector<TGridTile*> squares;
        for (const auto& [column, row] : blast.squares)
            if (TGridTile* tile = grid.GetTile(column, row)) squares.push_back(tile);
        auto* effect = new TSFXExplosion;
        // Type, centre and damage are all set before Resume is called with the progress and the
        // squares left.
        effect->m_sEffectType = blast.effect.c_str();
        effect->m_uEffectType = TResource::StrToID(blast.effect.c_str());
        effect->m_vPosition = blast.centre;
        effect->SetDamage(blast.scale, blast.damage);
        effect->Resume(blast.startTime, blast.squaresToFill, blast.burnt, squares);
        if (effect->IsFinished())
            TracewellDebugPrintf("Level load: the saved blast of \"%s\" not resumed: no explosion of that type\n",
                                 blast.effect.c_str());
    }
}

void DiscardReadBlasts() {
    // Both lists are static and outlive a level, so without this the blasts of one load would turn
    // up in the next.
    ReadBlasts().clear();
    HeldBlasts().clear();
}
