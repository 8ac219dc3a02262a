#pragma once
// Marked-up pages: a small subset of HTML in XML (a, img, br, h1, font,
// table, tr, td) laid out top to bottom as one control a paragraph and one
// icon a picture. A paragraph's text element records the rectangles each
// link covers (one a line when a link wraps); a click on a link sends a
// hyperlink message (type 27) up the control tree with the link's target.
#include "Middleware/TarnGraphics/Text.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "TarnGUI/Controls/TextLayout.h"
#include "TarnGUI/Framework/Control.h"

#include <cstdint>
#include <memory>
#include <utility>

class TFont;
class TSpriteFactory;
template <class T>
class TCVar;

// The colour a pressed link's rectangles are filled with.
extern TCVar<TPackColour> HyperlinkHighlight;
class THyperlinkText;
class TXMLFile;
class TXMLNode;
class TXMLTag;

class THyperlinkTextRenderer : public TBaseText {
public:
    using TLink = std::pair<const TString*, int32_t>;

    THyperlinkTextRenderer(THyperlinkText* owner, const TRectangle& rect, TFont* font, int32_t justification,
                           int32_t vertJustification, TPackColour textColour, TPackColour linkColour);
    ~THyperlinkTextRenderer() override;

    void RebuildVB() override;
    // The link under the point (the control's coordinates), or -1.
    int32_t HitTest(const TVector2& point);
    // The link a rectangle belongs to, or -1.
    int32_t OwnerOf(size_t rect) const;

    TTextLayout& GetLayout() { return *mLayout; }
    const TLibVector<TRectangle>& GetLinkRects() { return mLinkRects; }
    TLibVector<TLink>& GetLinks() { return mLinks; }
    int32_t GetJustification() const { return mJustification; }
    int32_t GetVertJustification() const { return mVertJustification; }
    TPackColour GetLinkColour() const { return mLinkColour; }
    TPackColour GetTextColour() const { return mTextColour; }
    void SetDirty() {
        mDirty = true;
        SetRebuild();
    }
    bool IsDirty() const { return mDirty; }

private:
    static void SpanCallback(void* data, TTextDrawContext& context, uint32_t tag);

    THyperlinkText* mOwner;
    int32_t mJustification;
    int32_t mVertJustification;
    std::unique_ptr<TTextLayout> mLayout;
    TLibVector<TRectangle> mLinkRects;
    TLibVector<TLink> mLinks;
    TPackColour mTextColour;
    TPackColour mLinkColour;
    TVector2 mLinkStart{0.0f, 0.0f};
    TVector2 mScale{1.0f, 1.0f};
    bool mDirty = true;
};

class THyperlinkText : public TControl {
public:
    THyperlinkText() = default;
    THyperlinkText(const THyperlinkText&) = delete;
    THyperlinkText& operator=(const THyperlinkText&) = delete;
    ~THyperlinkText() override;

    void VirtualMouseUp(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    // The paragraph itself wherever it shows (edges inside), so that the
    // controller's mouse pass brings a press on a link to it.
    TControl* GetPointOver(TVector2& point) override;
    bool PerformClip() override;
    TCSType GetSettingsType() override { return eCSStatic; }
    void Render(const TLightingBase* lighting) override;
    void ApplySettings(TControlSettings* settings) override;
    TVector2 GetSize() override { return TVector2(mRect.XMax - mRect.XMin, mRect.YMax - mRect.YMin); }

    void CreateRenderer(const TRectangle& rect, TFont* font, int32_t justification, int32_t vertJustification,
                        TPackColour textColour, TPackColour linkColour);
    void AddText(const char* first, const char* end, int32_t link);
    float GetTextHeight();
    THyperlinkTextRenderer* GetRenderer() const { return mRenderer; }
    const TRectangle& GetRect() const { return mRect; }
    int32_t GetPressedLink() const { return mPressedLink; }

private:
    void FillRect(TSpriteFactory& factory, const TRectangle& rect, TPackColour colour);

    THyperlinkTextRenderer* mRenderer = nullptr;
    TRectangle mRect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mPressedLink = -1;
};

// The page owns its paragraphs and pictures as a control group: they go
// with it or with the next page.
class THyperlinkPage : public TControlGroup {
public:
    THyperlinkPage();
    THyperlinkPage(const THyperlinkPage&) = delete;
    THyperlinkPage& operator=(const THyperlinkPage&) = delete;
    ~THyperlinkPage() override;

    // The paragraph or picture under the point, else null: a page without a
    // size of its own spreads over its parent, and the space between its
    // paragraphs leaves the clicks to what lies under it.
    TControl* GetPointOver(TVector2& point) override;
    // Lays the document out from its root tag (a null document is the
    // caller's to keep alive).
    void SetPage(TXMLFile* document, TXMLTag* root);
    float GetHeight() const { return mHeight; }
    // Where the page lays out: its clip rectangle unless set.
    void SetArea(const TRectangle& area) {
        mArea = area;
        mAreaSet = true;
    }

private:
    struct TContext;
    void ReadNode(TContext& context, TXMLNode* node);
    void ReadChildren(TContext& context, TXMLTag* tag);
    void ReadTag(TContext& context, TXMLTag* tag);
    void ReadTable(TContext& context, TXMLTag* table);
    void ReadRow(TContext& context, TXMLTag* row);
    void ReadPicture(TContext& context, TXMLTag* tag);
    void EndParagraph(TContext& context);
    void NewParagraph(TContext& context);

    TXMLFile* mDocument = nullptr;
    TRectangle mArea{0.0f, 0.0f, 0.0f, 0.0f};
    bool mAreaSet = false;
    float mHeight = 0.0f;
};

class TGuiMessage;
// The target a followed link's message carries (the paragraph sends its
// text), or null for any other message.
const TString* HyperlinkTarget(TGuiMessage* message);
