/*
 * Turns a model file's text into a list of typed lines and keeps each result for reuse.
 * ParseModelText looks the text up in a shared table; on a miss ParseLines cuts it into lines and
 * ParseLine matches each against the known keys. Lines with an unknown key or too few numbers are
 * dropped without an error, and the rest keep their order.
 */
#include "Middleware/TarnGraphics/ModelText.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// The numbers of a comma-separated list; as many as were found.
int ReadNumbers(const char* text, float* values, int count) {
    // Anything between a number and the next comma is skipped, so "1.5x,2" gives 1.5 and 2. An
    // empty item ends the reading: "1,,3" gives only 1.
    int found = 0;
    while (found < count && text && *text) {
        char* end = nullptr;
        values[found] = std::strtof(text, &end);
        // The value was already stored as 0 by now, though it is not counted; the Radius case
        // relies on this.
        if (end == text) break;
        ++found;
        text = std::strchr(end, ',');
        if (text) ++text;
    }
    return found;
}

// A line shorter than the key compares unequal, so no length check is needed.
bool StartsWith(const std::string& line, const char* key) { return line.compare(0, std::strlen(key), key) == 0; }

// One line as the reader sees it; false for a line it ignores.
bool ParseLine(const std::string& line, TModelLine& out) {
    if (StartsWith(line, "Radius=")) {
        // The reader writes the radius whenever there is text after the
        // key, as 0 when it is no number.
        out.mKind = TModelLine::Radius;
        ReadNumbers(line.c_str() + 7, out.mValues, 1);
        // "Radius=abc" gives count 1 and value 0; a bare "Radius=" gives count 0 but is still kept
        // as a line.
        out.mCount = line.size() > 7 ? 1 : 0;
        return true;
    }
    if (StartsWith(line, "Bounds=")) {
        out.mKind = TModelLine::Bounds;
        // Fewer than six numbers rejects the line; the partly filled record is then discarded by
        // ParseLines.
        return (out.mCount = ReadNumbers(line.c_str() + 7, out.mValues, 6)) == 6;
    }
    if (StartsWith(line, "Mesh=")) {
        out.mKind = TModelLine::Mesh;
        out.mText = line.substr(5);
        return true;
    }
    if (StartsWith(line, "Flags=")) {
        out.mKind = TModelLine::Flags;
        // The digits are hexadecimal, with or without 0x: "Flags=1F" gives 31.
        out.mFlags = uint32_t(std::strtoul(line.c_str() + 6, nullptr, 16));
        return true;
    }
    if (StartsWith(line, "Texture=")) {
        out.mKind = TModelLine::Texture;
        out.mText = line.substr(8);
        return true;
    }
    if (StartsWith(line, "Vertex=")) {
        out.mKind = TModelLine::Vertex;
        return (out.mCount = ReadNumbers(line.c_str() + 7, out.mValues, 6)) == 6;
    }
    if (StartsWith(line, "Dummy=")) {
        // The name runs to the sixth comma from the end, so it may hold
        // commas of its own.
        std::string rest = line.substr(6);
        size_t comma = rest.size();
        // Each pass steps back one comma. For "a,b,1,2,3,0,0,1" the sixth from the end is the one
        // after "b", so the name is "a,b". Stopping at position 0 keeps comma - 1 from wrapping
        // round.
        for (int i = 0; i < 6 && comma != std::string::npos && comma > 0; ++i) comma = rest.rfind(',', comma - 1);
        if (comma == std::string::npos || ReadNumbers(rest.c_str() + comma + 1, out.mValues, 6) != 6) return false;
        out.mKind = TModelLine::Dummy;
        out.mText = rest.substr(0, comma);
        return true;
    }
    if (StartsWith(line, "DummyData=")) {
        std::string rest = line.substr(10);
        // The split is at the first comma, so the data may hold commas but the name may not:
        // "crate,a,b" gives "crate" and "a,b".
        size_t comma = rest.find(',');
        if (comma == std::string::npos) return false;
        out.mKind = TModelLine::DummyData;
        out.mText = rest.substr(0, comma);
        out.mData = rest.substr(comma + 1);
        return true;
    }
    if (StartsWith(line, "Animation=")) {
        out.mKind = TModelLine::Animation;
        out.mText = line.substr(10);
        return true;
    }
    if (StartsWith(line, "AnimEvent=")) {
        out.mKind = TModelLine::AnimEvent;
        out.mText = line.substr(10);
        return true;
    }
    if (StartsWith(line, "Bone=")) {
        out.mKind = TModelLine::Bone;
        out.mText = line.substr(5);
        return true;
    }
    if (StartsWith(line, "SwitchDistance=")) {
        out.mKind = TModelLine::SwitchDistance;
        return (out.mCount = ReadNumbers(line.c_str() + 15, out.mValues, 1)) == 1;
    }
    // This is a whole-line match, so a trailing space makes the line unknown.
    if (line == "Skinned") {
        out.mKind = TModelLine::Skinned;
        return true;
    }
    return false;
}

std::vector<TModelLine> ParseLines(const std::string& text) {
    std::vector<TModelLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // When the last line has no newline, this moves past the end of the text and stops the
        // loop.
        start = end + 1;
        // Files with CRLF line ends would otherwise keep the '\r' in names and miss the "Skinned"
        // match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TModelLine parsed{};
        if (ParseLine(line, parsed)) lines.push_back(std::move(parsed));
    }
    return lines;
}

} // namespace

std::shared_ptr<const std::vector<TModelLine>> ParseModelText(const std::string& text) {
    // Model texts come from the game's data: a few dozen distinct files.
    static std::mutex guard;
    // The key is the full text, not a file name, so files with equal contents share one list.
    // Entries are never removed and stay in memory until the program ends.
    static std::unordered_map<std::string, std::shared_ptr<const std::vector<TModelLine>>> parsed;
    // The lock is held through the parse as well, so two threads asking for the same new text
    // cannot both parse it.
    std::lock_guard<std::mutex> lock(guard);
    auto found = parsed.find(text);
    if (found == parsed.end())
        found = parsed.emplace(text, std::make_shared<const std::vector<TModelLine>>(ParseLines(text))).first;
    return found->second;
}
