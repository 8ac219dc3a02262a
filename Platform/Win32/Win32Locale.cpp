/*
 * Answers questions about the user's locale, the network user name, socket start-up and the C
 * locale from what the host offers. Locale and user name come from an override if one is set,
 * otherwise from the environment variables or GetUserNameA. The overrides share one lock, and
 * readers copy the values out while they hold it. Socket start-up opens nothing: it agrees on a
 * version and keeps an atomic count, which WSACleanup lowers again.
 */
#include "Platform/Win32/Win32Locale.h"

#include "Platform/Win32/Win32Crt.h"
#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32System.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct TUserLocale {
    std::string language; // ISO 639, lower case
    std::string country;  // ISO 3166, upper case
    std::string englishName;
};

// The two flags say whether an override is in force, so an empty string can be a real override.
// Hold the lock to read or write any field.
struct TLocaleOverrides {
    std::mutex lock;
    bool locale = false;
    TUserLocale userLocale;
    bool user = false;
    std::string userName;
};

TLocaleOverrides& Overrides() {
    static TLocaleOverrides overrides;
    return overrides;
}

std::atomic<int> g_winsockStarts{0};

struct TLanguageName {
    const char* code;
    const char* name;
};

const TLanguageName kLanguageNames[] = {
    {"cs", "Czech"},    {"da", "Danish"},     {"de", "German"},    {"el", "Greek"},     {"en", "English"},
    {"es", "Spanish"},  {"fi", "Finnish"},    {"fr", "French"},    {"hu", "Hungarian"}, {"it", "Italian"},
    {"ja", "Japanese"}, {"ko", "Korean"},     {"nb", "Norwegian"}, {"nl", "Dutch"},     {"no", "Norwegian"},
    {"pl", "Polish"},   {"pt", "Portuguese"}, {"ru", "Russian"},   {"sv", "Swedish"},   {"tr", "Turkish"},
    {"zh", "Chinese"},
};

// A language that is not in the table is named by its own code.
std::string EnglishNameOf(const std::string& language) {
    for (const TLanguageName& entry : kLanguageNames)
        if (language == entry.code) return entry.name;
    return language;
}

// "en_GB.UTF-8@euro" gives en and GB; C, POSIX or nothing give en and US.
TUserLocale LocaleFromEnvironment() {
    const char* text = nullptr;
    // The first variable that is set and not empty wins. If none is, text holds the last one
    // looked up, null or empty, so it is tested again below.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        text = std::getenv(variable);
        if (text && *text) break;
    }
    TUserLocale locale{"en", "US", "English"};
    if (!text || !*text || !std::strcmp(text, "C") || !std::strcmp(text, "POSIX")) return locale;
    std::string name(text);
    name = name.substr(0, name.find_first_of(".@"));
    size_t separator = name.find('_');
    // Without a separator the whole name is the language: "de" gives de and an empty country.
    std::string language = name.substr(0, separator);
    std::string country = separator == std::string::npos ? "" : name.substr(separator + 1);
    if (language.empty()) return locale;
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // plain char may hold.
    for (char& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : country) c = char(std::toupper(static_cast<unsigned char>(c)));
    return {language, country, EnglishNameOf(language)};
}

TUserLocale CurrentUserLocale() {
    TLocaleOverrides& overrides = Overrides();
    {
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.locale) return overrides.userLocale;
    }
    return LocaleFromEnvironment();
}

// Copies text with its terminator as the Windows calls do: the size it needs
// when size is 0, 0 when it does not fit.
int CopyAnswer(const std::string& text, LPSTR data, int size) {
    // The count includes the terminator, so "en" needs 3.
    int needed = int(text.size()) + 1;
    if (size == 0) return needed;
    if (!data || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), size_t(needed));
    return needed;
}

bool IsEnglishWindowsLocale(const char* name) { return _strnicmp(name, "English", 7) == 0; }

} // namespace

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    if ((locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT) || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TUserLocale user = CurrentUserLocale();
    switch (type) {
    case LOCALE_SISO639LANGNAME: return CopyAnswer(user.language, data, size);
    case LOCALE_SISO3166CTRYNAME: return CopyAnswer(user.country, data, size);
    case LOCALE_SENGLANGUAGE: return CopyAnswer(user.englishName, data, size);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

DWORD WNetGetUserA(LPCSTR localName, LPSTR userName, LPDWORD length) {
    // Errors are the return value here, not the last error. Only the user of the default
    // connection, a null or empty local name, can be asked for.
    if (!length || (localName && *localName)) return ERROR_INVALID_PARAMETER;
    std::string name;
    bool overridden = false;
    {
        TLocaleOverrides& overrides = Overrides();
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.user) {
            name = overrides.userName;
            overridden = true;
        }
    }
    if (!overridden) {
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        if (GetUserNameA(buffer, &size)) name = buffer;
    }
    DWORD needed = DWORD(name.size() + 1);
    // A null or short buffer reports the size needed, terminator included, so the caller can try
    // again.
    if (!userName || *length < needed) {
        *length = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(userName, name.c_str(), needed);
    return NO_ERROR;
}

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    // The low byte is the major version and the high byte the minor one, so 0x0101 asks for 1.1.
    BYTE major = BYTE(versionRequested & 0xFF), minor = BYTE(versionRequested >> 8);
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wHighVersion = MAKEWORD(2, 2);
    }
    // Versions below 1.1 are refused without being counted; data then holds only the highest
    // version on offer.
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    bool above = major > 2 || (major == 2 && minor > 2);
    if (data) {
        // A request above 2.2 still succeeds but is answered with 2.2; others get the version they
        // asked for.
        data->wVersion = above ? MAKEWORD(2, 2) : versionRequested;
        std::strcpy(data->szDescription, "Linux sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    ++g_winsockStarts;
    return 0;
}

int WSACleanup() {
    int starts = g_winsockStarts.load();
    // A failed exchange reloads starts, so the loop ends when this call has taken one off or the
    // count is 0. After a success starts keeps the old value, which is why above 0 means success
    // below.
    while (starts > 0 && !g_winsockStarts.compare_exchange_weak(starts, starts - 1)) {}
    return starts > 0 ? 0 : SOCKET_ERROR;
}

// A name that begins with "English", such as "English_United States.1252", selects the "C" locale
// but is returned as it was given. The answer is cut to 127 characters and sits in a static buffer
// that the next such call overwrites. Other names, and the null query, go straight to the host, so
// a later query reports "C" and not the English name.
const char* Win32SetLocale(int category, const char* name) {
    if (!name) return std::setlocale(category, nullptr);
    if (!IsEnglishWindowsLocale(name)) return std::setlocale(category, name);
    if (!std::setlocale(category, "C")) return nullptr;
    static char answer[128];
    std::snprintf(answer, sizeof answer, "%s", name);
    return answer;
}

// A null language switches the override off, whatever the other arguments are. A null country or
// English name is stored as empty and not filled in from the language.
void Win32SetUserLocaleOverride(const char* language, const char* country, const char* englishLanguageName) {
    TLocaleOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.locale = language != nullptr;
    overrides.userLocale = {language ? language : "", country ? country : "",
                            englishLanguageName ? englishLanguageName : ""};
}

// Null returns WNetGetUserA to the host's user name, while an empty string overrides it with an
// empty name.
void Win32SetNetworkUserOverride(const char* user) {
    TLocaleOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.user = user != nullptr;
    overrides.userName = user ? user : "";
}

int Win32GetWinsockStartCount() { return g_winsockStarts.load(); }
