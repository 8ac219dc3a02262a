/*
 * Reads settings text into key and value pairs, converts them to typed values on request, and
 * builds a tree of blocks from a file. LoadAscii() reads the file and hands its text to
 * LoadText(), which cuts it into blocks and links them by their Name and Parent values. Controls
 * then query a block through the Value() overloads.
 */
#include "TarnGUI/tngui/Settings.h"

#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/FileObj.h"

namespace tngui {

TSettingsFileFactory TSettingsFile::mFactory;

TSettings::TSettings() : mParameters(new TParameterList) {}

// Delegates first so that the parameter list exists before the pair is added.
TSettings::TSettings(const char* key, const char* value) : TSettings() { AddSetting(key, value); }

TSettings::~TSettings() {
    // Children are owned, so deleting a block frees its whole subtree; a block must not be added
    // to two parents.
    for (TSettings* child : mChildren) delete child;
    delete mParameters;
}

void TSettings::AddSetting(const char* key, const char* value) { mParameters->AddParameter(TText(key), TText(value)); }

void TSettings::AddSettingsFromString(const char* text) { mParameters->AddParametersFromString(text); }

void TSettings::AddChildSettings(TSettings* child) { mChildren.push_back(child); }

const TSettings* TSettings::ChildSettings(const char* name) const {
    uint32_t id = TResource::StrToID(name);
    for (const TSettings* child : mChildren) {
        const TText* childName = child->Value("Name");
        // Names are compared by ID; a child without a name is skipped, and the first match wins.
        // Deeper levels are not searched.
        if (childName && TResource::StrToID(childName->GetData()) == id) return child;
    }
    return nullptr;
}

// The result points into this block's own list, so it must not be used after the block is gone.
const TText* TSettings::Value(const char* key) const {
    for (const TParameterList::TPair& pair : mParameters->GetPairs())
        if (pair.first == key) return &pair.second;
    return nullptr;
}

bool TSettings::Value(const char* key, TText& out) const {
    const TText* text = Value(key);
    // A missing key leaves out untouched, here and in the other overloads, so callers can preset a
    // default.
    if (text) out = *text;
    return text != nullptr;
}

bool TSettings::Value(const char* key, bool& out) const {
    const TText* text = Value(key);
    // Text such as "1" or "yes" counts as false.
    if (text) out = text->Compare("true", false) == 0;
    return text != nullptr;
}

bool TSettings::Value(const char* key, int& out) const {
    const TText* text = Value(key);
    // Text that is not a number gives 0, yet the call still returns true because the key exists.
    if (text) out = std::atoi(text->GetData());
    return text != nullptr;
}

bool TSettings::Value(const char* key, unsigned long& out) const {
    const TText* text = Value(key);
    if (text) out = std::strtoul(text->GetData(), nullptr, 10);
    return text != nullptr;
}

bool TSettings::Value(const char* key, float& out) const {
    const TText* text = Value(key);
    if (text) out = static_cast<float>(std::atof(text->GetData()));
    return text != nullptr;
}

namespace {

// Comma-separated fields through atof. carry: a missing field keeps the
// text of the field before it; otherwise it reads as 0.
void ReadFields(const TText& text, float* out, int count, bool carry) {
    TText field;
    for (int i = 0; i < count; ++i) {
        if (!carry) field = "";
        text.ReadCSV(&field, i, 0);
        out[i] = static_cast<float>(std::atof(field.GetData()));
    }
}

// Cuts off the fraction, so 0.5 becomes 127. Expects 0 to 1, as larger values wrap round in the
// byte.
uint8_t ColourByte(float fraction) { return static_cast<uint8_t>(static_cast<int>(fraction * 255.0f)); }

} // namespace

bool TSettings::Value(const char* key, TVector2& out) const {
    const TText* text = Value(key);
    if (!text) return false;
    float f[2];
    // A lone "5" reads as (5, 0).
    ReadFields(*text, f, 2, false);
    out.Set(f[0], f[1]);
    return true;
}

bool TSettings::Value(const char* key, TVector3& out) const {
    const TText* text = Value(key);
    if (!text) return false;
    float f[3];
    ReadFields(*text, f, 3, false);
    out.Set(f[0], f[1], f[2]);
    return true;
}

bool TSettings::Value(const char* key, TPackColour& out) const {
    const TText* text = Value(key);
    if (!text) return false;
    float f[3];
    // A lone "0.5" fills the three channels with 127 each. Alpha does not carry over: without a
    // fourth field it is 255.
    ReadFields(*text, f, 3, true);
    TText alphaField;
    int alpha =
        text->ReadCSV(&alphaField, 3, 0) ? ColourByte(static_cast<float>(std::atof(alphaField.GetData()))) : 255;
    out = TPackColour(ColourByte(f[0]), ColourByte(f[1]), ColourByte(f[2]), alpha);
    return true;
}

bool TSettings::Value(const char* key, TRectangle& out) const {
    const TText* text = Value(key);
    if (!text) return false;
    float f[4];
    ReadFields(*text, f, 4, true);
    // The middle fields swap places: "10,20,30,40" becomes TRectangle(10, 30, 20, 40).
    out = TRectangle(f[0], f[2], f[1], f[3]);
    return true;
}

TSettingsFile::~TSettingsFile() {
    delete mTop;
    // Blocks outside the tree are kept in this list so that they can be freed too.
    for (TSettings* block : mUnlinked) delete block;
}

TError TSettingsFile::LoadAscii(TFileObj* file) {
    int length = file->Length();
    if (length < 0) length = 0;
    // The extra byte keeps the text terminated, even for an empty file.
    TLibVector<char> buffer(static_cast<size_t>(length) + 1, 0);
    if (length > 0) file->Read(buffer.data(), length);
    buffer[static_cast<size_t>(length)] = 0;
    LoadText(buffer.data());
    return TError(kErrOk);
}

namespace {

// Where the next "Type=" starts at or after from (case ignored), or -1.
int FindType(const TText& text, int from) { return text.FindSubstring("Type=", from, false); }

} // namespace

void TSettingsFile::LoadText(const char* text) {
    TText all(text);
    TLibMap<uint32_t, TSettings*> byName;
    int start = FindType(all, 0);
    while (start >= 0) {
        // Searches from start + 1 so that the current match is not found again.
        int next = FindType(all, start + 1);
        TText blockText = next >= 0 ? all.Middle(start, next - start) : all.From(start);
        start = next;

        TSettings* block = new TSettings;
        block->AddSettingsFromString(blockText.GetData());
        const TText* name = block->Value("Name");
        // Nothing could refer to a block without a name, so it is dropped.
        if (!name) {
            delete block;
            continue;
        }
        // A repeated name replaces the earlier entry, so later children attach to the newest
        // block. Only blocks already read are listed, so a parent must come before its children in
        // the text.
        byName[TResource::StrToID(name->GetData())] = block;
        const TText* parentName = block->Value("Parent");
        if (parentName) {
            auto parent = byName.find(TResource::StrToID(parentName->GetData()));
            // A block naming itself as parent finds its own entry; the second test stops it from
            // becoming its own child.
            if (parent != byName.end() && parent->second != block)
                parent->second->AddChildSettings(block);
            else
                mUnlinked.push_back(block);
        } else {
            // The last block without a parent becomes the top one, and the one it displaces moves
            // to the list the destructor frees.
            if (mTop) mUnlinked.push_back(mTop);
            mTop = block;
        }
    }
}

} // namespace tngui
