/*
 * Builds the training button with its tinted progress icon, and crops the icon's picture to the
 * share of the training that is already done.
 */
#include "DravexGame/GUI/Dialogs/TrainingProgressButton.h"

#include "Middleware/TarnGraphics/ImageSet.h"

#include <algorithm>
#include <string>

void TTrainingProgressButton::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                         bool addToParent) {
    TButton::Initialize(parent, controller, name, addToParent);
    mProgressIcon.Initialize(this, controller, TText("m_progressIcon"), true);
    mProgressIcon.SetBlendColour(TPackColour(191, 191, 191, 255));
}

void TTrainingProgressButton::SetProgress(const TImageSet& images, const char* stem, float progress) {
    const int index = images.GetLabelID((std::string(stem ? stem : "") + "O").c_str());
    if (index == TImageSet::NotFound) return;
    const TRectangle rect = images.GetUVRect(index);
    const float shown = std::clamp(progress, 0.0f, 1.0f);
    // The top edge moves down by the part not yet trained.
    TUVRect uv;
    uv.mLeft = rect.XMin;
    uv.mRight = rect.XMax;
    uv.mBottom = rect.YMax;
    // V grows downwards here: with YMin 0.2, YMax 0.6 and a progress of 0.25 the top lies at 0.5,
    // so only the lowest quarter of the picture shows.
    uv.mTop = rect.YMin + (1.0f - shown) * (rect.YMax - rect.YMin);
    mProgressIcon.SetTexture(images.GetTexture(index));
    mProgressIcon.SetUVRect(uv);
}
