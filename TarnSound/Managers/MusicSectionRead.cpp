// Reading a music file: a "Segment" section with the section's own settings
// and one "Description" section per description, in play-list order.
// Broken values are reported with the file and line and read as they
// always were, so files that play today keep playing the same.
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MusicFileValues.h"
#include "TarnSound/Managers/MusicSection.h"

// Where the values of the section being read stand in the file.
class TMusicFileLines {
public:
    TMusicFileLines(const TIniFile& ini, const char* fileName) : mIni(ini), mSource(ini, fileName) {
        CollectIniHeaders(ini, mHeaders);
    }
    // Read calls this once for each section GetNextSection returns, unknown ones included, which
    // keeps the index in step with mHeaders. Descriptions share one section name, so this count is
    // what tells Report which of them a key belongs to.
    void NextSection() { ++mSection; }
    void Report(const char* key, const char* format, const char* value) {
        int header = mSection >= 0 && mSection < int(mHeaders.size()) ? mHeaders[size_t(mSection)] : -1;
        int line = FindIniKeyLine(mIni, header, key, TIniSectionEnd::AnyBracket);
        // Without a line for the key, the report points at the section's header. The format takes
        // the key first and the value second.
        mSource.ReportFormat(line >= 0 ? line : header, format, key, value);
    }

private:
    const TIniFile& mIni;
    TIniSourceLines mSource;
    TLibVector<int> mHeaders;
    int mSection = -1;
};

namespace {
const char* const kWhiteSpace = " \t\r\n";

TString Value(TIniFile& ini, const char* section, const char* key, const char* defaultValue) {
    TString value;
    ini.GetIniString(section, key, defaultValue, value);
    return value;
}

// A value that fails the check is reported but still converted: atof takes the leading number, so
// "120x" reads as 120 and "fast" as 0.
float ReadFloat(TIniFile& ini, const char* section, const char* key, const char* defaultValue, TMusicFileLines& lines) {
    TString value = Value(ini, section, key, defaultValue);
    if (!IsWholeMusicNumber(value, false)) lines.Report(key, "%s is not a number: \"%s\"", value);
    return float(std::atof(value));
}

int ReadInt(TIniFile& ini, const char* section, const char* key, const char* defaultValue, TMusicFileLines& lines) {
    TString value = Value(ini, section, key, defaultValue);
    if (!IsWholeMusicNumber(value, true)) lines.Report(key, "%s is not a whole number: \"%s\"", value);
    return std::atoi(value);
}

// Taken by value because UpperCase changes the string itself. "Yes" and "yes" both match; "1",
// "true" and an empty value count as no.
bool IsYes(TString value) { return value.UpperCase().Compare("YES") == 0; }

// The index of value among names, upper-cased; 0 for anything else, which
// is reported unless the key was absent.
int ReadKeyword(TIniFile& ini, const char* section, const char* key, const char* const* names, int count,
                TMusicFileLines& lines) {
    TString value;
    bool present = ini.GetIniString(section, key, value);
    if (!present) return 0;
    value.UpperCase();
    for (int i = 0; i < count; ++i)
        if (value.Compare(names[i]) == 0) return i;
    lines.Report(key, "%s is not known: \"%s\"", value);
    return 0;
}
} // namespace

bool TMusicSection::Read(const TString& fileName) {
    TIniFile* ini = mHost->FetchMusicFile(fileName);
    if (!ini) return false;
    TMusicFileLines lines(*ini, fileName);
    while (const char* section = ini->GetNextSection()) {
        lines.NextSection();
        if (std::strcmp(section, "Segment") == 0)
            ReadSegment(*ini, section);
        else if (std::strcmp(section, "Description") == 0)
            ReadDescription(*ini, section, lines);
    }
    mDescriptions.shrink_to_fit();
    // Looked up after the last section, because StartWith may name a description that stands later
    // in the file.
    if (!mDescriptions.empty() && (mStartWithName.IsEmpty() || !FindDescription(mStartWithName)))
        mStartWithName = mDescriptions.front()->mName;
    mHost->ReleaseMusicFile(ini);
    return true;
}

void TMusicSection::VerifySection() {
    if (mDescriptions.empty()) return;
    if (mStartWithName.IsEmpty() || TResource::StrToID(mStartWithName) == 0 || !FindDescription(mStartWithName))
        mStartWithName = mDescriptions.front()->mName;
}

void TMusicSection::ReadSegment(TIniFile& ini, const char* section) {
    mName = Value(ini, section, "Name", "NoName");
    mID = TResource::StrToID(mName);
    mStartWithName = Value(ini, section, "StartWith", "");
    // 0 marks a section with no start description: Play without a description then starts nothing.
    mStartWithID = mStartWithName.IsEmpty() ? 0 : TResource::StrToID(mStartWithName);
    mAutoStart = IsYes(Value(ini, section, "AutoStart", "yes"));
}

void TMusicSection::ReadDescription(TIniFile& ini, const char* section, TMusicFileLines& lines) {
    static const char* const kRepeatModes[] = {"REPEATS", "NOREPEATS"};
    static const char* const kStopModes[] = {"INSTANT", "FADEOUT", "PLAYOUT", "WETOUT"};
    auto owned = std::make_unique<TDescription>();
    TDescription& d = *owned;
    d.mOwner = this;
    d.mName = Value(ini, section, "Name", "NoName");
    d.mNameID = TResource::StrToID(d.mName);
    d.mMixerChannelName = Value(ini, section, "MixerChannel", "Music Main Score");
    d.mMixerChannel = mHost->FindChannel(TResource::StrToID(d.mMixerChannelName));
    d.mTempo = std::max(ReadFloat(ini, section, "Tempo", "0", lines), 0.0f);
    // Tempo and quantise set the grid: tempo 120 with quantise 4 gives 60 x 38.28125 x 4 / 120 =
    // 76.5625 frames per boundary.
    d.mQuantise = std::max(ReadInt(ini, section, "Quantise", "1", lines), 0);
    d.mSting = IsYes(Value(ini, section, "Sting", "NO"));
    d.mFadeInTime = ReadFloat(ini, section, "FadeInTime", "0.0", lines);
    d.mFadeOutTime = ReadFloat(ini, section, "FadeOutTime", "0.0", lines);
    // 0 means endless. A count of 3 leaves two more plays after the first, as StartDescription
    // sets mPlaysLeft to one less; a sting ignores the count.
    d.mPlayCount = std::max(ReadInt(ini, section, "PlayCount", "0", lines), 0);
    d.mRepeatMode = ReadKeyword(ini, section, "RepeatMode", kRepeatModes, 2, lines);
    // ReadKeyword gives 0, which is REPEATS, for an absent key and for an unknown word alike. This
    // second read tells them apart: an absent key means NOREPEATS, an unknown word stays REPEATS.
    TString repeat;
    if (!ini.GetIniString(section, "RepeatMode", repeat)) d.mRepeatMode = TDescription::NOREPEATS;
    d.mStopMode = ReadKeyword(ini, section, "StopMode", kStopModes, 4, lines);
    // Must be read before the sources, because ReadSources compares each duration with it and may
    // reset it to 0.
    d.mTailTime = std::max(ReadFloat(ini, section, "TailTime", "0.0", lines), 0.0f);
    ReadSources(d, Value(ini, section, "DrySources", ""), d.mDrySources, lines, "DrySources");
    ReadSources(d, Value(ini, section, "WetSources", ""), d.mWetSources, lines, "WetSources");
    // Compared after unknown waves have been left out: three dry sources and two known wet ones
    // turn WETOUT into INSTANT.
    if (d.mStopMode == TDescription::WETOUT && d.mWetSources.size() != d.mDrySources.size())
        d.mStopMode = TDescription::INSTANT;
    // The unplayed mask has one bit per source, so of 40 sources the first 32 stay. The empty
    // string feeds the format's second %s.
    if (d.mRepeatMode == TDescription::NOREPEATS && d.mDrySources.size() > TDescription::kMaxNoRepeatSources) {
        lines.Report("DrySources", "%s holds more sources than NOREPEATS can cycle through%s", "");
        d.mDrySources.resize(TDescription::kMaxNoRepeatSources);
    }
    // From here on FindDescription can see it. When two descriptions have the same name, the one
    // read first is found.
    mDescriptions.push_back(std::move(owned));
}

void TMusicSection::ReadSources(TDescription& d, const TString& text, TLibVector<TMusicSource>& into,
                                TMusicFileLines& lines, const char* key) {
    TString list = text;
    list.Trim(kWhiteSpace);
    int next = 0;
    for (int start = 0;; start = next + 1) {
        TString name = list.ReadNextQuotedString(&next, start);
        if (name.IsEmpty()) {
            // An opening quote left without its closing one ends the list.
            const char* rest = start < list.GetLength() ? std::strchr(list.GetCharacterAddress(start), '"') : nullptr;
            if (rest && !std::strchr(rest + 1, '"')) lines.Report(key, "%s has a quote that is not closed: %s", rest);
            break;
        }
        TMusicSource source;
        // The ID comes from the bare file name, so a directory given in the list plays no part in
        // finding the wave.
        source.mFileName = name.ExtractFileName();
        source.mWaveID = TResource::StrToID(source.mFileName);
        if (!mHost->KnowsResource(source.mWaveID)) {
            lines.Report(key, "%s names a wave that is not there: \"%s\"", source.mFileName);
            continue;
        }
        source.mDuration = mHost->GetWaveDuration(source.mFileName);
        // One source shorter than the tail takes the overlap from the whole description, and wet
        // sources count too. With a tail of 2 seconds, a wave of 1.5 gives -0.5 and the tail
        // becomes 0. Otherwise FrameStep, which compares the play time with duration minus tail,
        // would find the next source due from the first boundary on.
        if (source.mDuration - d.mTailTime < 0.0f) d.mTailTime = 0.0f;
        into.push_back(source);
    }
}
