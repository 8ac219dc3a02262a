#pragma once
// TGlossaryManager: the in-game encyclopaedia's table, read once from
// "Glossary.csv". Pages are grouped in categories kept sorted by name
// (without regard to case); rows whose page ends in ".md" are hint videos,
// listed under "<Hint videos>". Link IDs (event names or fixed names such as
// "GLOSSARY_HOMEPAGE") unlock and open entries. Known and visited flags
// follow the local player's record, which saves them.
//
// Row: link, category, title, page[, video]. A page names the resource the
// glossary dialog shows; a video names its movie description; the fifth
// column links a page to a video given on an earlier row.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <utility>

struct TGlossaryCategory;
class TGlossaryDialog;
class HintVideoDialog;
class TGuiController;

struct TGlossaryEntry {
    TString mTitle;
    TGlossaryCategory* mCategory = nullptr;
    uint32_t mID = 0;
    bool mKnown = false;
    bool mVisited = false;

    // Visiting makes the entry known; both go to the local player's record.
    void SetVisited(bool visited);
    // Known, with its category, in the record too.
    void MakeKnown();
};

struct TGlossaryCategory {
    TString mName;
    TLibVector<int32_t> mEntries; // indices into the manager's entry table
    bool mKnown = false;          // at least one entry is known
};

class TGlossaryManager {
public:
    using TIndexPair = std::pair<uint32_t, int32_t>;
    using TLinkPair = std::pair<uint32_t, uint32_t>;

    // Empty tables; Load reads the file.
    TGlossaryManager();
    TGlossaryManager(const TGlossaryManager&) = delete;
    TGlossaryManager& operator=(const TGlossaryManager&) = delete;
    // Takes the dialog away from its parent.
    ~TGlossaryManager();

    // Builds the glossary dialog under the controller (null: a dialog of
    // its own), hidden until a page opens.
    void CreateDialog(TGuiController* controller);
    TGlossaryDialog* GetDialog() const { return mDialog; }
    // The hint-video screen, made with the dialog under a controller.
    HintVideoDialog* GetVideoDialog() const { return mVideoDialog; }

    // Reads "Glossary.csv" (a missing file leaves the tables empty).
    void Load();
    // Reads the rows, sorts the indices and takes the flags from the local
    // player's record.
    void ReadLines(const TLibVector<const char*>& lines);
    // Known and visited flags from the local player's record (a visited
    // entry is known); the record is kept in step.
    void ReadPlayerFlags();

    // Opens the entry of the link ID: its hint video while that is unwatched
    // (or the only thing there is), else its page.
    void OpenEntry(uint32_t linkID);
    // 0 something was unlocked, 2 everything found was already known, 1 the
    // link ID names nothing.
    int UnlockEntry(uint32_t eventID, bool force);
    // 0 a page not known yet, 2 a known page, 1 no page (videos are not
    // considered).
    int GetEntryState(uint32_t eventID) const;
    // Every page and video becomes known; visited flags stay.
    void UnlockAll();

    uint32_t FindEntryIDByLink(uint32_t linkID) const;
    TGlossaryEntry* FindEntry(uint32_t id);
    TGlossaryEntry* FindVideoEntry(uint32_t id);

    // Back to the default UI state.
    void Close();
    // A glossary or hint-video dialog is on screen.
    bool IsOpen() const;
    // Leaves the glossary for the hint-video screen, starting the video of
    // the ID when it is not 0.
    void ShowHintVideos(uint32_t videoID);
    // At least one hint video is known.
    bool HasHintVideos() const;

    const TLibVector<TGlossaryEntry>& GetEntries() const { return mEntries; }
    const TLibVector<TGlossaryCategory>& GetCategories() const { return mCategories; }
    const TGlossaryCategory& GetHintVideos() const { return mHintVideos; }
    const TLibVector<TLinkPair>& GetLinkMap() const { return mLinkMap; }
    // What OpenEntry showed last: the page's entry ID and the video's ID
    // (0 for none); the dialogs take them as they are built.
    uint32_t GetOpenPage() const { return mOpenPage; }
    uint32_t GetOpenVideo() const { return mOpenVideo; }

private:
    void ReadRow(const char* const* fields, unsigned int count);
    TGlossaryCategory& FindOrAddCategory(const char* name);
    static int32_t FindIndex(const TLibVector<TIndexPair>& index, uint32_t id);
    // Known or not, with the category flag and the player's record.
    void UnlockOne(TGlossaryEntry& entry, bool force, int& result);

    TLibVector<TGlossaryEntry> mEntries;
    TLibVector<TGlossaryCategory> mCategories;
    TGlossaryCategory mHintVideos;
    TLibVector<TIndexPair> mPageIndex;
    TLibVector<TIndexPair> mVideoIndex;
    TLibVector<TLinkPair> mLinkMap;
    TGlossaryDialog* mDialog = nullptr;
    HintVideoDialog* mVideoDialog = nullptr;
    uint32_t mOpenPage = 0;
    uint32_t mOpenVideo = 0;
};

// The game GUI controller's manager; null when there is none.
TGlossaryManager* GetGlossaryManager();
// The controller installs its manager (null removes it; not owned here).
void SetGlossaryManager(TGlossaryManager* manager);
