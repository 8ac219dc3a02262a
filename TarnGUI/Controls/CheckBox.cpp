/*
 * Keeps a check box's picture in step with its checked flag, and manages the boxes of a radio
 * group. Releasing the left button over a box flips it and sends the parent a message; a group
 * with mAlwaysOne set answers by unchecking the others. The boxes are created on the heap by the
 * group, and copying a group copies the pointers, not the boxes. Groups that may hold the same
 * boxes are listed in a common TBoxShare, and a box is deleted when the last group holding it lets
 * go.
 */
#include "TarnGUI/Controls/CheckBox.h"

#include <algorithm>

#include "TarnGUI/Framework/Settings/CheckBoxSettings.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/RadioGroupSettings.h"

namespace {

// The bounding box of the children's rectangles (position to position +
// size) in the parent's units.
struct TBounds {
    TVector2 mMin;
    TVector2 mMax;
    // Widens the bounds to cover the child. The bounds must start inverted, with the minimum far
    // above the maximum, so that the first child sets both.
    void Take(TControl& child) {
        const TVector2 at = child.GetControlTrans2D();
        const TVector2 size = child.GetSize();
        mMin = TVector2(std::min(mMin.x, at.x), std::min(mMin.y, at.y));
        mMax = TVector2(std::max(mMax.x, at.x + size.x), std::max(mMax.y, at.y + size.y));
    }
    TVector2 Size() const { return TVector2(mMax.x - mMin.x, mMax.y - mMin.y); }
};

// A start value beyond any usable coordinate, so that the first std::min or std::max replaces it.
constexpr float kFar = 1e15f;

} // namespace

// --- TCheckBox ---

TCheckBox::TCheckBox(const TCheckBox& other)
    : TControl(other), mBox(other.mBox), mLabel(other.mLabel), mUncheckedImage(other.mUncheckedImage),
      mCheckedImage(other.mCheckedImage), mChecked(other.mChecked) {
    AdoptCopiedPart(other, other.mBox, mBox);
    AdoptCopiedPart(other, other.mLabel, mLabel);
}

TCheckBox& TCheckBox::operator=(const TCheckBox& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mBox = other.mBox;
    mLabel = other.mLabel;
    mUncheckedImage = other.mUncheckedImage;
    mCheckedImage = other.mCheckedImage;
    mChecked = other.mChecked;
    AdoptCopiedPart(other, other.mBox, mBox);
    AdoptCopiedPart(other, other.mLabel, mLabel);
    return *this;
}

void TCheckBox::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mBox.Initialize(this, controller, "Box", true);
    mLabel.Initialize(this, controller, "Label", true);
}

// Has to run after each change of mChecked or of the image names, since the icon does not look at
// them itself.
void TCheckBox::BuildBox() {
    mBox.Create(mChecked ? mCheckedImage : mUncheckedImage, TVector2(0, 0), TVector2(0, 0), TVector2(0, 0),
                TVector2(1, 1));
}

void TCheckBox::SetCheck(bool checked) {
    mChecked = checked;
    BuildBox();
}

void TCheckBox::SetImages(const TText& unchecked, const TText& checked) {
    mUncheckedImage = unchecked;
    mCheckedImage = checked;
    BuildBox();
}

void TCheckBox::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    auto* box = dynamic_cast<TCSCheckBox*>(settings);
    if (!box) return;
    mUncheckedImage = box->mUncheckedImage;
    mCheckedImage = box->mCheckedImage;
    BuildBox();
    mChecked = box->mState != 0;
    BuildBox();
    // An empty label in the settings leaves the caption as it is, including one that the child
    // settings have just applied.
    if (!box->mLabel.IsEmpty()) mLabel.SetCaption(box->mLabel);
}

// Worked out at each call from the two parts. A box of 16 by 16 at (0, 0) and a label of 60 by 14
// at (20, 0) give 80 by 16.
TVector2 TCheckBox::GetSize() {
    TBounds bounds{TVector2(kFar, kFar), TVector2(-kFar, -kFar)};
    bounds.Take(mBox);
    bounds.Take(mLabel);
    return bounds.Size();
}

bool TCheckBox::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiMouseClickMessage::Type) return TGuiElement::EventHandler(message);
    TMouseState* mouse = GetMouseState();
    if (GetEnabled() && mouse && mouse->LeftButtonUp()) {
        // The flip comes before the message, so the parent finds the box already in its new state
        // and may change it back.
        SetCheck(!mChecked);
        TGuiCheckBoxMessage changed(this, mChecked);
        if (mParent) mParent->EventHandler(&changed);
    }
    // Clicks return false whether or not the box was flipped; they don't reach the base handler.
    return false;
}

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const TRadioGroup& other)
    : TControl(other), mBoxes(other.mBoxes), mCurrent(other.mCurrent), mAlwaysOne(other.mAlwaysOne) {
    ShareWith(other);
}

TRadioGroup& TRadioGroup::operator=(const TRadioGroup& other) {
    if (this == &other) return *this;
    // Runs while mBoxes and mShare still describe the old boxes. If both groups already share
    // boxes, these survive, because the other group still lists them.
    ReleaseBoxes();
    TControl::operator=(other);
    mBoxes = other.mBoxes;
    mCurrent = other.mCurrent;
    mAlwaysOne = other.mAlwaysOne;
    ShareWith(other);
    return *this;
}

TRadioGroup::~TRadioGroup() { ReleaseBoxes(); }

// Enters this group in the other's share. The share is made at the first copy, when the source
// adds itself too, so a group that was never copied has none. Copying A to B and then B to C
// leaves A, B and C in one list.
void TRadioGroup::ShareWith(const TRadioGroup& other) {
    if (!other.mShare) {
        other.mShare = std::make_shared<TBoxShare>();
        other.mShare->mGroups.push_back(const_cast<TRadioGroup*>(&other));
    }
    mShare = other.mShare;
    mShare->mGroups.push_back(this);
}

void TRadioGroup::ReleaseBoxes() {
    TLibVector<TCheckBox*> boxes;
    // The list is emptied and this group leaves the share before the search below, so only other
    // groups can be found as keepers.
    boxes.swap(mBoxes);
    if (mShare) {
        auto& groups = mShare->mGroups;
        groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    }
    for (TCheckBox* box : boxes) {
        TRadioGroup* keeper = nullptr;
        if (mShare) {
            for (TRadioGroup* group : mShare->mGroups)
                if (std::find(group->mBoxes.begin(), group->mBoxes.end(), box) != group->mBoxes.end()) keeper = group;
        }
        if (!keeper) {
            delete box;
        } else if (box->GetParent() == this) {
            box->SetParent(keeper);
        }
    }
    mShare.reset();
}

// Takes the box out of every group that shares it before deleting it.
void TRadioGroup::DeleteBox(TCheckBox* box) {
    // The caller has already taken the box out of this group's mBoxes, so only the other groups'
    // lists are edited here.
    if (mShare) {
        for (TRadioGroup* group : mShare->mGroups) {
            if (group == this) continue;
            group->RemoveControl(box);
            group->mBoxes.erase(std::remove(group->mBoxes.begin(), group->mBoxes.end(), box), group->mBoxes.end());
        }
    }
    RemoveControl(box);
    // The controller may still refer to the box, so those links are cleared while it exists.
    if (mParentGC) mParentGC->ClearControlDependencies(box);
    delete box;
}

TCheckBox* TRadioGroup::GetBox(int index) const {
    return index >= 0 && index < GetNumBoxes() ? mBoxes[static_cast<size_t>(index)] : nullptr;
}

void TRadioGroup::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* group = dynamic_cast<TCSRadioGroup*>(settings);
    if (!group) return;
    mCurrent = group->mCurrentChecked;
    mAlwaysOne = group->mAlwaysOne;
    // A negative count is treated as none.
    const int wanted = std::max(group->mNumBoxes, 0);
    while (GetNumBoxes() > wanted) {
        TCheckBox* last = mBoxes.back();
        mBoxes.pop_back();
        DeleteBox(last);
    }
    while (GetNumBoxes() < wanted) {
        auto* box = new TCheckBox;
        TText name("CheckBox");
        // The number is the count before the box is added, so the first is CheckBox0.
        name.Append(GetNumBoxes());
        mBoxes.push_back(box);
        box->Initialize(this, mParentGC, name, true);
    }
    // With no boxes there is nothing to check, and the choice of box 0 below would index an empty
    // list.
    if (wanted == 0) return;
    ApplyChildSettings(settings);
    // The child settings may have checked several boxes, so all are cleared before the current one
    // is set.
    for (TCheckBox* box : mBoxes) box->SetCheck(false);
    // An index that names no box checks none.
    if (mCurrent >= GetNumBoxes() || mCurrent < -1) mCurrent = -1;
    // With three boxes, an index of 5 has become -1 above, and turns into 0 here if one box must
    // always be checked.
    if (mCurrent == -1 && mAlwaysOne) mCurrent = 0;
    if (mCurrent != -1) mBoxes[static_cast<size_t>(mCurrent)]->SetCheck(true);
}

TVector2 TRadioGroup::GetSize() {
    // An empty group would otherwise keep the far start value and give a hugely negative size.
    if (mBoxes.empty()) return TVector2(0.0f, 0.0f);
    TBounds bounds{TVector2(kFar, kFar), TVector2(0.0f, 0.0f)};
    for (TCheckBox* box : mBoxes) bounds.Take(*box);
    return bounds.Size();
}

void TRadioGroup::GenerateSettingsHierarchy(TSettingsList& records) {
    GenerateSettings(records);
    for (TCheckBox* box : mBoxes) box->GenerateSettingsHierarchy(records);
}

bool TRadioGroup::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiCheckBoxMessage::Type && mAlwaysOne) {
        auto* changed = static_cast<TGuiCheckBoxMessage*>(message);
        auto* sender = static_cast<TControl*>(changed->GetFrom());
        if (!changed->GetCheckStatus()) {
            // The checked box was clicked: it stays checked, nobody hears.
            if (auto* box = dynamic_cast<TCheckBox*>(sender)) box->SetCheck(true);
            return false;
        }
        // SetCheck sends no message, so unchecking the others does not lead back into this
        // handler.
        for (int i = 0; i < GetNumBoxes(); ++i) {
            TCheckBox* box = mBoxes[static_cast<size_t>(i)];
            if (box == sender)
                mCurrent = i;
            else if (box->GetCheck())
                box->SetCheck(false);
        }
    }
    return TGuiElement::EventHandler(message);
}
