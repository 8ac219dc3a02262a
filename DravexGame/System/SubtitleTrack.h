#pragma once
// TSubtitleTrack: the subtitle timing of one voice-over, read from a block of
// timing lines ("start, end, subtitle name") of the voice-over subtitle file.
// Each line gives two entries: the subtitle at its start and none at its end.
#include <cstdint>
#include <string>
#include <vector>

class TSubtitleTrack {
public:
    struct TEntry {
        float mTime;
        uint32_t mSubtitle; // string ID, 0 = none
    };

    // Reads the timing lines from lines[first] up to the next header (a line
    // whose first field is not a number); returns the number of lines used.
    int Read(const std::vector<std::string>& lines, int first);
    // Moves to the entry for the time and shows its subtitle (none when not
    // enabled or before the first entry).
    void Update(float time, bool enabled);
    // Back before the first entry, for the line to be played again.
    void Rewind() { mCurrent = -1; }

    const std::vector<TEntry>& GetEntries() const { return mEntries; }
    int GetCurrent() const { return mCurrent; }

private:
    std::vector<TEntry> mEntries;
    int mCurrent = -1;
};

// One line of the subtitle file split into its comma-separated fields.
std::vector<std::string> SplitSubtitleFields(const std::string& line);
