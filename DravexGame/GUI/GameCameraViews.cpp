// The game camera's stored views: the ten user views, the named views, the
// camera block of a saved level and the console's commands on named views.
#include "DravexGame/GUI/GameCamera.h"

#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

// Both kinds of recall end here. The up vector changes at once, while eye and target become the
// goals of a flight that later frames carry out. They are copied, so the stored view may be
// changed or deleted during the flight. A follow is ended while mMode still reads ModeFollow;
// ModeFly is set afterwards so that it is the mode that stands.
void TGameCamera::StartRecall(const TCameraView& view) {
    mUp = view.mUp;
    mFlyFrom = view.mFrom;
    mFlyTo = view.mTo;
    if (mMode == ModeFollow) EndMode();
    mMode = ModeFly;
    mScrolling = false;
}

// What is stored depends on the mode: while an entity is followed the slot keeps that entity,
// otherwise the current eye, target and up vector under the slot's existing name. An index outside
// 0 to 9 changes nothing.
void TGameCamera::StoreUserView(int index) {
    if (index < 0 || index >= NumUserViews) return;
    TCameraView& view = mUserViews[index];
    // Drops the slot's earlier entity first, so that a plain view does not keep it.
    view.SetEntity(nullptr);
    if (mMode == ModeFollow && mFollowed)
        view.SetEntity(mFollowed);
    else
        view.Set(mFrom, mTo, mUp, view.mName);
}

// A slot whose kind is not View, or an index out of range, leaves the camera as it is.
void TGameCamera::RecallUserView(int index) {
    if (index >= 0 && index < NumUserViews && mUserViews[index].mKind == TCameraView::View)
        StartRecall(mUserViews[index]);
}

void TGameCamera::ClearUserViews() {
    for (TCameraView& view : mUserViews) view.Clear();
}

const TCameraView* TGameCamera::GetUserView(int index) const {
    return index >= 0 && index < NumUserViews ? &mUserViews[index] : nullptr;
}

void TGameCamera::ResolveUserViews() {
    for (TCameraView& view : mUserViews) view.Resolve();
}

// Stores coordinates even while an entity is followed, unlike StoreUserView. The key is the name's
// ID, so storing a name again overwrites its view in place.
void TGameCamera::StoreNamedView(const char* name) {
    // operator[] inserts a null pointer for a new ID; the reference lets the next line fill that
    // map entry. The map owns the view from then on.
    TCameraView*& view = mNamedViews[TResource::StrToID(name)];
    if (!view) view = new TCameraView;
    view->Set(mFrom, mTo, mUp, TString(name));
}

bool TGameCamera::RecallNamedView(uint32_t nameID) {
    const TCameraView* view = FindNamedView(nameID);
    if (!view) return false;
    StartRecall(*view);
    return true;
}

void TGameCamera::DeleteNamedView(const char* name) {
    auto found = mNamedViews.find(TResource::StrToID(name));
    if (found == mNamedViews.end()) return;
    // The view is freed before erase, which invalidates the iterator.
    delete found->second;
    mNamedViews.erase(found);
}

const TCameraView* TGameCamera::FindNamedView(uint32_t nameID) const {
    auto found = mNamedViews.find(nameID);
    return found == mNamedViews.end() ? nullptr : found->second;
}

void TGameCamera::ClearNamedViews() {
    for (auto& entry : mNamedViews) delete entry.second;
    mNamedViews.clear();
}

void TGameCamera::WriteViews(TAsciiOutFilter& out) const {
    for (int i = 0; i < NumUserViews; ++i) {
        // Empty slots are left out, so each record carries its index: with only slots 2 and 7
        // filled, the block has "UserView=2" and "UserView=7".
        if (mUserViews[i].mKind == TCameraView::Empty) continue;
        out.SPrintf("UserView=%d\n", i);
        mUserViews[i].Write(out);
    }
    for (const auto& entry : mNamedViews) {
        out.SPrintf("ATNView\n");
        entry.second->Write(out);
    }
}

void TGameCamera::ReadViews(TAsciiInFilter& in) {
    for (;;) {
        const int keyword = MatchKeyword(&in, 2, "UserView", "ATNView");
        if (keyword == 0) {
            // Starts out of range, so an index that is never assigned takes the skipping branch.
            int32_t index = -1;
            ReadKeywordInteger(index);
            if (index >= 0 && index < NumUserViews) {
                mUserViews[index].Clear();
                mUserViews[index].Read(in);
            } else {
                // Ten slots: the keys of any other index are read and dropped.
                ReportKeywordError("\"UserView\" index %d is not 0 to 9; the view is skipped", int(index));
                // The record's keys must still be consumed, or the next MatchKeyword would meet
                // them instead of the following record and end the loop.
                TCameraView dropped;
                dropped.Read(in);
            }
        } else if (keyword == 1) {
            auto* view = new TCameraView;
            view->Read(in);
            // The key is known only after Read has filled in the name. If two records share a name
            // the later one wins: the earlier view is deleted, and for a new name the slot is
            // null, which delete accepts.
            TCameraView*& slot = mNamedViews[TResource::StrToID(view->mName.GetData())];
            delete slot;
            slot = view;
        } else {
            return;
        }
    }
}

// --- Console commands on the named views; each prints its message whether
// or not a view of that name exists ---

namespace {

// The first word of the arguments.
TString ViewName(const TCCmd::TText& arguments) {
    TString name = arguments;
    name.TrimLeft(" \t").TrimRight(" \t\r\n");
    int blank = name.FindSubstring(" ");
    // For " north gate " the trimmed text is "north gate", blank is 5 and the result "north"; a
    // single word is returned whole.
    return blank > 0 ? name.Left(blank) : name;
}

void SetCamera(const TCCmd::TText& arguments) {
    GetGameCamera().RecallNamedView(TResource::StrToID(ViewName(arguments).GetData()));
    ConsolePrint("Camera Set");
}

void StoreCamera(const TCCmd::TText& arguments) {
    GetGameCamera().StoreNamedView(ViewName(arguments).GetData());
    ConsolePrint("Camera Stored");
}

void DeleteCamera(const TCCmd::TText& arguments) {
    GetGameCamera().DeleteNamedView(ViewName(arguments).GetData());
    ConsolePrint("Camera Deleted");
}

void ListCameras(const TCCmd::TText&) {
    ConsolePrint("***Cameras Start***");
    // Names come out in the order of their IDs, not alphabetically.
    for (const auto& entry : GetGameCamera().GetNamedViews()) {
        TString line(" ");
        line.Append(entry.second->mName.GetData());
        ConsolePrint(line.GetData());
    }
    ConsolePrint("***Cameras End***");
}

TGameCommand SetCameraCommand("SetCamera", "Sets the camera to the specified one. Syntax: SetCamera <cameraname>",
                              SetCamera);
TGameCommand StoreCameraCommand("StoreCamera",
                                "Stores the camera with the specified name. Syntax: StoreCamera <cameraname>",
                                StoreCamera);
TGameCommand DeleteCameraCommand("DeleteCamera",
                                 "Deletes the camera with the specified name. Syntax: DeleteCamera <cameraname>",
                                 DeleteCamera);
TGameCommand ListCamerasCommand("ListCameras", "Lists all the cameras in the game. Syntax: ListCameras", ListCameras);

} // namespace
