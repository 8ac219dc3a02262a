// The game GUI controller's tooltip: what it says, where it stands and when
// it goes.
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/GUI/ToolTips.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/Font.h"

namespace {

// The 3D scene of the minion-management and world-map views, or null.
TGui3DScene* ViewScene(int viewMode) {
    if (viewMode == TGameGuiController::ViewMinionManagement) return GetMinionManagementScene();
    if (viewMode == TGameGuiController::ViewWorldMap) return GetWorldMapTableScene();
    return nullptr;
}

} // namespace

void TGameGuiController::ShowToolTip() {
    TControl* under = GetLastGuiControlUnderMouse();
    if (TControl* modal = GetModalFocus(); modal && !(under && modal->Contains(under))) return;
    std::string text;
    const void* owner = nullptr;
    if (under) {
        // The nearest control up from the one under the pointer that has a
        // tooltip owns it.
        for (TGuiElement* element = under; element && element != this && !element->IsRoot();
             element = element->GetParent()) {
            auto* control = dynamic_cast<TControl*>(element);
            if (!control) break;
            TText own;
            control->GetToolTip(own);
            if (!own.IsEmpty()) {
                text = own.GetData();
                owner = control;
                break;
            }
        }
    } else if (TGui3DScene* scene = ViewScene(mViewMode)) {
        text = scene->GetToolTipText().GetData();
        owner = scene->GetHoveredModel();
    } else {
        text = GetEntityToolTipText(mHoverEntity);
        owner = mHoverEntity;
    }
    if (text.empty()) return;
    mToolTipOwner = owner;
    PlaceToolTipText(text.c_str());
}

void TGameGuiController::PlaceToolTipText(const char* text) {
    TFloatingText* tip = GetFloatingControls().ToolTip;
    if (!tip) return;
    tip->SetTitle(TText(text));
    TStatic* title = tip->GetTitleControl();
    const float width = tip->GetSize().x;
    const float fontHeight = title->GetFont() ? float(title->GetFont()->GetFontHeight()) : 0.0f;
    tip->SetSize(TVector2(width, title->GetMinHeight(width) + 2.0f * fontHeight));
    BringToFront(tip);
    tip->SetHidden(false);
    const TVector2& screen = mMouseState.GetPosition();
    const TVector2 scale = *GetControlScale();
    const TVector2 mouse(scale.x != 0.0f ? screen.x / scale.x : screen.x,
                         scale.y != 0.0f ? screen.y / scale.y : screen.y);
    TGuiElement* parent = tip->GetParent();
    const TVector2 room = parent ? parent->GetSize() : GetSize();
    tip->SetControlTrans(PlaceToolTip(mouse, tip->GetSize(), room), true);
}

bool TGameGuiController::IsToolTipShowing() const {
    const TFloatingText* tip = GetFloatingControls().ToolTip;
    return tip && !tip->IsHidden();
}

const void* TGameGuiController::ToolTipOwnerCandidate() {
    if (TControl* under = GetLastGuiControlUnderMouse()) return under;
    if (TGui3DScene* scene = ViewScene(mViewMode)) return scene->GetHoveredModel();
    return mHoverEntity;
}

// The tooltip stays while the pointer does nothing but rest on what owns
// it, a part of the control that owns it included (a button's tooltip is
// often the button's while the pointer is over one of its pictures).
void TGameGuiController::UpdateToolTip() {
    TFloatingText* tip = GetFloatingControls().ToolTip;
    if (!tip || tip->IsHidden()) return;
    if (mMouseState.GetFlags() == 0) {
        const void* candidate = ToolTipOwnerCandidate();
        if (candidate == mToolTipOwner) return;
        // With a control under the pointer the candidate is that control.
        if (TControl* under = GetLastGuiControlUnderMouse())
            for (TGuiElement* element = under; element && !element->IsRoot(); element = element->GetParent())
                if (element == mToolTipOwner) return;
    }
    tip->SetHidden(true);
}

void TGameGuiController::HideToolTipFor(TControl* control) {
    TFloatingText* tip = GetFloatingControls().ToolTip;
    if (tip && GetLastGuiControlUnderMouse() && control == mToolTipOwner) tip->SetHidden(true);
}

void TGameGuiController::GetToolTipForID(TText& out, const TText& id) const {
    out = TText(LookupString(id.GetData()).GetData());
}
