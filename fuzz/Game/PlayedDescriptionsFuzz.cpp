// Entity descriptions played: the input holds description files (each under
// a "#file <ID>_<Name>.desc" line) that replace or join the sample's, at
// times the models they name (under "#file <name>.gr2", the headless model
// text, whose dummies place set pieces) and a level (under "#file
// Fuzz.lay"); the game reads the descriptions,
// loads the level (the sample island when the input has none) and plays,
// saves and loads it as the saved-game target does (PlayedGame.h). The
// mutator changes one description at a time, naming the descriptions by the
// IDs their files carry.
#include "fuzz/Game/GameFuzzSupport.h"
#include "fuzz/Game/PlayedGame.h"
#include "fuzz/Game/RecordMutator.h"

#include <cctype>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace fuzz::game;

namespace {

constexpr int kFramesEachRound = 30;
// The most files one input replaces.
constexpr size_t kMostParts = 16;
const char kHeader[] = "#file ";

struct TPart {
    std::string mName; // the file's leaf
    std::string mText;
};

bool IsDescription(const std::string& name) { return name.size() > 5 && name.ends_with(".desc"); }
bool IsModel(const std::string& name) { return name.size() > 4 && name.ends_with(".gr2"); }

// A leaf the input may name: letters, digits, '_' and one extension.
bool IsPlainLeaf(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    return IsDescription(name) || IsModel(name) || name == "Fuzz.lay";
}

// The parts in their order; text before the first header is not a part.
std::vector<TPart> SplitParts(const std::string& input) {
    std::vector<TPart> parts;
    size_t at = input.rfind(kHeader, 0) == 0 ? 0 : input.find(std::string("\n") + kHeader);
    while (at != std::string::npos) {
        if (input[at] == '\n') ++at;
        size_t nameEnd = input.find('\n', at);
        if (nameEnd == std::string::npos) nameEnd = input.size();
        size_t next = input.find(std::string("\n") + kHeader, nameEnd);
        size_t textStart = std::min(nameEnd + 1, input.size());
        size_t textEnd = next == std::string::npos ? input.size() : next + 1;
        parts.push_back({input.substr(at + 6, nameEnd - at - 6), input.substr(textStart, textEnd - textStart)});
        at = next;
    }
    return parts;
}

std::string JoinParts(const std::vector<TPart>& parts) {
    std::string input;
    for (const TPart& part : parts) {
        input += kHeader + part.mName + "\n" + part.mText;
        if (!part.mText.empty() && part.mText.back() != '\n') input += '\n';
    }
    return input;
}

// The descriptions' own IDs, from their file names: a record may name any.
std::vector<std::string> DescriptionIDs(const std::vector<TPart>& parts) {
    std::vector<std::string> ids;
    for (const TPart& part : parts) {
        size_t digits = 0;
        while (digits < part.mName.size() && std::isdigit(static_cast<unsigned char>(part.mName[digits]))) ++digits;
        if (digits) ids.push_back(std::to_string(std::stoul(part.mName.substr(0, digits))));
    }
    return ids;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<TPart> parts = SplitParts(Text(data, size));
    if (parts.empty() || rng() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    // Mostly a description; the level now and then.
    std::vector<size_t> chosen;
    for (size_t i = 0; i < parts.size(); ++i)
        if (IsDescription(parts[i].mName) || rng() % 5 == 0) chosen.push_back(i);
    if (chosen.empty()) chosen.push_back(rng() % parts.size());
    TPart& part = parts[chosen[rng() % chosen.size()]];
    part.mText = MutateRecordText(part.mText, rng, DescriptionIDs(parts));
    return StoreMutation(JoinParts(parts), data, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TPart> parts = SplitParts(Text(data, size));
    if (parts.size() > kMostParts) return 0;
    std::vector<std::unique_ptr<TReplacedFile>> files;
    std::set<std::string> names;
    bool hasLevel = false;
    for (const TPart& part : parts) {
        // A file named twice would put back the first text over the sample's.
        if (!IsPlainLeaf(part.mName) || !names.insert(part.mName).second) return 0;
        const bool level = part.mName == "Fuzz.lay";
        if (level && DeclaresMoreCellsThanItHolds(part.mText)) return 0;
        hasLevel |= level;
        const char* folder = level                 ? "DynamicResources/Layouts/"
                             : IsModel(part.mName) ? "Resource/Models/"
                                                   : "Resource/EntityDescriptions/";
        const std::string path = folder + part.mName;
        files.push_back(std::make_unique<TReplacedFile>(
            path.c_str(), reinterpret_cast<const uint8_t*>(part.mText.data()), part.mText.size()));
    }
    // The descriptions are read again for every input: the input replaces
    // them. The resource folders are scanned again only when it adds a file
    // or replaces a model; the scan was half the work of an input.
    PlayAndReload(hasLevel ? "Fuzz" : "Island", kFramesEachRound, TStartup::kFoldersOnce);
    return 0;
}
