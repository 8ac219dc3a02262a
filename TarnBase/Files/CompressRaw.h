#pragma once
// TCompressRaw: the library's own LZ77 block format for memory blocks (a
// 1024-byte window, 16-bit tokens, fast decoding; no zlib).
//
// Block: the uncompressed size (signed 32-bit, little-endian), then groups
// of one flag byte and up to 8 items. Flag bit i (bit 0 first) marks item i
// as a token (two bytes: distance - 1 in bits 0-9, length - 2 in bits 10-15)
// rather than a literal byte. The token 0 ends the data; a flag byte of 0
// stands for 8 literals.
#include <cstdint>

class TCompressRaw {
public:
    TCompressRaw() = default;

    // The output space Compress needs for size input bytes.
    static int GetMaxCompSize(int size) { return size * 9 / 8 + 8; }
    // The size field of a compressed block: the space Decompress needs.
    static int GetDecompSize(const unsigned char* block);

    // Returns the end of the compressed data in dst, which must hold
    // GetMaxCompSize(size) bytes.
    static unsigned char* Compress(const unsigned char* src, int size, unsigned char* dst);
    // Returns the position just past the end token in src. The output never
    // runs past the block's size field, and no token reaches back before dst;
    // a block that would do either yields null.
    static const unsigned char* Decompress(const unsigned char* src, unsigned char* dst);
    // As above, also never reading past srcLength bytes of src nor writing
    // past dstCapacity bytes of dst.
    static const unsigned char* Decompress(const unsigned char* src, int srcLength, unsigned char* dst,
                                           int dstCapacity);

    static int GetCompSizeIn() { return CompSizeIn; }
    static int GetCompSizeOut() { return CompSizeOut; }
    static int GetDecompSizeOut() { return DecompSizeOut; }

private:
    static int CompSizeIn;
    static int CompSizeOut;
    static int DecompSizeOut;
};
