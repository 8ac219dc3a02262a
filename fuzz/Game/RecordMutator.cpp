#include "fuzz/Game/RecordMutator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace fuzz::game {

namespace {

using TLines = std::vector<std::string>;
using TRange = std::pair<size_t, size_t>; // [first, last) of the lines

// --- The lines ---

TLines SplitLines(const std::string& text) {
    TLines lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string JoinLines(const TLines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

std::string Trimmed(const std::string& line) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

bool IsBlank(const std::string& line) { return Trimmed(line).empty(); }
bool IsSeparator(const std::string& line) { return Trimmed(line).rfind("---", 0) == 0; }

// A keyword line with no value: a flag ("Deleted") or the head of a block.
bool IsBare(const std::string& line) {
    const std::string text = Trimmed(line);
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) && text.find('=') == std::string::npos;
}

std::string KeyOf(const std::string& line) {
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
}

std::string ValueOf(const std::string& line) {
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
}

std::string WithValue(const std::string& line, const std::string& value) {
    return line.substr(0, line.find('=') + 1) + value;
}

bool IsInteger(const std::string& text) {
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    return at < text.size() && text.find_first_not_of("0123456789", at) == std::string::npos;
}

// An ID alone, or the first of a list of numbers ("AutoBuiltObject=14640,0,0,0").
std::string LeadingField(const std::string& value) { return value.substr(0, value.find(',')); }

bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

bool EndsWith(const std::string& text, const char* tail) {
    size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// A key whose value names an entity, an order or a description.
bool IsReferenceKey(const std::string& key) {
    static const char* const kTails[] = {"ID",     "Id",      "Object",   "Order",  "Minion", "Partner",
                                         "Target", "Cell",    "Entity",   "Leader", "Member", "Prisoner",
                                         "Owner",  "Victim",  "Henchman", "Staff",  "Tile",   "Character",
                                         "Holder", "Carrier", "Attacker", "Door",   "Room",   "Group"};
    for (const char* tail : kTails)
        if (EndsWith(key, tail)) return true;
    return false;
}

size_t Pick(std::mt19937& rng, size_t count) { return count ? rng() % count : 0; }

template <class T>
const T& PickOf(std::mt19937& rng, const std::vector<T>& values) {
    return values[Pick(rng, values.size())];
}

// The lines whose index satisfies the test.
template <class TTest>
std::vector<size_t> LinesWhere(const TLines& lines, TTest test) {
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (test(lines[i])) found.push_back(i);
    return found;
}

// --- The records of work under way ---

// The lines of what is under way when the game was saved: the blocks a bare
// line opens and an "End" line closes (an action queue, an interaction slot),
// the short blocks a bare line heads up to the end of its record (an effect
// running: "AreaEffect" and its clock) and the minion orders. Three in four
// mutations that pick a line pick among them when there are any: they are
// few among a level's lines, and the state a load must check most.
std::vector<bool> gUnderWay;
bool gFocused = false;

// A bare line, the key lines under it and then a record's "---" end, within
// a few lines.
size_t ShortHeadedBlockEnd(const TLines& lines, size_t head) {
    size_t end = head + 1;
    while (end < lines.size() && end - head <= 8 && !KeyOf(lines[end]).empty()) ++end;
    return end > head + 1 && end < lines.size() && IsSeparator(lines[end]) ? end : head;
}

void MarkUnderWay(const TLines& lines) {
    gUnderWay.assign(lines.size(), false);
    for (size_t head = 0; head < lines.size(); ++head) {
        const std::string name = Trimmed(lines[head]);
        if (!IsBare(lines[head])) continue;
        size_t end = head + 1;
        if (name == "MinionOrders") {
            while (end < lines.size() && !IsBlank(lines[end])) ++end;
        } else if (const size_t headed = ShortHeadedBlockEnd(lines, head); headed > head) {
            end = headed;
        } else {
            const std::string close = "End" + (name.rfind("Start", 0) == 0 ? name.substr(5) : name);
            // A whole entity list is not one record under way.
            while (end < lines.size() && end - head < 200 && Trimmed(lines[end]) != close) ++end;
            if (end >= lines.size() || Trimmed(lines[end]) != close) continue;
        }
        for (size_t i = head; i < end; ++i) gUnderWay[i] = true;
    }
}

// The candidates under way, when focused and there are any; else all.
std::vector<size_t> Focused(std::vector<size_t> candidates) {
    if (!gFocused) return candidates;
    std::vector<size_t> underWay;
    for (size_t i : candidates)
        if (i < gUnderWay.size() && gUnderWay[i]) underWay.push_back(i);
    return underWay.empty() ? candidates : underWay;
}

// A line's key, or the keyword of a bare line.
std::string NameOf(const std::string& line) {
    const std::string key = KeyOf(line);
    return key.empty() ? Trimmed(line) : key;
}

// One of the candidates, its key first picked among theirs: the keys of one
// record kind (a torture's phase, a queued action's state, a block an
// ability holds) come up as often as those every entity writes.
size_t PickByKey(const TLines& lines, const std::vector<size_t>& candidates, std::mt19937& rng) {
    std::vector<std::string> keys;
    for (size_t i : candidates) keys.push_back(NameOf(lines[i]));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::string key = PickOf(rng, keys);
    std::vector<size_t> ofKey;
    for (size_t i : candidates)
        if (NameOf(lines[i]) == key) ofKey.push_back(i);
    return PickOf(rng, ofKey);
}

// One of the candidates: three times in four by key (PickByKey), else any.
size_t PickLine(const TLines& lines, const std::vector<size_t>& candidates, std::mt19937& rng) {
    return rng() % 4 ? PickByKey(lines, candidates, rng) : PickOf(rng, candidates);
}

std::vector<size_t> AllLines(const TLines& lines) {
    return LinesWhere(lines, [](const std::string&) { return true; });
}

// --- The IDs the records name ---

struct TIDs {
    std::vector<std::string> mAll;     // every ID a reference or an own ID holds
    std::vector<std::string> mDeleted; // orders written "Deleted"
    long long mHighest = 0;
    // The kind of each record's own ID: the "...DescriptionID=" or
    // "...Type=" line that starts its record ("EntityDescriptionID=700",
    // "MinionOrderType=35"), so that a reference can be given the ID of a
    // record of another kind (a cell's ID turned into a crate's).
    std::map<std::string, std::string> mKindOf;
};

bool IsKindKey(const std::string& key) { return EndsWith(key, "DescriptionID") || EndsWith(key, "Type"); }

TIDs CollectIDs(const TLines& lines, const std::vector<std::string>& extra) {
    TIDs ids;
    std::set<std::string> seen(extra.begin(), extra.end());
    std::string lastOrderID, kind;
    bool ownIDRead = true;
    for (const std::string& line : lines) {
        const std::string key = KeyOf(line), value = ValueOf(line);
        if (key == "OrderID") lastOrderID = value;
        if (Trimmed(line) == "Deleted" && !lastOrderID.empty()) ids.mDeleted.push_back(lastOrderID);
        if (key.empty() || !IsInteger(LeadingField(value))) continue;
        if (IsKindKey(key)) {
            kind = key + "=" + value;
            ownIDRead = false;
        } else if (!ownIDRead && EndsWith(key, "ID")) {
            // The first ID line after the kind is the record's own.
            ids.mKindOf[value] = kind;
            ownIDRead = true;
            seen.insert(value);
        }
        if (IsReferenceKey(key)) seen.insert(LeadingField(value));
    }
    ids.mAll.assign(seen.begin(), seen.end());
    for (const std::string& id : ids.mAll) ids.mHighest = std::max(ids.mHighest, std::atoll(id.c_str()));
    return ids;
}

// An ID of a record of another kind than the one the value names now; any
// ID when the kind of neither is known.
std::string IDOfAnotherKind(const TIDs& ids, const std::string& value, std::mt19937& rng) {
    const auto kind = ids.mKindOf.find(value);
    std::vector<std::string> others;
    for (const auto& [id, itsKind] : ids.mKindOf)
        if (kind == ids.mKindOf.end() || itsKind != kind->second) others.push_back(id);
    return others.empty() ? PickOf(rng, ids.mAll) : PickOf(rng, others);
}

// A key whose value is a handle another record holds too at most once: an
// order an object, a slot or a door runs ("GuardOrder=", "InteractionOrderID="),
// an object a character works at ("InteractionObject=").
bool IsHandleKey(const std::string& key) {
    return key != "OrderID" && (EndsWith(key, "OrderID") || EndsWith(key, "Order") || EndsWith(key, "Object"));
}

std::string HandleFamily(const std::string& key) { return EndsWith(key, "Object") ? "Object" : "Order"; }

std::vector<size_t> HandleLines(const TLines& lines) {
    return LinesWhere(lines, [](const std::string& line) {
        const std::string key = KeyOf(line);
        return !key.empty() && IsHandleKey(key) && IsInteger(ValueOf(line));
    });
}

// --- The blocks ---

// A bare line and its end line: "X" ... "EndX", "StartX" ... "EndX".
bool PairedBlock(const TLines& lines, size_t head, TRange& block) {
    if (!IsBare(lines[head])) return false;
    std::string name = Trimmed(lines[head]);
    if (name.rfind("Start", 0) == 0) name = name.substr(5);
    const std::string end = "End" + name;
    for (size_t i = head + 1; i < lines.size(); ++i)
        if (Trimmed(lines[i]) == end) {
            block = {head, i + 1};
            return true;
        }
    return false;
}

// A bare line and the key lines under it ("AreaEffect" and its effect).
bool HeadedBlock(const TLines& lines, size_t head, TRange& block) {
    if (!IsBare(lines[head])) return false;
    size_t end = head + 1;
    while (end < lines.size() && !IsBare(lines[end]) && !IsSeparator(lines[end]) && !IsBlank(lines[end])) ++end;
    block = {head, end};
    return true;
}

// The lines between two blank lines (an entity's record in a level).
bool BlankBoundedBlock(const TLines& lines, size_t at, TRange& block) {
    if (IsBlank(lines[at])) return false;
    size_t first = at, last = at + 1;
    while (first > 0 && !IsBlank(lines[first - 1])) --first;
    while (last < lines.size() && !IsBlank(lines[last])) ++last;
    block = {first, last};
    return true;
}

// From a key line to the next line of the same key ("MinionOrderType=").
bool SameKeyBlock(const TLines& lines, size_t head, TRange& block) {
    const std::string key = KeyOf(lines[head]);
    if (key.empty()) return false;
    size_t end = head + 1;
    while (end < lines.size() && KeyOf(lines[end]) != key && !IsBlank(lines[end])) ++end;
    block = {head, end};
    return end > head + 1;
}

// The lines between two "---" ends, the closing one with them.
bool SectionBlock(const TLines& lines, size_t at, TRange& block) {
    size_t first = at, last = at;
    while (first > 0 && !IsSeparator(lines[first - 1])) --first;
    while (last < lines.size() && !IsSeparator(lines[last])) ++last;
    if (last < lines.size()) ++last;
    block = {first, last};
    return last > first;
}

// The blocks a bare line opens are looked for from the bare lines.
bool PickBlock(const TLines& lines, std::mt19937& rng, TRange& block) {
    using TFinder = bool (*)(const TLines&, size_t, TRange&);
    static const TFinder kFinders[] = {PairedBlock, HeadedBlock, BlankBoundedBlock, SameKeyBlock, SectionBlock};
    const std::vector<size_t> bare = Focused(LinesWhere(lines, IsBare));
    for (int attempt = 0; attempt < 16 && !lines.empty(); ++attempt) {
        const size_t kind = Pick(rng, std::size(kFinders));
        const size_t at = kind < 2 && !bare.empty() ? PickLine(lines, bare, rng) : Pick(rng, lines.size());
        if (kFinders[kind](lines, at, block) && block.second > block.first) return true;
    }
    return false;
}

// --- The mutations ---

void DropLine(TLines& lines, std::mt19937& rng, const TIDs&) {
    if (!lines.empty()) lines.erase(lines.begin() + long(PickLine(lines, Focused(AllLines(lines)), rng)));
}

// Half the time a bare line: a flag, or the head of a block read twice.
void RepeatLine(TLines& lines, std::mt19937& rng, const TIDs&) {
    if (lines.empty()) return;
    const std::vector<size_t> bare = Focused(LinesWhere(lines, IsBare));
    const size_t at = PickLine(lines, !bare.empty() && rng() % 2 ? bare : Focused(AllLines(lines)), rng);
    const size_t to = rng() % 2 ? at + 1 : Pick(rng, lines.size() + 1);
    lines.insert(lines.begin() + long(to), std::string(lines[at]));
}

void MoveLine(TLines& lines, std::mt19937& rng, const TIDs&) {
    if (lines.size() < 2) return;
    const size_t at = PickLine(lines, Focused(AllLines(lines)), rng);
    std::string line = lines[at];
    lines.erase(lines.begin() + long(at));
    lines.insert(lines.begin() + long(Pick(rng, lines.size() + 1)), line);
}

// A line copied into another record at the same place: after another line
// of the key that comes before it here (a second object naming the same
// order, a second holder of the same slot).
// Half the time the line is a handle (IsHandleKey).
void CopyLineToSibling(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    if (lines.size() < 2) return RepeatLine(lines, rng, ids);
    std::vector<size_t> handles = HandleLines(lines);
    handles.erase(std::remove(handles.begin(), handles.end(), size_t(0)), handles.end());
    const size_t at = !handles.empty() && rng() % 2 ? PickLine(lines, handles, rng) : 1 + Pick(rng, lines.size() - 1);
    const std::string before = KeyOf(lines[at - 1]).empty() ? Trimmed(lines[at - 1]) : KeyOf(lines[at - 1]);
    std::vector<size_t> places = LinesWhere(
        lines, [&](const std::string& line) { return (KeyOf(line).empty() ? Trimmed(line) : KeyOf(line)) == before; });
    places.erase(std::remove(places.begin(), places.end(), at - 1), places.end());
    if (places.empty()) return RepeatLine(lines, rng, ids);
    lines.insert(lines.begin() + long(PickOf(rng, places) + 1), std::string(lines[at]));
}

void DropBlock(TLines& lines, std::mt19937& rng, const TIDs&) {
    TRange block;
    if (PickBlock(lines, rng, block))
        lines.erase(lines.begin() + long(block.first), lines.begin() + long(block.second));
}

void RepeatBlock(TLines& lines, std::mt19937& rng, const TIDs&) {
    TRange block;
    if (!PickBlock(lines, rng, block)) return;
    TLines copy(lines.begin() + long(block.first), lines.begin() + long(block.second));
    const size_t to = rng() % 2 ? block.second : Pick(rng, lines.size() + 1);
    lines.insert(lines.begin() + long(to), copy.begin(), copy.end());
}

// A block nested in a record read twice in it: a bare line and some of the
// key lines under it ("AreaEffect" and its clock in an ability's or a
// building block's record), repeated right after them. The block ends where
// the record's own keys, those before its bare line, come back.
void RepeatNestedBlock(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    const std::vector<size_t> bare = Focused(LinesWhere(lines, IsBare));
    if (bare.empty()) return RepeatLine(lines, rng, ids);
    const size_t head = PickLine(lines, bare, rng);
    std::set<std::string> recordKeys;
    for (size_t i = head; i > 0 && head - i < 40;) {
        const std::string& line = lines[--i];
        if (IsBare(line) || IsBlank(line) || IsSeparator(line)) break;
        recordKeys.insert(KeyOf(line));
    }
    size_t end = head + 1;
    while (end < lines.size() && end - head <= 8 && !KeyOf(lines[end]).empty() && !recordKeys.count(KeyOf(lines[end])))
        ++end;
    const size_t last = head + 1 + Pick(rng, end - head);
    const TLines copy(lines.begin() + long(head), lines.begin() + long(last));
    lines.insert(lines.begin() + long(last), copy.begin(), copy.end());
}

// A key whose value is one of a few: a state, a phase, a kind, a stance, an
// index into a short list ("CombatState=", "Phase=", "SlotIndex=").
bool IsStateKey(const std::string& key) {
    static const char* const kTails[] = {"State", "Phase", "Type", "Mode", "Stage", "Kind", "Index"};
    for (const char* tail : kTails)
        if (EndsWith(key, tail)) return true;
    return false;
}

bool IsStateLine(const std::string& line) {
    const std::string key = KeyOf(line), value = ValueOf(line);
    return !key.empty() && IsStateKey(key) && IsInteger(value) && std::llabs(std::atoll(value.c_str())) < 64;
}

// The state one or two past where it was, or at a value outside the usual
// ones (a stance change to no stance, a torture back in a phase it left).
void MoveStateOutOfRange(std::string& line, std::mt19937& rng) {
    static const int kSteps[] = {-2, -1, 1, 2};
    static const char* const kOutside[] = {"-1", "3", "4", "9", "255"};
    const long long old = std::atoll(ValueOf(line).c_str());
    line = WithValue(line, rng() % 2 ? std::to_string(old + kSteps[Pick(rng, 4)])
                                     : std::string(kOutside[Pick(rng, std::size(kOutside))]));
}

// An entry of a list block read twice: the lines from a key line to the
// next line of that key (or the block's end) repeated after themselves, the
// key being the one the block's first entry starts with (an action queued
// twice, the copy waiting behind the first; an item held twice).
void RepeatListEntry(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    const std::vector<size_t> heads = Focused(LinesWhere(lines, IsBare));
    TRange block;
    for (int attempt = 0; attempt < 8 && !heads.empty(); ++attempt) {
        if (!PairedBlock(lines, PickLine(lines, heads, rng), block) || block.second - block.first < 3) continue;
        const size_t last = block.second - 1; // the end line
        const std::string key = KeyOf(lines[block.first + 1]);
        if (key.empty()) continue;
        std::vector<size_t> starts;
        for (size_t i = block.first + 1; i < last; ++i)
            if (KeyOf(lines[i]) == key) starts.push_back(i);
        const size_t start = PickOf(rng, starts);
        size_t end = start + 1;
        while (end < last && KeyOf(lines[end]) != key) ++end;
        const TLines copy(lines.begin() + long(start), lines.begin() + long(end));
        lines.insert(lines.begin() + long(end), copy.begin(), copy.end());
        // Half the time the copy is in another state than the first.
        std::vector<size_t> states;
        for (size_t i = end; i < end + copy.size(); ++i)
            if (IsStateLine(lines[i])) states.push_back(i);
        if (!states.empty() && rng() % 2) MoveStateOutOfRange(lines[PickOf(rng, states)], rng);
        return;
    }
    RepeatBlock(lines, rng, ids);
}

void MoveBlock(TLines& lines, std::mt19937& rng, const TIDs&) {
    TRange block;
    if (!PickBlock(lines, rng, block)) return;
    TLines moved(lines.begin() + long(block.first), lines.begin() + long(block.second));
    lines.erase(lines.begin() + long(block.first), lines.begin() + long(block.second));
    lines.insert(lines.begin() + long(Pick(rng, lines.size() + 1)), moved.begin(), moved.end());
}

std::vector<size_t> ReferenceLines(const TLines& lines) {
    return LinesWhere(lines, [](const std::string& line) {
        const std::string key = KeyOf(line);
        return !key.empty() && IsReferenceKey(key) && IsInteger(LeadingField(ValueOf(line)));
    });
}

// The line naming id in place of the ID it names (the rest of a list kept).
std::string WithReference(const std::string& line, const std::string& id) {
    const std::string value = ValueOf(line);
    return WithValue(line, id + value.substr(LeadingField(value).size()));
}

// A handle of the same family that another line holds: two holders of one
// order or object. False when no other line holds a different one.
bool TakeOtherHandle(TLines& lines, std::mt19937& rng) {
    const std::vector<size_t> handles = HandleLines(lines);
    if (handles.size() < 2) return false;
    const size_t at = PickLine(lines, handles, rng);
    const std::string key = KeyOf(lines[at]), family = HandleFamily(key);
    // Half the time a value a line of the same key holds (two slots, two
    // objects naming one order), else one of the family.
    const bool sameKey = rng() % 2;
    std::vector<std::string> values, ofKey;
    for (size_t i : handles) {
        if (HandleFamily(KeyOf(lines[i])) != family || ValueOf(lines[i]) == ValueOf(lines[at])) continue;
        values.push_back(ValueOf(lines[i]));
        if (KeyOf(lines[i]) == key) ofKey.push_back(ValueOf(lines[i]));
    }
    if (sameKey && !ofKey.empty()) values = ofKey;
    if (values.empty()) return false;
    lines[at] = WithValue(lines[at], PickOf(rng, values));
    return true;
}

// A record names another record's ID, half the time one of a record of
// another kind; a third of the time a handle that another record already
// holds.
void OtherID(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    if (rng() % 3 == 0 && TakeOtherHandle(lines, rng)) return;
    const std::vector<size_t> references = ReferenceLines(lines);
    if (references.empty() || ids.mAll.empty()) return;
    const size_t at = PickLine(lines, Focused(references), rng);
    const std::string now = LeadingField(ValueOf(lines[at]));
    lines[at] = WithReference(lines[at], rng() % 2 ? IDOfAnotherKind(ids, now, rng) : PickOf(rng, ids.mAll));
}

// A handle another record holds (TakeOtherHandle), else another ID.
void SharedHandle(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    if (!TakeOtherHandle(lines, rng)) OtherID(lines, rng, ids);
}

// A record names a deleted order, or nothing.
void DeletedOrMissingID(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    const std::vector<size_t> references = ReferenceLines(lines);
    if (references.empty()) return;
    const size_t at = PickLine(lines, Focused(references), rng);
    std::string value;
    if (!ids.mDeleted.empty() && rng() % 2) {
        value = PickOf(rng, ids.mDeleted);
    } else {
        static const char* const kMissing[] = {"0", "-1", "4294967295", "2147483647"};
        value = rng() % 2 ? std::to_string(ids.mHighest + 1 + long(Pick(rng, 100))) : kMissing[Pick(rng, 4)];
    }
    lines[at] = WithReference(lines[at], value);
}

// An order marked deleted, and a record that names it.
void MarkDeleted(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    const std::vector<size_t> orders =
        LinesWhere(lines, [](const std::string& line) { return KeyOf(line) == "OrderID"; });
    if (orders.empty()) return DeletedOrMissingID(lines, rng, ids);
    const size_t at = PickOf(rng, orders);
    const std::string id = ValueOf(lines[at]);
    lines.insert(lines.begin() + long(at) + 1, "Deleted");
    const std::vector<size_t> holders = LinesWhere(lines, [](const std::string& line) {
        const std::string key = KeyOf(line);
        return key != "OrderID" && (EndsWith(key, "OrderID") || EndsWith(key, "Order")) && IsInteger(ValueOf(line));
    });
    if (!holders.empty()) {
        const size_t holder = PickOf(rng, holders);
        lines[holder] = WithValue(lines[holder], id);
    }
}

// One number of a value ("1,2,3" has three) replaced.
std::string OutOfRangeValue(const std::string& value, std::mt19937& rng) {
    std::vector<std::pair<size_t, size_t>> numbers; // start, length
    for (size_t at = 0; at <= value.size();) {
        size_t end = value.find(',', at);
        if (end == std::string::npos) end = value.size();
        if (IsNumber(Trimmed(value.substr(at, end - at)))) numbers.push_back({at, end - at});
        at = end + 1;
    }
    if (numbers.empty()) return value;
    const auto [start, length] = PickOf(rng, numbers);
    const std::string old = Trimmed(value.substr(start, length));
    static const char* const kValues[] = {"-1",    "0",   "3",   "-2147483648", "2147483647",  "4294967295", "1e30",
                                          "-1e30", "nan", "inf", "256",         "99999999999", "-0.5"};
    std::string now = kValues[Pick(rng, std::size(kValues))];
    // A neighbour: one or two past either end of a small range (a phase, a state).
    static const int kSteps[] = {-2, -1, 1, 2};
    const bool small = IsInteger(old) && std::llabs(std::atoll(old.c_str())) < 16;
    if (rng() % (small ? 2 : 3) == 0 && IsInteger(old))
        now = std::to_string(std::atoll(old.c_str()) + kSteps[Pick(rng, 4)]);
    return value.substr(0, start) + now + value.substr(start + length);
}

void OutOfRange(TLines& lines, std::mt19937& rng, const TIDs&) {
    const std::vector<size_t> numeric = LinesWhere(lines, [](const std::string& line) {
        const std::string value = ValueOf(line).empty() ? Trimmed(line) : ValueOf(line);
        return std::any_of(value.begin(), value.end(), [](char c) { return std::isdigit(uint8_t(c)); });
    });
    if (numeric.empty()) return;
    const size_t at = PickLine(lines, Focused(numeric), rng);
    if (KeyOf(lines[at]).empty())
        lines[at] = OutOfRangeValue(Trimmed(lines[at]), rng); // a count on its own line
    else
        lines[at] = WithValue(lines[at], OutOfRangeValue(ValueOf(lines[at]), rng));
}

// A state of a record under way out of its range (MoveStateOutOfRange).
// Among all the numbers (OutOfRange) these few keys are seldom picked.
void StateOutOfRange(TLines& lines, std::mt19937& rng, const TIDs& ids) {
    const std::vector<size_t> states = LinesWhere(lines, IsStateLine);
    if (states.empty()) return OutOfRange(lines, rng, ids);
    MoveStateOutOfRange(lines[PickLine(lines, Focused(states), rng)], rng);
}

// A count made negative (or huge): "NumInteractionSlots=", a block's count line.
void NegativeCount(TLines& lines, std::mt19937& rng, const TIDs&) {
    const std::vector<size_t> counts = LinesWhere(lines, [](const std::string& line) {
        const std::string key = KeyOf(line);
        if (key.empty()) return IsInteger(Trimmed(line));
        return IsInteger(ValueOf(line)) && (key.rfind("Num", 0) == 0 || key.find("Count") != std::string::npos ||
                                            EndsWith(key, "s") || key.find("Size") != std::string::npos);
    });
    if (counts.empty()) return;
    static const char* const kCounts[] = {"-1", "-2", "-100000", "100000", "2147483647"};
    const size_t at = PickLine(lines, Focused(counts), rng);
    const std::string value = kCounts[Pick(rng, std::size(kCounts))];
    lines[at] = KeyOf(lines[at]).empty() ? value : WithValue(lines[at], value);
}

void EmptyValue(TLines& lines, std::mt19937& rng, const TIDs&) {
    const std::vector<size_t> keyed = LinesWhere(lines, [](const std::string& line) { return !KeyOf(line).empty(); });
    if (keyed.empty()) return;
    const size_t at = PickLine(lines, Focused(keyed), rng);
    lines[at] = WithValue(lines[at], "");
}

// A name the readers do not know: another case (their matches may care),
// cut short, lengthened, or a name from another key.
void UnknownName(TLines& lines, std::mt19937& rng, const TIDs&) {
    auto isName = [](const std::string& line) {
        const std::string value = ValueOf(line);
        return !value.empty() && !IsNumber(value) && std::isalpha(uint8_t(value[0]));
    };
    const std::vector<size_t> named = LinesWhere(lines, isName);
    if (named.empty()) return;
    const size_t at = PickLine(lines, Focused(named), rng);
    std::string value = ValueOf(lines[at]);
    switch (rng() % 6) {
    case 0:
        for (char& c : value) c = char(std::tolower(uint8_t(c)));
        break;
    case 4:
        value[0] =
            char(std::islower(uint8_t(value[0])) ? std::toupper(uint8_t(value[0])) : std::tolower(uint8_t(value[0])));
        break;
    case 1:
        for (char& c : value) c = char(std::toupper(uint8_t(c)));
        break;
    case 2: value = value.substr(0, value.size() / 2); break;
    case 3: value += "Zq"; break;
    case 5: value = ValueOf(lines[PickOf(rng, named)]); break;
    }
    lines[at] = WithValue(lines[at], value);
}

using TMutation = void (*)(TLines&, std::mt19937&, const TIDs&);

const TMutation kMutations[] = {
    DropLine,          RepeatLine,        MoveLine,    CopyLineToSibling, DropBlock,       RepeatBlock,
    RepeatNestedBlock, RepeatNestedBlock, MoveBlock,   OtherID,           OtherID,         DeletedOrMissingID,
    MarkDeleted,       OutOfRange,        OutOfRange,  StateOutOfRange,   StateOutOfRange, NegativeCount,
    EmptyValue,        UnknownName,       UnknownName, RepeatListEntry,   SharedHandle,
};

} // namespace

std::string MutateRecordText(const std::string& text, std::mt19937& rng, const std::vector<std::string>& extraIDs) {
    TLines lines = SplitLines(text);
    const int count = 1 + (rng() % 3 == 0 ? int(rng() % 3) : 0);
    for (int i = 0; i < count; ++i) {
        const TIDs ids = CollectIDs(lines, extraIDs);
        MarkUnderWay(lines);
        gFocused = rng() % 4 != 0;
        kMutations[Pick(rng, std::size(kMutations))](lines, rng, ids);
    }
    return JoinLines(lines);
}

size_t StoreMutation(const std::string& text, uint8_t* data, size_t maxSize) {
    const size_t size = std::min(text.size(), maxSize);
    std::memcpy(data, text.data(), size);
    return size;
}

size_t MutateRecordInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::mt19937 rng(seed);
    if (size == 0 || rng() % 6 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    return StoreMutation(MutateRecordText(std::string(reinterpret_cast<const char*>(data), size), rng), data, maxSize);
}

} // namespace fuzz::game
