/*
 * Loads the glossary table, tracks which entries the player knows and has visited, and opens pages
 * and hint videos. Load fills the entries, the categories and three lookup lists; the lists are
 * sorted once all rows are in, and the binary searches rely on that order. A lookup runs from an
 * event's ID through the link map to a page ID, and from there to a page entry, a video entry or
 * both. Entries are referred to by index, as their table moves while it grows. Known and visited
 * flags are copied to the local player whenever they change.
 */
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"

#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnBase/General/Strings/UnicodeString.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/GlossaryDialog.h"
#include "DravexGame/GUI/Dialogs/HintVideoDialog.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/KeywordReader.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/QuotedSplitString.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstring>

namespace {

// Not owned here, and null until one is set, so users of GetGlossaryManager() check it.
TGlossaryManager* g_manager = nullptr;

// Names the category kept apart in mHintVideos. It is not among mCategories, so the contents list
// does not show it.
const char kHintVideosName[] = "<Hint videos>";

// Null without a session; flag changes then stay in the entries alone.
TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

bool IsVideoName(const char* page) {
    size_t length = std::strlen(page);
    // The length test comes first so that the pointer never starts before the text: "ab" is
    // rejected without a comparison.
    return length >= 3 && TString(page + length - 3).Compare(".md", false) == 0;
}

// Duplicates are looked for within one category only, so the same page can be an entry in two
// categories.
bool ListsID(const TLibVector<TGlossaryEntry>& entries, const TGlossaryCategory& category, uint32_t id) {
    for (int32_t index : category.mEntries)
        if (entries[size_t(index)].mID == id) return true;
    return false;
}

class TUnlockGlossaryCommand : public TCCmd {
public:
    TUnlockGlossaryCommand() : TCCmd("UnlockGlossary", "Unlocks all glossary entries.") {}
    void Execute(const TText&) override {
        if (TGlossaryManager* manager = GetGlossaryManager()) manager->UnlockAll();
    }
} gUnlockGlossaryCommand;

} // namespace

TGlossaryManager* GetGlossaryManager() { return g_manager; }
void SetGlossaryManager(TGlossaryManager* manager) { g_manager = manager; }

// --- Entries ---

void TGlossaryEntry::MakeKnown() {
    mKnown = true;
    // A category becomes known with its first known entry. The pointer is null until
    // ReadPlayerFlags has run.
    if (mCategory) mCategory->mKnown = true;
    if (TPlayer* player = LocalPlayer()) player->SetKnownGlossary(mID, true);
}

void TGlossaryEntry::SetVisited(bool visited) {
    // Visited implies known, but clearing the visited flag leaves the entry known.
    if (visited) MakeKnown();
    mVisited = visited;
    if (TPlayer* player = LocalPlayer()) player->SetWatchedVideo(mID, visited);
}

// --- Loading ---

TGlossaryManager::TGlossaryManager() { mHintVideos.mName = kHintVideosName; }

TGlossaryManager::~TGlossaryManager() {
    // Both dialogs hold a reference to this manager, so they go with it, each leaving its parent
    // before it is deleted.
    if (mVideoDialog) {
        if (TGuiElement* parent = mVideoDialog->GetParent()) parent->RemoveControl(mVideoDialog);
        delete mVideoDialog;
    }
    if (!mDialog) return;
    // The UI state is a static object that outlives the manager, so it must not keep a pointer to
    // the deleted dialog.
    if (GetGlossaryUIState().GetDialog() == mDialog) GetGlossaryUIState().SetDialog(nullptr);
    if (TGuiElement* parent = mDialog->GetParent()) parent->RemoveControl(mDialog);
    delete mDialog;
}

void TGlossaryManager::CreateDialog(TGuiController* controller) {
    // A second call changes nothing. Without a controller only the glossary dialog is made,
    // without being added to a parent, and mVideoDialog stays null.
    if (mDialog) return;
    mDialog = new TGlossaryDialog(*this);
    mDialog->Initialize(controller, controller, "m_pGlossaryDialog", controller != nullptr);
    if (!controller) return;
    mVideoDialog = new HintVideoDialog(*this);
    mVideoDialog->Initialize(controller, controller, "m_pHintVideoDialog", true);
    mVideoDialog->SetHidden(true);
}

void TGlossaryManager::Load() {
    TLibVector<char*> lines;
    if (!ReadTextLines("Glossary.csv", lines)) return;
    TLibVector<const char*> view(lines.begin(), lines.end());
    ReadLines(view);
    // The lines belong to this method and the view only borrows them, so they are freed after
    // ReadLines is done.
    for (char* line : lines) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
}

void TGlossaryManager::ReadLines(const TLibVector<const char*>& lines) {
    TQuotedSplitString split(TQuotedSplitString::SyntaxCSV, 8192, 128);
    // The table is written in code page 1252; the game's strings are in the
    // default encoding.
    TEncodingManager& encodings = GetEncodingManager();
    const TEncoding* cp1252 = encodings.GetEncoding(TString("cp1252"));
    for (const char* raw : lines) {
        const TString line = encodings.FromUnicode(TUnicodeString(raw, cp1252));
        // A line the splitter rejects is skipped whole rather than read from
        // the fields it completed.
        if (!split.Split(line.GetData()) || split.GetNumFields() == 0) continue;
        const char* fields[5];
        for (unsigned int i = 0; i < 5; ++i) fields[i] = split.GetField(i);
        if (fields[0][0] == '#') continue;
        ReadRow(fields, split.GetNumFields());
    }
    auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Equal IDs keep their file order, and the lower-bound searches return the first match, so the
    // earliest row wins when an ID occurs twice.
    std::stable_sort(mLinkMap.begin(), mLinkMap.end(), byFirst);
    std::stable_sort(mPageIndex.begin(), mPageIndex.end(), byFirst);
    std::stable_sort(mVideoIndex.begin(), mVideoIndex.end(), byFirst);
    // Must come after the last row: it stores pointers to categories, and FindOrAddCategory moves
    // categories when it inserts one.
    ReadPlayerFlags();
}

TGlossaryCategory& TGlossaryManager::FindOrAddCategory(const char* name) {
    auto less = [](const TGlossaryCategory& category, const char* text) {
        return category.mName.Compare(text, false) < 0;
    };
    // The categories stay sorted by name, which both this search and the contents list's order
    // depend on. The reference returned holds only until the next insertion.
    auto at = std::lower_bound(mCategories.begin(), mCategories.end(), name, less);
    if (at != mCategories.end() && at->mName.Compare(name, false) == 0) return *at;
    TGlossaryCategory category;
    category.mName = name;
    return *mCategories.insert(at, category);
}

void TGlossaryManager::ReadRow(const char* const* fields, unsigned int count) {
    const char* link = fields[0];
    const char* title = fields[2];
    const char* page = fields[3];
    bool video = IsVideoName(page);
    // A row needs a title and a page; a page row needs a category too, while a video row goes to
    // mHintVideos whatever its category says.
    if ((!video && fields[1][0] == 0) || title[0] == 0 || page[0] == 0) return;
    uint32_t id = TResource::StrToID(page);
    TGlossaryCategory& category = video ? mHintVideos : FindOrAddCategory(fields[1]);
    // A page repeated in its category adds no second entry, yet its link is still recorded below,
    // so several events can lead to one page.
    if (!ListsID(mEntries, category, id)) {
        TGlossaryEntry entry;
        entry.mTitle = title;
        entry.mID = id;
        int32_t index = int32_t(mEntries.size());
        mEntries.push_back(entry);
        category.mEntries.push_back(index);
        (video ? mVideoIndex : mPageIndex).push_back({id, index});
        if (!video && count > 4 && fields[4][0] != 0) {
            uint32_t videoID = TResource::StrToID(fields[4]);
            // Pairs the page with its video by filing the video's index under the page's ID. Only
            // videos already read are searched, so a video's row has to stand above the rows of
            // the pages that name it.
            for (int32_t listed : mHintVideos.mEntries)
                if (mEntries[size_t(listed)].mID == videoID) {
                    mVideoIndex.push_back({id, listed});
                    break;
                }
        }
    }
    if (link[0] != 0) mLinkMap.push_back({TResource::StrToID(link), id});
}

void TGlossaryManager::ReadPlayerFlags() {
    TPlayer* player = LocalPlayer();
    auto read = [&](TGlossaryCategory& category) {
        for (int32_t index : category.mEntries) {
            TGlossaryEntry& entry = mEntries[size_t(index)];
            // Set before MakeKnown, which marks the category through this pointer.
            entry.mCategory = &category;
            entry.mKnown = player && player->IsGlossaryKnown(entry.mID);
            entry.mVisited = player && player->IsVideoWatched(entry.mID);
            // A visited entry counts as known even if the player's record lacks that flag, and
            // MakeKnown writes it back. Without a player every entry starts unknown and unvisited.
            if (entry.mKnown || entry.mVisited) entry.MakeKnown();
            if (player) player->SetWatchedVideo(entry.mID, entry.mVisited);
        }
    };
    for (TGlossaryCategory& category : mCategories) read(category);
    read(mHintVideos);
}

// --- Lookups ---

int32_t TGlossaryManager::FindIndex(const TLibVector<TIndexPair>& index, uint32_t id) {
    // Needs the list sorted by ID; gives -1 when the ID is not in it.
    auto at = std::lower_bound(index.begin(), index.end(), id,
                               [](const TIndexPair& pair, uint32_t value) { return pair.first < value; });
    return at != index.end() && at->first == id ? at->second : -1;
}

uint32_t TGlossaryManager::FindEntryIDByLink(uint32_t linkID) const {
    auto at = std::lower_bound(mLinkMap.begin(), mLinkMap.end(), linkID,
                               [](const TLinkPair& pair, uint32_t value) { return pair.first < value; });
    // 0 stands for an event without a link.
    return at != mLinkMap.end() && at->first == linkID ? at->second : 0;
}

TGlossaryEntry* TGlossaryManager::FindEntry(uint32_t id) {
    int32_t index = FindIndex(mPageIndex, id);
    return index < 0 ? nullptr : &mEntries[size_t(index)];
}

TGlossaryEntry* TGlossaryManager::FindVideoEntry(uint32_t id) {
    // The ID may be the video's own or that of a page paired with it, as ReadRow files both in
    // this index.
    int32_t index = FindIndex(mVideoIndex, id);
    return index < 0 ? nullptr : &mEntries[size_t(index)];
}

// --- Unlocking and opening ---

void TGlossaryManager::UnlockOne(TGlossaryEntry& entry, bool force, int& result) {
    // A 0 in result sticks once anything is unlocked, and 2 is set only while nothing has been. A
    // known page with a new video goes 1, 2, 0; a new page with a known video goes 1, 0 and stays
    // 0. With force, a known entry also gives 0.
    if (!entry.mKnown || force) {
        if (!entry.mKnown) TracewellDebugPrintf("Glossary entry unlocked: %s\n", entry.mTitle.GetData());
        entry.MakeKnown();
        result = 0;
    } else if (result != 0) {
        result = 2;
    }
}

int TGlossaryManager::UnlockEntry(uint32_t eventID, bool force) {
    uint32_t id = FindEntryIDByLink(eventID);
    int result = 1;
    if (TGlossaryEntry* page = FindEntry(id)) UnlockOne(*page, force, result);
    // The page and its paired video are unlocked together; result stays 1 only if neither exists.
    if (TGlossaryEntry* video = FindVideoEntry(id)) UnlockOne(*video, force, result);
    return result;
}

int TGlossaryManager::GetEntryState(uint32_t eventID) const {
    // Looks at the page alone, so an event that leads only to a video gives 1, the same as no
    // entry.
    int32_t index = FindIndex(mPageIndex, FindEntryIDByLink(eventID));
    if (index < 0) return 1;
    return mEntries[size_t(index)].mKnown ? 2 : 0;
}

void TGlossaryManager::UnlockAll() {
    for (TGlossaryEntry& entry : mEntries) entry.MakeKnown();
}

void TGlossaryManager::OpenEntry(uint32_t linkID) {
    if (linkID == 0) return;
    uint32_t id = FindEntryIDByLink(linkID);
    TGlossaryEntry* page = FindEntry(id);
    TGlossaryEntry* video = FindVideoEntry(id);
    // Comes before anything is opened because it clears mOpenPage and mOpenVideo.
    Close();
    // An unseen video goes before its page. For a page with a new video, the first call plays the
    // video and marks it visited, and the next call opens the page. A video without a page plays
    // each time.
    if (video && (!page || !video->mVisited)) {
        video->SetVisited(true);
        ShowHintVideos(video->mID);
    } else if (page) {
        // Recorded before the dialog check, so that IsOpen can answer when there is no dialog.
        mOpenPage = id;
        if (!mDialog) return;
        // The reset starts a new history at each opening, so back cannot lead to pages from an
        // earlier one.
        mDialog->NavigateTo(id, true);
        if (TWorldGuiController* controller = GetGameGuiController())
            controller->PushUIState(&GetGlossaryUIState(), -1);
    }
}

bool TGlossaryManager::IsOpen() const {
    // The dialogs say what is on screen: a screen that takes the hint
    // video's place leaves without closing the glossary, and the video it
    // showed last is no longer open. Without its dialog, what OpenEntry
    // showed last stands for it.
    const bool video = mVideoDialog ? !mVideoDialog->IsHidden() : mOpenVideo != 0;
    const bool page = mDialog ? !mDialog->IsHidden() : mOpenPage != 0;
    return video || page;
}

void TGlossaryManager::ShowHintVideos(uint32_t videoID) {
    Close();
    mOpenVideo = videoID;
    if (!mVideoDialog) return;
    // ID 0 opens the video screen without choosing a video, as the glossary's "go to videos"
    // button does.
    if (videoID) mVideoDialog->PlayVideo(videoID);
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&GetHintVideoUIState(), -1);
}

bool TGlossaryManager::HasHintVideos() const {
    // Only known videos count; the glossary dialog enables its videos button by this.
    for (int32_t index : mHintVideos.mEntries)
        if (mEntries[size_t(index)].mKnown) return true;
    return false;
}

void TGlossaryManager::Close() {
    mOpenPage = 0;
    mOpenVideo = 0;
    // Goes back to the default state rather than one step, so closing a video started from the
    // glossary does not return to the page.
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopToUIState(&GetDefaultUIState());
}
