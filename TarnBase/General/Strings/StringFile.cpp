// Reading and writing a TStringInt as one word of a text file.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Files/FileObj.h"

namespace {
bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

// Written in double quotes; nothing is escaped.
template <class S>
void TStringInt<S>::Write(TFileObj& file) const {
    file.Write("\"", 1);
    file.Write(GetData(), GetLength());
    file.Write("\"", 1);
}

template <class S>
char* TStringInt<S>::LongWordBuffer() {
    static char* buffer = reinterpret_cast<char*>(GetAllocatorInstance().Alloc(kWordBufferSize));
    return buffer;
}

// Skips blanks and line breaks, then reads a word in double quotes or up to
// the next blank or line break. Short words stay on the stack; longer ones
// continue in the type's shared buffer, and what passes its 65535 bytes is
// read and dropped.
template <class S>
void TStringInt<S>::Read(TFileObj& file) {
    char c = 0;
    int got;
    do {
        got = file.Read(&c, 1);
    } while (got == 1 && IsWordBreak(c));
    if (got != 1 || file.IsBad()) {
        S::CopyDataToBuffer(nullptr, -1);
        return;
    }

    const int kShort = 256;
    char shortWord[kShort];
    char* word = shortWord;
    int length = 0;
    auto keep = [&](char ch) {
        if (length == kShort - 1 && word == shortWord) {
            word = LongWordBuffer();
            std::memcpy(word, shortWord, static_cast<size_t>(length));
        }
        if (length < kWordBufferSize - 1) word[length++] = ch;
    };

    bool quoted = c == '"';
    if (!quoted) keep(c);
    while (file.Read(&c, 1) == 1) {
        if (quoted ? c == '"' : IsWordBreak(c)) break;
        keep(c);
    }
    word[length] = 0;
    S::CopyDataToBuffer(word, length);
}

#define TARN_STRING_FILE_OPS(S)                                                                                        \
    template void TStringInt<S>::Write(TFileObj&) const;                                                               \
    template void TStringInt<S>::Read(TFileObj&);                                                                      \
    template char* TStringInt<S>::LongWordBuffer();

TARN_STRING_FILE_OPS(TDynamicStringAllocationStrategy)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<16>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<32>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<64>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<128>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<256>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<512>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<1024>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<2048>)
TARN_STRING_FILE_OPS(TStaticStringAllocationStrategy<4096>)
