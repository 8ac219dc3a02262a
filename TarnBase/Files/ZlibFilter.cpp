/*
 * Runs zlib's streaming calls between a caller's buffers and an inner file. Open starts a zlib
 * stream and attaches the inner file; reads then refill a fixed input buffer as inflate drains it,
 * while writes let deflate fill an output buffer that goes down when full. mStreamActive records
 * whether zlib holds memory to be released, and each closing path relies on it. On the writing
 * side the stream must be finished by Flush, which Close calls, before the inner file closes.
 */
#include "TarnBase/Files/ZlibFilter.h"

#include <cstring>

// --- TInflateFilter ---

TInflateFilter::TInflateFilter(const TInflateFilter& other) : TFilter() {
    // The z_stream is left out because zlib's internal state points back to the z_stream it was
    // set up with, so a bytewise copy would not be usable.
    std::memcpy(mInput, other.mInput, sizeof mInput);
}

TInflateFilter& TInflateFilter::operator=(const TInflateFilter& other) {
    if (this != &other) std::memcpy(mInput, other.mInput, sizeof mInput);
    return *this;
}

TInflateFilter::~TInflateFilter() { CloseCommon(); }

bool TInflateFilter::Open(TFileObj* inner) {
    if (IsOpen() || !ReadFilterOpenValid(inner)) return HandleOpenFailed(inner);
    // Ends any stream still active, because clearing mStream below would lose the memory zlib
    // holds through it.
    CloseCommon();
    mStream = z_stream{};
    mStream.next_in = mInput;
    // Zero input makes the first Read fetch from the inner file; inflateInit also looks at these
    // fields, so they are set before it.
    mStream.avail_in = 0;
    if (inflateInit(&mStream) != Z_OK) return HandleOpenFailed(inner);
    mStreamActive = true;
    mStreamEnded = false;
    AttachTo(inner, FlagReadable);
    return true;
}

bool TInflateFilter::Close() {
    bool ok = TFilter::Close();
    CloseCommon();
    return ok;
}

void TInflateFilter::CloseLayer() {
    TFilter::CloseLayer();
    CloseCommon();
}

void TInflateFilter::CloseCommon() {
    if (mStreamActive) inflateEnd(&mStream);
    mStreamActive = false;
}

int TInflateFilter::Read(void* dst, int count) {
    if (count <= 0 || !mStreamActive || mStreamEnded || !mInnerFile) return 0;
    mStream.next_out = static_cast<Bytef*>(dst);
    mStream.avail_out = static_cast<uInt>(count);
    // Runs until the request is filled or the stream ends or fails. If 100 bytes are asked for and
    // 60 come out, avail_out is 40 and the result is 60, even when Bad was set.
    while (mStream.avail_out > 0) {
        bool noMoreInput = false;
        if (mStream.avail_in == 0) {
            int got = mInnerFile->Read(mInput, kBufferSize);
            if (got > 0) {
                mStream.next_in = mInput;
                mStream.avail_in = static_cast<uInt>(got);
            } else {
                noMoreInput = true;
            }
        }
        // Called even without new input, since inflate may still hold output that did not fit
        // earlier.
        int err = inflate(&mStream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            mStreamEnded = true;
            break;
        }
        if (err == Z_BUF_ERROR && noMoreInput) {
            SetBad(); // the data ended before the stream did
            break;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) {
            SetBad(); // corrupt data
            break;
        }
        // Inflate had room left and no input to come, yet saw no end marker, so the stream is cut
        // short.
        if (noMoreInput && mStream.avail_in == 0 && mStream.avail_out > 0) {
            SetBad();
            break;
        }
    }
    return count - static_cast<int>(mStream.avail_out);
}

int TInflateFilter::AtEOF() {
    // A stream that has ended or gone bad yields nothing more, whatever input
    // is left unread: readers looping until the end must stop here.
    if (!mInnerFile || !mStreamActive || mStreamEnded || IsBad()) return 1;
    if (mStream.avail_in != 0) return 0;
    return mInnerFile->AtEOF();
}

// --- TDeflateFilter ---

TDeflateFilter::TDeflateFilter(const TDeflateFilter& other) : TFilter() {
    std::memcpy(mOutput, other.mOutput, sizeof mOutput);
}

TDeflateFilter& TDeflateFilter::operator=(const TDeflateFilter& other) {
    if (this != &other) std::memcpy(mOutput, other.mOutput, sizeof mOutput);
    return *this;
}

// Releases zlib's memory without finishing the stream; Flush or Close has to come first for
// complete output.
TDeflateFilter::~TDeflateFilter() { CloseCommon(); }

bool TDeflateFilter::Open(TFileObj* inner, TDeflateLevel level) {
    if (IsOpen() || !WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    CloseCommon();
    mStream = z_stream{};
    if (deflateInit(&mStream, level) != Z_OK) return HandleOpenFailed(inner);
    mStream.next_out = mOutput;
    mStream.avail_out = kBufferSize;
    mStreamActive = true;
    mFinished = false;
    AttachTo(inner, FlagWriteable);
    SetCompression(level);
    return true;
}

// Resets the buffer before writing, so a failed write discards those bytes rather than offering
// them again.
bool TDeflateFilter::WritePending() {
    int pending = kBufferSize - static_cast<int>(mStream.avail_out);
    mStream.next_out = mOutput;
    mStream.avail_out = kBufferSize;
    if (pending == 0) return true;
    return mInnerFile->Write(mOutput, pending);
}

bool TDeflateFilter::Write(const void* src, int count) {
    if (count == 0) return true;
    if (count < 0 || !mStreamActive || mFinished || !mInnerFile) return false;
    mStream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    mStream.avail_in = static_cast<uInt>(count);
    while (mStream.avail_in > 0) {
        // Deflate needs output room to make progress, so a full buffer is emptied first.
        // Compressed bytes may stay in the buffer after Write returns.
        if (mStream.avail_out == 0 && !WritePending()) return false;
        if (deflate(&mStream, Z_NO_FLUSH) != Z_OK) return false;
    }
    return true;
}

bool TDeflateFilter::Flush() {
    if (!mStreamActive || !mInnerFile) return false;
    bool done = mFinished;
    for (;;) {
        // Taken before WritePending resets avail_out.
        bool nothingPending = mStream.avail_out == static_cast<uInt>(kBufferSize);
        if (!WritePending()) return false;
        if (done) {
            mFinished = true;
            return mInnerFile->Flush();
        }
        int err = deflate(&mStream, Z_FINISH);
        if (err == Z_BUF_ERROR && nothingPending) err = Z_OK; // no progress possible: nothing left
        if (err != Z_OK && err != Z_STREAM_END) return false;
        // Spare room means deflate had no more to give. With 40000 bytes left, one pass fills
        // 32768, the next yields 7232, and a last pass writes those and flushes the inner file.
        done = mStream.avail_out != 0 || err == Z_STREAM_END;
    }
}

bool TDeflateFilter::Close() {
    bool flushed = Flush();
    bool closed = mInnerFile ? mInnerFile->Close() : false;
    if (closed) ClearOpen();
    // deflateEnd reports an error when the stream was not finished, which makes Close return
    // false.
    bool ended = !mStreamActive || deflateEnd(&mStream) == Z_OK;
    mStreamActive = false;
    return flushed && closed && ended;
}

void TDeflateFilter::CloseLayer() {
    TFilter::CloseLayer(); // flushes first: the filter is Writeable
    CloseCommon();
}

void TDeflateFilter::CloseCommon() {
    if (mStreamActive) deflateEnd(&mStream);
    mStreamActive = false;
}
