/*
 * Builds filters that stack on a file object and hand calls down to it, changing or counting the
 * data on the way. An Open first checks that the inner object is open, carries no other filter and
 * allows the direction needed, then attaches to it. Position and length are the inner object's
 * own, so a version header counts towards them. Once CloseLayer has detached a filter, its
 * forwarding calls give fixed answers.
 */
#include "TarnBase/Files/Filter.h"

#include <cstdio>
#include <cstring>

// An inner file that fails to close leaves this layer marked open and still linked, so Close can
// be called again.
bool TFilter::Close() {
    bool ok = mInnerFile ? mInnerFile->Close() : true;
    if (ok) ClearOpen();
    return ok;
}

bool TFilter::Flush() { return mInnerFile ? mInnerFile->Flush() : false; }
bool TFilter::Seek(int offset, TSeekMode mode) { return mInnerFile ? mInnerFile->Seek(offset, mode) : false; }
int TFilter::GetPos() { return mInnerFile ? mInnerFile->GetPos() : 0; }
int TFilter::Length() { return mInnerFile ? mInnerFile->Length() : 0; }
int TFilter::AtEOF() { return mInnerFile ? mInnerFile->AtEOF() : 1; }

bool TFilter::FilterOpenValid(TFileObj* inner) { return inner && inner->IsOpen() && !inner->IsLayered(); }

bool TFilter::ReadFilterOpenValid(TFileObj* inner) { return FilterOpenValid(inner) && inner->IsReadable(); }
bool TFilter::WriteFilterOpenValid(TFileObj* inner) { return FilterOpenValid(inner) && inner->IsWriteable(); }

// The inner object is closed too, so after a refused Open the caller must not go on using it.
bool TFilter::HandleOpenFailed(TFileObj* inner) {
    if (inner) inner->Close();
    return false;
}

// Replaces the whole flag word: flags from an earlier use vanish, and the inner file's Seekable
// flag is not taken over.
void TFilter::AttachTo(TFileObj* inner, uint32_t direction) {
    SetFlags(FlagOpen | direction);
    mInnerFile = inner;
    inner->MarkLayered(this);
}

uint32_t TFilter::DirectionOf(TFileObj* inner) { return inner->IsReadable() ? FlagReadable : FlagWriteable; }

// --- TNullFilter ---

bool TNullFilter::Open(TFileObj* inner) {
    if (!FilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, DirectionOf(inner));
    return true;
}

int TNullFilter::Read(void* dst, int count) { return mInnerFile ? mInnerFile->Read(dst, count) : 0; }
bool TNullFilter::Write(const void* src, int count) { return mInnerFile ? mInnerFile->Write(src, count) : false; }

// --- TLineFilter ---

bool TLineFilter::Open(TFileObj* inner) {
    if (!ReadFilterOpenValid(inner)) return HandleOpenFailed(inner);
    mLineNumber = 0;
    AttachTo(inner, FlagReadable);
    return true;
}

bool TLineFilter::Close() {
    bool ok = TFilter::Close();
    if (ok) mLineNumber = 0;
    return ok;
}

// Reads byte by byte up to a line end, which is not stored. A result equal to count means the
// buffer filled first: count 4 on "abcdef" stores "abc" and returns 4, and the next call goes on
// at "d" with the line number unchanged. Zero can mean an empty line or the end of the data.
int TLineFilter::Read(void* dst, int count) {
    char* out = static_cast<char*>(dst);
    if (count <= 0 || !mInnerFile) return 0;
    int stored = 0;
    while (stored < count - 1) {
        char c;
        if (mInnerFile->Read(&c, 1) != 1) {
            out[stored] = 0;
            return stored;
        }
        if (c == '\r') {
            out[stored] = 0;
            char lf;
            mInnerFile->Read(&lf, 1); // the partner of a CR LF pair, whatever it is
            ++mLineNumber;
            return stored;
        }
        if (c == '\n') {
            out[stored] = 0;
            ++mLineNumber;
            return stored;
        }
        out[stored++] = c;
    }
    out[stored] = 0;
    return count;
}

// --- TXorFilter ---

bool TXorFilter::Open(TFileObj* inner, unsigned char key) {
    if (!FilterOpenValid(inner)) return HandleOpenFailed(inner);
    mKey = key;
    AttachTo(inner, DirectionOf(inner));
    return true;
}

int TXorFilter::Read(void* dst, int count) {
    if (!mInnerFile) return 0;
    int got = mInnerFile->Read(dst, count);
    unsigned char* bytes = static_cast<unsigned char*>(dst);
    // XOR with the same key undoes itself, so reading and writing share one operation.
    for (int i = 0; i < got; ++i) bytes[i] ^= mKey;
    return got;
}

bool TXorFilter::Write(const void* src, int count) {
    if (!mInnerFile) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(src);
    // The caller's bytes are const, so they are encoded in a copy: 600 bytes go out as 256, 256
    // and 88.
    unsigned char block[256];
    for (int done = 0; done < count;) {
        int n = count - done < 256 ? count - done : 256;
        for (int i = 0; i < n; ++i) block[i] = bytes[done + i] ^ mKey;
        mInnerFile->Write(block, n); // the result is not reported, as before
        done += n;
    }
    return true;
}

// --- Version header ---

namespace {

constexpr char kVersionTag[] = "EVRH";

// Version 42 gives "EVRH100042" plus CR LF: the tag, a fixed 1 and five padded digits, 12 bytes
// with no terminator.
void FormatHeader(uint32_t version, char header[12]) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(version));
    std::memcpy(header, "EVRH1", 5);
    std::memcpy(header + 5, digits, 5); // a longer number is cut to five digits
    header[10] = '\r';
    header[11] = '\n';
}

} // namespace

bool TVersionedInFilter::Open(TFileObj* inner, uint32_t& version) {
    if (!ReadFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagReadable);
    int got = inner->Read(mHeader, 4);
    if (got == 4 && std::memcmp(mHeader, kVersionTag, 4) == 0) {
        unsigned char digits[6];
        int n = inner->Read(digits, 6);
        uint32_t value = 0;
        // Starts at index 1 to pass over the fixed 1 after the tag: "100042" gives 42.
        for (int i = 1; i < n; ++i) value = value * 10 + static_cast<uint32_t>(digits[i] - '0');
        version = value;
        // Skip to the end of the header line.
        unsigned char c = 0;
        while (inner->Read(&c, 1) == 1 && c != '\r' && c != '\n') {}
        unsigned char next;
        // A second line end character still belongs to the header; another byte is the first of
        // the data and is given back.
        if (inner->Read(&next, 1) == 1 && next != '\r' && next != '\n') {
            if (!inner->Seek(-1, SeekCurrent)) {
                // Detaches without closing, so here, unlike after a refused Open, the inner file
                // stays open.
                CloseLayer();
                return false;
            }
        }
        return true;
    }
    version = 0;
    // No header: go back to where the data starts. A short read only moves
    // back by what it took.
    if (got > 0 && !inner->Seek(-got, SeekCurrent)) {
        CloseLayer();
        return false;
    }
    return true;
}

int TVersionedInFilter::Read(void* dst, int count) { return mInnerFile ? mInnerFile->Read(dst, count) : 0; }

bool TVersionedOutFilter::Open(TFileObj* inner, uint32_t version) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    char header[12];
    FormatHeader(version, header);
    // A failed header write shows as the inner file's Bad flag.
    Write(header, 5);
    Write(header + 5, 5);
    Write(header + 10, 2);
    return true;
}

bool TVersionedOutFilter::Write(const void* src, int count) {
    return mInnerFile ? mInnerFile->Write(src, count) : false;
}

// Puts the same 12 header bytes straight into a file, with no filter attached.
bool TVersionedOutFilter::WriteVersionInfo(TFileObj* file, uint32_t version) {
    if (!file) return false;
    char header[12];
    FormatHeader(version, header);
    return file->Write(header, 12);
}
