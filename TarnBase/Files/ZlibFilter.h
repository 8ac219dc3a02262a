#pragma once
// The zlib filters: TDeflateFilter compresses everything written through it
// into one zlib stream on its inner file; TInflateFilter reads such a stream
// back. Both move data through 32 KB buffers.
#include <zlib.h>

#include "TarnBase/Files/Filter.h"

class TInflateFilter : public TFilter {
public:
    static constexpr int kBufferSize = 32768;

    TInflateFilter() = default;
    // A copy takes the buffer contents but no stream: it starts closed.
    TInflateFilter(const TInflateFilter& other);
    TInflateFilter& operator=(const TInflateFilter& other);
    ~TInflateFilter() override;

    bool Open(TFileObj* inner);
    bool Close() override;
    void CloseLayer() override;
    // Decompressed bytes; fewer than asked at the end of the stream. A stream
    // that ends before its end marker or holds corrupt data sets Bad.
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }
    bool Seek(int offset, TSeekMode mode) override { return false; }
    int AtEOF() override;

private:
    void CloseCommon();

    unsigned char mInput[kBufferSize];
    z_stream mStream{};
    bool mStreamActive = false;
    bool mStreamEnded = false;
};

class TDeflateFilter : public TFilter {
public:
    static constexpr int kBufferSize = 32768;
    // zlib's compression level, 0 to 9.
    typedef int TDeflateLevel;

    TDeflateFilter() = default;
    TDeflateFilter(const TDeflateFilter& other);
    TDeflateFilter& operator=(const TDeflateFilter& other);
    ~TDeflateFilter() override;

    bool Open(TFileObj* inner, TDeflateLevel level);
    // Flushes (finishing the stream), closes the stack below and ends the
    // stream; true only when all three succeeded.
    bool Close() override;
    // Finishes the compressed stream and flushes the inner file. Call it once,
    // after the last Write: the stream takes no data after it.
    bool Flush() override;
    void CloseLayer() override;
    int Read(void* dst, int count) override { return 0; }
    bool Write(const void* src, int count) override;
    bool Seek(int offset, TSeekMode mode) override { return false; }

private:
    int GetCompression() const { return static_cast<int>((GetFlags() >> 16) & 0xF); }
    void SetCompression(int level) { SetFlags(GetFlags() | ((static_cast<uint32_t>(level) & 0xF) << 16)); }
    bool WritePending();
    void CloseCommon();

    unsigned char mOutput[kBufferSize];
    z_stream mStream{};
    bool mStreamActive = false;
    bool mFinished = false;
};
