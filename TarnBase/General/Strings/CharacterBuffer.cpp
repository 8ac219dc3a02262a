#include "TarnBase/General/Strings/CharacterBuffer.h"

#include "TarnBase/General/LibAllocator.h"

#include <atomic>
#include <cstring>

namespace {

struct TEmptyBlock {
    alignas(uint32_t) uint32_t header;
    char text[4];
};

// The block of every buffer without text: its count starts at 1 and never
// returns to 0, so it is never freed.
TEmptyBlock& EmptyBlock() {
    static TEmptyBlock block{1, {0, 0, 0, 0}};
    return block;
}

// Room for `length` characters: the smallest multiple of 32 above it, so the
// terminator always fits.
int Capacity(int length) { return (length / 32 + 1) * 32; }

} // namespace

TCharacterBuffer::TCharacterBuffer() : mChars(EmptyBlock().text) { AddRef(); }

TCharacterBuffer::TCharacterBuffer(const TCharacterBuffer& other) : mChars(other.mChars) { AddRef(); }

TCharacterBuffer& TCharacterBuffer::operator=(const TCharacterBuffer& other) {
    if (mChars == other.mChars) return *this;
    other.AddRef();
    Release();
    mChars = other.mChars;
    return *this;
}

TCharacterBuffer::~TCharacterBuffer() { Release(); }

bool TCharacterBuffer::IsEmptyBlock() const { return mChars == EmptyBlock().text; }

void TCharacterBuffer::AddRef() const { std::atomic_ref<uint32_t>(Header()).fetch_add(1); }

void TCharacterBuffer::Release() {
    uint32_t before = std::atomic_ref<uint32_t>(Header()).fetch_sub(1);
    if ((before & kCountMask) == 1 && !IsEmptyBlock())
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(mChars - sizeof(uint32_t)));
}

char* TCharacterBuffer::NewBlock(int length, uint32_t header) {
    unsigned char* block = GetAllocatorInstance().Alloc(static_cast<uint32_t>(sizeof(uint32_t) + Capacity(length)));
    std::memcpy(block, &header, sizeof(header));
    return reinterpret_cast<char*>(block + sizeof(uint32_t));
}

unsigned char TCharacterBuffer::GetEncodingID() const {
    return static_cast<unsigned char>(std::atomic_ref<uint32_t>(Header()).load() >> 24);
}

void TCharacterBuffer::SetEncodingID(unsigned char id) {
    // The static empty block belongs to every buffer without text: one of them
    // taking an encoding must not change it for the others, so it gets a block
    // of its own first.
    if (IsEmptyBlock()) {
        char* own = NewBlock(0, (static_cast<uint32_t>(GetEncodingID()) << 24) | 1);
        own[0] = 0;
        Release();
        mChars = own;
    }
    std::atomic_ref<uint32_t> header(Header());
    uint32_t old = header.load();
    while (!header.compare_exchange_weak(old, (old & kCountMask) | (static_cast<uint32_t>(id) << 24))) {}
}

int TCharacterBuffer::GetLength() const { return static_cast<int>(std::strlen(mChars)); }

char* TCharacterBuffer::GetChars() {
    uint32_t count = std::atomic_ref<uint32_t>(Header()).load() & kCountMask;
    if (count >= 2 && mChars[0]) {
        int length = GetLength();
        Replace(0, length, mChars, length);
    }
    return mChars;
}

void TCharacterBuffer::Replace(int pos, int count, const char* source, int sourceLength) {
    if (!source) source = "";
    int length = GetLength();
    if (pos < 0) pos = 0;
    if (pos > length) pos = length;
    if (count < 0) count = 0;
    if (count > length - pos) count = length - pos;
    int m = static_cast<int>(std::strlen(source));
    if (sourceLength >= 0 && sourceLength < m) m = sourceLength;
    int newLength = length + m - count;
    if ((m == 0 && count == 0) || (length == 0 && newLength == 0)) return;

    uint32_t header = std::atomic_ref<uint32_t>(Header()).load();
    bool shared = (header & kCountMask) >= 2;
    bool grows = newLength > length && Capacity(newLength) > Capacity(length);
    if (shared || grows) {
        char* target = NewBlock(newLength, (header & ~kCountMask) | 1);
        std::memcpy(target, mChars, pos);
        std::memcpy(target + pos, source, m);
        std::memcpy(target + pos + m, mChars + pos + count, length - pos - count + 1);
        Release();
        mChars = target;
        return;
    }
    // In place. A source inside our own text is copied aside before the tail
    // moves over it.
    char* aside = nullptr;
    if (source >= mChars && source <= mChars + length) {
        aside = reinterpret_cast<char*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(m + 1)));
        std::memcpy(aside, source, m);
        source = aside;
    }
    std::memmove(mChars + pos + m, mChars + pos + count, length - pos - count + 1);
    std::memcpy(mChars + pos, source, m);
    if (aside) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(aside));
}
