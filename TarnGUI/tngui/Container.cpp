/*
 * Keeps a list of child pointers whose order is the drawing order, and carries the container's
 * work down to them. Children join and leave through messages: a child's Initialised climbs to its
 * parent, which adds it, and its Terminating takes it out again. Drawing walks the list forwards
 * and hit tests walk it backwards, so what is drawn last is hit first. Handlers may change the
 * list in the middle of a walk, which is why some walks use a copy and others watch
 * mChildrenChanged.
 */
#include "TarnGUI/tngui/Container.h"

#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

namespace {
TControlCreator<TContainer> sCreator("Container");
}

TContainer::~TContainer() = default;

int TContainer::IndexOf(const TControl* child) const {
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i] == child) return static_cast<int>(i);
    return -1;
}

// Appending puts the control in front of its siblings. It is then asked to match the container's
// visibility, which its handler refuses if CF_Hidden is set.
void TContainer::AddControl(TControl* control) {
    mChildren.push_back(control);
    control->Show(CheckFlag(CF_Visible));
    mChildrenChanged = true;
}

// Only unlinks the control; freeing it is left to the caller or its creator.
void TContainer::RemoveControl(TControl* control) {
    int index = IndexOf(control);
    if (index < 0) return;
    control->Show(false);
    mChildren.erase(mChildren.begin() + index);
    mChildrenChanged = true;
}

const TControl* TContainer::FrontMostControl() const {
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if ((*it)->CheckFlag(CF_Visible)) return *it;
    return nullptr;
}

TControl* TContainer::ChildControl(const char* name) {
    uint32_t id = TResource::StrToID(name);
    for (TControl* child : mChildren)
        if (TResource::StrToID(child->Name().GetData()) == id) return child;
    return nullptr;
}

void TContainer::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    settings.Value("Transparent", mTransparent);

    for (const TSettings* block : settings.AllChildSettings()) {
        bool autoCreate = false;
        if (!block->Value("AutoCreate", autoCreate) || !autoCreate) continue;
        const TText* name = block->Value("Name");
        const TText* type = block->Value("Type");
        const char* nameText = name ? name->GetData() : "";
        // An old child of the same name goes first, so applying the same settings twice replaces
        // children instead of doubling them.
        if (TControl* old = ChildControl(nameText)) DestroyControl(old);
        // Creating is enough to link the child: Initialise sends the message that ends in
        // AddControl.
        if (!type || !CreateControl(type->GetData(), nameText, this))
            TracewellDebugPrintf("tngui: no control type '%s' for the child '%s' of '%s'\n",
                                 type ? type->GetData() : "", nameText, Name().GetData());
    }

    // Children may come and go while they apply their blocks; walk a copy.
    TLibVector<TControl*> children = mChildren;
    for (TControl* child : children) {
        // An earlier child may have destroyed this one, so the pointer is looked up before it is
        // followed.
        if (IndexOf(child) < 0) continue;
        const TSettings* block = settings.ChildSettings(child->Name().GetData());
        if (!block) continue;
        const TText* external = block->Value("ExternSettingsCSB");
        // The external file comes first so that the block's own values override it. The block also
        // sets CF_AutoCreated, the flag Terminate looks for.
        if (external) child->ApplySettingsFromCSBFile(external->GetData());
        child->ApplySettings(*block);
    }
}

void TContainer::Update() {
    TControl::Update();
    // Deferred deletion runs before any child updates. After a removal the index stays put,
    // because the next child has slid into the slot.
    for (size_t i = 0; i < mChildren.size();) {
        TControl* child = mChildren[i];
        if (!child->CheckFlag(CF_DeletePending)) {
            ++i;
            continue;
        }
        child->Show(false);
        child->SendSelf(TGuiMessage::Terminating);
        // Terminating usually made our handler remove the child already; this covers a child that
        // did not pass the message up.
        if (IndexOf(child) >= 0) RemoveControl(child);
        delete child;
    }
    mChildrenChanged = false;
    size_t count = mChildren.size();
    for (size_t i = 0; i < count && i < mChildren.size(); ++i) {
        mChildren[i]->Update();
        // The list is no longer the one being walked, so the remaining children wait for the next
        // Update.
        if (mChildrenChanged) break;
    }
}

void TContainer::RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) {
    TControl::RenderControl(lighting, world, factory);
    if (!CheckFlag(CF_Visible) || mChildren.empty()) return;
    TPackColour saved = ms_CurrentBlendColour;
    // Tints multiply down the tree: a channel of 128 inside another 128 gives 64. The saved colour
    // is restored so that siblings are not tinted too.
    if (BlendColour() != 0xFFFFFFFFu) ms_CurrentBlendColour = MulColour(ms_CurrentBlendColour, BlendColour());
    for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->RenderControl(lighting, world, factory);
    ms_CurrentBlendColour = saved;
}

// A container that fails its own test also shields its children, even those that reach outside it.
// A transparent one can be hit only through a child.
TControl* TContainer::PointOver(const TVector2& point) {
    if (TControl::PointOver(point) != this) return nullptr;
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (TControl* hit = (*it)->PointOver(point)) return hit;
    return mTransparent ? nullptr : this;
}

void TContainer::UpdateControlTrans() {
    // The container goes first, since each child builds on its parent's world transform and world
    // clip.
    TControl::UpdateControlTrans();
    for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->UpdateControlTrans();
}

bool TContainer::EventHandler(TGuiMessage* message) {
    TControl* source = message->GetFrom();
    switch (message->GetMessageID()) {
    case TGuiMessage::Initialised:
        if (source && source->Parent() == this) AddControl(source);
        break;
    case TGuiMessage::Terminating:
        if (source && source->Parent() == this) RemoveControl(source);
        break;
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        if (flag->Flag() == CF_Visible) {
            // The container's own flag has changed by now, so children asking their parent's
            // visibility get the new answer.
            TLibVector<TControl*> children = mChildren;
            for (TControl* child : children) child->SetFlag(CF_Visible, flag->SettingP());
        }
        break;
    }
    case TGuiMessage::BlendColourChanged:
        for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->SetBlendColour(BlendColour());
        break;
    case TGuiMessage::RotationChanged:
        for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->EventHandler(message);
        break;
    case TGuiMessage::BringToFront:
    case TGuiMessage::SendToBack:
        // A container's own request is passed on, so that its parent can reorder it among its
        // siblings.
        if (source == this) break;
        if (IndexOf(source) >= 0) {
            if (message->GetMessageID() == TGuiMessage::BringToFront)
                BringToFront(source);
            else
                SendToBack(source);
        }
        return true;
    default: break;
    }
    return TControl::EventHandler(message);
}

// Destroys the auto-created children only. Each removal shifts the list, so the scan starts again
// from the back until a full pass destroys nothing.
void TContainer::Terminate() {
    bool restart = true;
    while (restart) {
        restart = false;
        mChildrenChanged = false;
        for (size_t i = 0; i < mChildren.size(); ++i) {
            TControl* child = mChildren[i];
            if (!child->CheckFlag(CF_AutoCreated)) continue;
            DestroyControl(child);
            if (mChildrenChanged) {
                restart = true;
                break;
            }
        }
    }
    TControl::Terminate();
}

void TContainer::BringToFront(TControl* child) {
    int index = IndexOf(child);
    if (index < 0) return;
    mChildren.erase(mChildren.begin() + index);
    mChildren.push_back(child);
}

void TContainer::SendToBack(TControl* child) {
    int index = IndexOf(child);
    if (index < 0) return;
    mChildren.erase(mChildren.begin() + index);
    mChildren.insert(mChildren.begin(), child);
}

void TContainer::MoveBehind(TControl* child, TControl* other, bool after) {
    if (child == other || IndexOf(child) < 0 || IndexOf(other) < 0) return;
    mChildren.erase(mChildren.begin() + IndexOf(child));
    // The index is looked up after the erase because it may have moved: in A B C, putting A behind
    // C leaves B C, finds C at 1 and gives B A C.
    int at = IndexOf(other) + (after ? 1 : 0);
    mChildren.insert(mChildren.begin() + at, child);
}

} // namespace tngui
