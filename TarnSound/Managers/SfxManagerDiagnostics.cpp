// What the sound-effect manager reports about itself: the performance
// summary, the channel lines of the real-time view, channel levels and pool
// counts for the tool windows, and a check of the animation content.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"
#include "TarnSound/Managers/SfxManager.h"

namespace {

// Appends one formatted line after the text so far, as the report's
// formats, which each begin with the text built so far, do.
template <class... TArgs>
void Line(std::string& text, const char* format, TArgs... args) {
    // snprintf cuts a line at 255 characters and still writes the terminating null, so the append
    // stays bounded whatever the arguments are.
    char line[256];
    std::snprintf(line, sizeof(line), format, args...);
    text += line;
}

// The file writer of the content check's lists writes nothing in this
// system, as the device log of the engine does not.
void WriteList(const char*, const TLibVector<TString>&) {}

// The sort has to come first, because std::unique only drops equal neighbours. Repeats do occur:
// the lists outlive one check, so a second check adds the same names again.
void SortUnique(TLibVector<TString>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Handles two entry types and passes over the rest. An event set is opened to look for sounds,
// while an animation only needs a matching event set to exist. Names go into the static lists
// unsorted, and ListAnimationsWithoutSounds puts them in order afterwards.
class TAnimationCollector : public TResourceBankVisitor {
public:
    explicit TAnimationCollector(TSfxManager& owner) : mOwner(owner) {}
    bool Visit(TResourceBank_I*, TResourceBankEntry_I* entry, TResource*) override {
        const TString name(static_cast<const char*>(entry->GetName()));
        if (strcasecmp(entry->GetType(), "TAnimationEventSet") == 0) {
            if (!mOwner.DoesANEHaveSounds(name)) TSfxManager::GetANEsWithoutSounds().push_back(name);
        } else if (strcasecmp(entry->GetType(), "TAnimation") == 0) {
            // An animation named "walk" is looked up as "walk.ane", and it is this name with the
            // extension that lands in the list.
            TString events = name;
            events.Append(".ane");
            if (!GetResourceManager().ResourceExists(TResource::StrToID(events)))
                TSfxManager::GetAnimationsWithoutANE().push_back(events);
        }
        return true;
    }

private:
    TSfxManager& mOwner;
};
} // namespace

void TSfxManager::DumpPerformanceData(TTime total, TString* out) const {
    if (!out) return;
    const double totalMs = double(total.GetInt64MicroSeconds()) / 1000.0;
    // The counters are in microseconds, so they are brought to milliseconds like the total: 50000
    // us of polling in a 2 s run is 50 / 2000, or 2.5 percent. A total of zero gives 0 instead of
    // a division by zero.
    const double pollPercent = totalMs > 0.0 ? double(mTimeInPoll) / 1000.0 / totalMs * 100.0 : 0.0;
    const double playPercent = totalMs > 0.0 ? double(mTimeInPlay) / 1000.0 / totalMs * 100.0 : 0.0;
    // Below a whole second there is no rate to give.
    const int64_t seconds = total.GetInt64MicroSeconds() / 1000000;
    // The divisor is whole seconds, so 30 plays in 2.9 s are reported as 30 / 2 = 15.00.
    // Play_Internal counts a play before its checks, so refused plays are part of the rate.
    const double playsPerSecond = seconds > 0 ? double(mPlayCount) / double(seconds) : 0.0;

    std::string text;
    Line(text, "Total execution time %f\r\n", totalMs / 1000.0);
    text += "\nSfxManager\r\n";
    Line(text, " SfxPoll_____________%.3f%%\r\n", pollPercent);
    Line(text, " SfxPlay_____________%.3f%%\r\n", playPercent);
    Line(text, " ::Play _____________%d\r\n", int(mPlayCount));
    Line(text, " ::Poll _____________%d\r\n", int(mPollCount));
    Line(text, " SPS ________________%.2f\r\n", playsPerSecond);
    Line(text, "\r\n Allocator Instance memory: %d\r\n", int(mInitMemory));
    // The report goes after whatever the caller's string already holds.
    out->Append(text.c_str());
}

// The buffer must have room for kChannelLineSize bytes. It is left untouched when the playing
// record has no description, so a caller that reuses a buffer still sees the earlier text in that
// case.
void TSfxManager::DumpChannel(int channel, char* buffer) const {
    if (!buffer) return;
    const TSfxPlayRecord* record = GetPlaying(channel);
    if (!record) {
        std::snprintf(buffer, kChannelLineSize, " IDLE");
        return;
    }
    if (!record->mProperties) return;
    std::snprintf(buffer, kChannelLineSize,
                  "%.3d - Level %.4f - Perceived %.4f - Position %.2f %.2f %.2f - <Description unavailable>",
                  record->mChannel, double(record->mLevel), double(record->mPerceivedLevel),
                  double(record->mPosition.x), double(record->mPosition.y), double(record->mPosition.z));
}

// Writes at most the smaller of count and the number of physical channels; later elements of the
// array keep their values. A level of 0.5 becomes 16383, and an idle channel becomes 0.
void TSfxManager::GetChannelLevels(short* out, int count) const {
    if (!out) return;
    for (int i = 0; i < mPhysicalChannels && i < count; ++i) {
        const TSfxPlayRecord* record = GetPlaying(i);
        int level = record ? int(record->mPerceivedLevel * 32767.0f) : 0;
        // The clamp comes before the narrowing, as a value above 32767 would not fit a short.
        out[i] = short(std::clamp(level, 0, 32767));
    }
}

// Counts the used records that hold no stream: those Play_Internal stored with channel -1 and
// those DetermineChannels took a stream from.
int TSfxManager::GetPendingSoundsSize() {
    int pending = 0;
    for (uint32_t tag = 0; tag < uint32_t(mPool.GetCapacity()); ++tag)
        if (const TSfxPlayRecord* record = mPool.FindUsed(tag); record && record->mChannel == -1) ++pending;
    return pending;
}

// --- Content check ---

TLibVector<TString>& TSfxManager::GetANEsWithoutSounds() {
    // Built on the first call and kept until the program ends, so one list serves every manager
    // and grows with each check.
    static TLibVector<TString> list;
    return list;
}

TLibVector<TString>& TSfxManager::GetAnimationsWithoutANE() {
    static TLibVector<TString> list;
    return list;
}

void TSfxManager::ListAnimationsWithoutSounds() {
    TAnimationCollector collector(*this);
    TResourceManager_I& resources = GetResourceManager();
    // Every bank is visited before the sorting below, since the same name can turn up in more than
    // one bank.
    for (int i = 0; i < resources.GetNumBanks(); ++i)
        if (TResourceBank_I* bank = resources.GetBankByIndex(i)) bank->ForEachEntry(collector);
    SortUnique(GetANEsWithoutSounds());
    SortUnique(GetAnimationsWithoutANE());
    WriteList("ANEsWithNoSound.txt", GetANEsWithoutSounds());
    WriteList("GR2sWithNoANE.txt", GetAnimationsWithoutANE());
}

// Reads the whole file into memory and then scans it as text. A missing, unopenable or empty file
// gives false, so the collector lists it just like an event set without sounds.
bool TSfxManager::DoesANEHaveSounds(const TString& name) {
    TResourceBank_I* bank = nullptr;
    TResourceManager_I& resources = GetResourceManager();
    TResourceBankEntry_I* entry = resources.FindBankEntry(TResource::StrToID(name), &bank, 0);
    if (!entry || !bank) return false;
    TResourceStorage_I* storage = nullptr;
    TResourceManager_I::TName path;
    bank->GetLoadFile(entry, storage, path);
    TFileObj* file = storage ? storage->OpenFile(path, TFileObj::FlagReadable) : nullptr;
    if (!file) return false;
    // A negative length is taken as 0; converted to size_t directly it would ask for an enormous
    // string.
    std::string content(size_t(std::max(file->Length(), 0)), '\0');
    const int read = content.empty() ? 0 : file->Read(content.data(), int(content.size()));
    // Keeps only the bytes that were really read, so the padding zeros of a short read are not
    // parsed.
    content.resize(size_t(std::max(read, 0)));
    storage->CloseFile(file);

    std::istringstream in(content);
    std::string header;
    long count = 0;
    in >> header >> count;
    // The version is the number in the last four characters of the header word: "Abcd0004" gives
    // 4. A shorter word is read as a number from its start.
    const int version = header.size() >= 4 ? std::atoi(header.c_str() + header.size() - 4) : std::atoi(header.c_str());
    bool found = false;
    std::string line;
    while (!found && count != 0 && std::getline(in, line)) {
        // The first getline returns what is left of the count's line. With CRLF endings that is a
        // lone carriage return, which must go or the old-version test below would take it for an
        // event.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string first = line.substr(0, line.find(' '));
        // From version 4 on, the line's first word must be "Sound" with its quotes; before that,
        // any line that has a first word counts.
        found = version >= 4 ? first == "\"Sound\"" : !first.empty();
    }
    return found;
}
