#pragma once
// TCharacterBuffer: 8-bit text whose copies share one counted block until one
// of them changes it. A block is a 32-bit header (low 24 bits: the number of
// sharers; high 8 bits: the encoding identifier) followed by the characters
// and a zero byte. Buffers never given text share one static empty block and
// allocate nothing.
#include <cstdint>

class TCharacterBuffer {
public:
    TCharacterBuffer();
    TCharacterBuffer(const TCharacterBuffer& other);
    TCharacterBuffer& operator=(const TCharacterBuffer& other);
    ~TCharacterBuffer();

    unsigned char GetEncodingID() const;
    // Seen by every buffer sharing the block.
    void SetEncodingID(unsigned char id);

    int GetLength() const;
    // Writable characters: a shared non-empty block is copied first.
    char* GetChars();
    const char* GetChars() const { return mChars; }

    // Replaces `count` characters at `pos` by the first `sourceLength`
    // characters of `source` (-1 or more than it holds: all of it; null: none).
    void Replace(int pos, int count, const char* source, int sourceLength);
    void SetChars(const char* source, int length) { Replace(0, GetLength(), source, length); }
    void Insert(const char* source, int pos, int length) { Replace(pos, 0, source, length); }
    void Append(const char* source, int length) { Replace(GetLength(), 0, source, length); }
    void Remove(int pos, int count) { Replace(pos, count, "", -1); }

private:
    static constexpr uint32_t kCountMask = 0x00FFFFFF;

    uint32_t& Header() const { return *reinterpret_cast<uint32_t*>(mChars - sizeof(uint32_t)); }
    bool IsEmptyBlock() const;
    void AddRef() const;
    void Release();
    // A new block for `length` characters with the given header.
    static char* NewBlock(int length, uint32_t header);

    char* mChars;
};
