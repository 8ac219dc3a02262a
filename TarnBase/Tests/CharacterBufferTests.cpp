/*
 * Checks a text buffer whose copies share one block until one of them is changed. Reading through
 * a const object keeps the sharing, while edits and the non-const GetChars first give the buffer a
 * block of its own. The encoding identifier belongs to the shared block and goes along into a
 * private copy.
 */
#include "TarnBase/General/Strings/CharacterBuffer.h"

#include <gtest/gtest.h>

#include <utility>

TEST(TCharacterBuffer, CopiesShareUntilOneChanges) {
    TCharacterBuffer a;
    a.SetChars("hello", -1);
    TCharacterBuffer b(a);
    // as_const matters: the non-const GetChars would unshare the buffers, and the pointers would
    // differ.
    EXPECT_EQ(std::as_const(a).GetChars(), std::as_const(b).GetChars());

    b.Append(" world", -1);
    EXPECT_STREQ(std::as_const(a).GetChars(), "hello");
    EXPECT_STREQ(std::as_const(b).GetChars(), "hello world");

    TCharacterBuffer c;
    c = a;
    char* writable = c.GetChars(); // writing access unshares
    writable[0] = 'j';
    EXPECT_STREQ(std::as_const(a).GetChars(), "hello");
    EXPECT_STREQ(std::as_const(c).GetChars(), "jello");
}

TEST(TCharacterBuffer, EncodingIsSharedBySharersOnly) {
    TCharacterBuffer a;
    a.SetChars("x", -1);
    TCharacterBuffer b(a);
    // Setting the identifier does not unshare, so a sees the 7 too.
    b.SetEncodingID(7);
    EXPECT_EQ(a.GetEncodingID(), 7);
    b.Append("y", -1); // the private copy keeps the identifier
    EXPECT_EQ(b.GetEncodingID(), 7);

    // Buffers without text must not see each other's encoding.
    TCharacterBuffer empty1, empty2;
    empty1.SetEncodingID(3);
    EXPECT_EQ(empty1.GetEncodingID(), 3);
    EXPECT_EQ(empty2.GetEncodingID(), 0);
    EXPECT_EQ(TCharacterBuffer().GetEncodingID(), 0);
    empty1.Append("q", -1);
    EXPECT_EQ(empty1.GetEncodingID(), 3);
}

// 31 characters and the terminator fill 32 bytes; the 32nd character needs a 33rd byte and so a
// new block.
TEST(TCharacterBuffer, GrowsInBlocksOf32) {
    TCharacterBuffer a;
    a.Append("a", -1);
    const char* first = std::as_const(a).GetChars();
    for (int i = 2; i <= 31; ++i) a.Append("b", -1);
    EXPECT_EQ(a.GetLength(), 31);
    EXPECT_EQ(std::as_const(a).GetChars(), first); // 31 fit in the first block
    a.Append("c", -1);
    EXPECT_EQ(a.GetLength(), 32);
    EXPECT_NE(std::as_const(a).GetChars(), first);
}

TEST(TCharacterBuffer, EditsReplaceInsertAndRemove) {
    TCharacterBuffer a;
    a.Append("abc", 10); // longer than the source: all of it
    // At position 1, one character of the source: only the X goes in.
    a.Insert("XY", 1, 1);
    EXPECT_STREQ(std::as_const(a).GetChars(), "aXbc");
    // Takes out the two characters "Xb" and puts three in their place.
    a.Replace(1, 2, "123", -1);
    EXPECT_STREQ(std::as_const(a).GetChars(), "a123c");
    a.Remove(0, 2);
    EXPECT_STREQ(std::as_const(a).GetChars(), "23c");
    // A null source adds nothing.
    a.Append(nullptr, -1);
    a.Insert(std::as_const(a).GetChars(), 0, -1); // its own text, in place
    EXPECT_STREQ(std::as_const(a).GetChars(), "23c23c");
    a.Remove(0, a.GetLength());
    EXPECT_EQ(a.GetLength(), 0);
}
