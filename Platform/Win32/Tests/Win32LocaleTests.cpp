/*
 * Checks the answers of the Win32 layer about the user's locale, the network user name, Winsock
 * starts and the C runtime locale. The user locale comes from an override or, once that is cleared
 * with nulls, from environment variables, which TScopedEnv changes for one case at a time.
 * Overrides and the Winsock count are shared by the process, so the tests clear or balance them
 * before they end.
 */
#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for the life of the object.
class TScopedEnv {
public:
    // A null value removes the variable, which lets a case run as if it had never been set.
    TScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (old) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TScopedEnv() {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName, mOld;
    // Tells a variable that was not set from one set to empty text, since mOld is empty for both.
    bool mHad = false;
};

// The text for a failed call keeps it apart from a valid empty answer, such as the country
// expected for "de".
std::string LocaleInfo(LCTYPE type) {
    char buffer[64] = {};
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) ? buffer : "<failed>";
}

TEST(Win32Locale, UserLocaleComesFromTheEnvironment) {
    struct TCase {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* country;
        const char* english;
    };
    // Without a usable setting the answer is US English. The suffixes after a dot or @ are dropped
    // and the country is capitalised, so fr_be@euro gives fr and BE. A language the table does not
    // know stands for its own English name.
    const TCase cases[] = {
        {nullptr, "en_GB.UTF-8", "en", "GB", "English"},
        {"fr_be@euro", "en_GB.UTF-8", "fr", "BE", "French"}, // LC_ALL first
        {nullptr, "C", "en", "US", "English"},
        {nullptr, nullptr, "en", "US", "English"},
        {nullptr, "de", "de", "", "German"},
        {nullptr, "xx_YY", "xx", "YY", "xx"},
    };
    Win32SetUserLocaleOverride(nullptr, nullptr, nullptr);
    for (const TCase& test : cases) {
        // LC_MESSAGES is removed as well, so a value set on the machine cannot influence the
        // result.
        TScopedEnv all("LC_ALL", test.lcAll), messages("LC_MESSAGES", nullptr), lang("LANG", test.lang);
        EXPECT_EQ(LocaleInfo(LOCALE_SISO639LANGNAME), test.language) << (test.lang ? test.lang : "(none)");
        EXPECT_EQ(LocaleInfo(LOCALE_SISO3166CTRYNAME), test.country);
        EXPECT_EQ(LocaleInfo(LOCALE_SENGLANGUAGE), test.english);
    }
}

TEST(Win32Locale, LocaleInfoBufferRules) {
    Win32SetUserLocaleOverride("en", "GB", "English");
    // A size of 0 asks for the room needed: seven letters of "English" and the closing null make
    // 8.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, nullptr, 0), 8) << "size asked";
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[0], 'x') << "nothing is written when it does not fit";
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, small, sizeof small), 3);
    EXPECT_STREQ(small, "en");
    // An unknown type and a locale id other than the user default both give 0.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, small, sizeof small), 0);
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SISO639LANGNAME, small, sizeof small), 0);
    Win32SetUserLocaleOverride(nullptr, nullptr, nullptr);
}

TEST(Win32Locale, NetworkUserName) {
    Win32SetNetworkUserOverride("somebody");
    char name[16] = {};
    DWORD length = sizeof name;
    EXPECT_EQ(WNetGetUserA(nullptr, name, &length), DWORD(NO_ERROR));
    EXPECT_STREQ(name, "somebody");
    char tiny[4] = {};
    length = sizeof tiny;
    EXPECT_EQ(WNetGetUserA(nullptr, tiny, &length), DWORD(ERROR_MORE_DATA));
    // On failure length receives the size needed, eight letters and the null.
    EXPECT_EQ(length, 9u);
    Win32SetNetworkUserOverride(nullptr);
    length = sizeof name;
    EXPECT_EQ(WNetGetUserA(nullptr, name, &length), DWORD(NO_ERROR));
}

TEST(Win32Locale, WinsockStartsAndCleanUpsPair) {
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 0));
    // A request above the highest supported version succeeds and is answered with 2.2. The refused
    // 1.0 below does not count as a start, so the count is 2 and a third cleanup fails.
    EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(Win32GetWinsockStartCount(), 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(Win32GetWinsockStartCount(), 0);
}

TEST(Win32Locale, EnglishCrtLocaleReadsNumbersWithAPoint) {
    const char* answer = Win32SetLocale(LC_ALL, "English_United Kingdom.1252");
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "English_United Kingdom.1252");
    // The caller sees the Windows name while the numeric locale of the C library stays "C", which
    // keeps atof reading a point as the decimal sign.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_DOUBLE_EQ(std::atof("2.55"), 2.55);
    EXPECT_EQ(Win32SetLocale(LC_ALL, "Klingon_Qo'noS.1252"), nullptr) << "unknown names change nothing";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

} // namespace
