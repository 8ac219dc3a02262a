#include "TarnBase/General/Runtime/ParameterList.h"

#include <cstdlib>

#include "TarnBase/Files/AsciiFilter.h"

void TParameterList::AddParameter(const TText& name, const TText& value, TParameterSubstituter*) {
    mPairs.push_back(TPair{name, value});
}

bool TParameterList::RemoveParameter(const TText& name) {
    for (auto it = mPairs.begin(); it != mPairs.end(); ++it) {
        if (it->mName == name) {
            mPairs.erase(it);
            return true;
        }
    }
    return false;
}

TParameterList::TText* TParameterList::GetParameter(int index, TText& name) {
    if (index < 0) index = 0;
    if (index >= GetParameterCount()) return nullptr;
    name = mPairs[index].mName;
    return GetParameter(name);
}

TParameterList::TText* TParameterList::GetParameter(const TText& name) {
    for (TPair& pair : mPairs)
        if (pair.mName == name) return &pair.mValue;
    return nullptr;
}

const TParameterList::TText* TParameterList::GetParameter(const TText& name) const {
    for (const TPair& pair : mPairs)
        if (pair.mName.Compare(name, false) == 0) return &pair.mValue;
    return nullptr;
}

bool TParameterList::GetBoolParameter(const char* name, bool defaultValue) const {
    const TText* value = GetParameter(TText(name));
    return value ? value->Compare("true", false) == 0 : defaultValue;
}

int TParameterList::GetIntegerParameter(const char* name, int defaultValue) const {
    const TText* value = GetParameter(TText(name));
    return (value && CheckNumeric(*value)) ? std::atoi(*value) : defaultValue;
}

float TParameterList::GetFloatParameter(const char* name, float defaultValue) const {
    const TText* value = GetParameter(TText(name));
    return (value && CheckNumeric(*value)) ? static_cast<float>(std::atof(*value)) : defaultValue;
}

bool TParameterList::CheckNumeric(const char* text) {
    int dots = 0, minus = 0;
    bool digit = false;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.') {
            if (++dots > 1) return false;
        } else if (*p == '-') {
            if (++minus > 1 || digit) return false;
        } else {
            return false;
        }
    }
    return true;
}

uint32_t TParameterList::GetHash() const {
    uint32_t hash = 0x811c9dc5u;
    auto mix = [&hash](const TText& text) {
        for (const char* p = text; *p; ++p) {
            hash *= 16777619u;
            hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        }
    };
    for (const TPair& pair : mPairs) {
        mix(pair.mName);
        mix(pair.mValue);
    }
    return hash;
}

void TParameterList::WriteAscii(TAsciiOutFilter& out) const {
    out << static_cast<unsigned int>(mPairs.size());
    for (const TPair& pair : mPairs) out << pair.mName << pair.mValue;
}

void TParameterList::ReadAscii(TAsciiInFilter& in) {
    unsigned int count = 0;
    in >> count;
    for (unsigned int i = 0; i < count && !in.IsBad(); ++i) {
        TText name, value;
        in >> name >> value;
        // A count larger than the pairs present ends at the end of the file.
        if (name.IsEmpty() && value.IsEmpty() && in.AtEOF()) break;
        mPairs.push_back(TPair{name, value});
    }
}
