/*
 * Collects load errors into an HTML page and passes a summary to a reporter when a load ends. All
 * functions share one state: the report name, the reporter and a stack of open loads. An error is
 * written to a temporary row file at once, the page is rebuilt from that file, and the error is
 * then also kept with an open load. Ending that load sends its collected errors to the reporter
 * and frees it. Start and end calls must pair up, because ending always closes the innermost load.
 */
#include "TarnBase/Resources/ResourceErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

namespace {
typedef TString TText;

struct TReportedError {
    TText mKind;
    TText mText;
};

// One open load. The stack holds plain pointers and owns them: ReportResourceEndLoad deletes one,
// FreeStack all that are left.
struct TResourceLoadContext : public TBaseAllocator {
    TText mName;
    TText mDetail;
    TLibVector<TReportedError> mErrors;
    TLibVector<char> mDetails; // one zero-terminated text
};

struct TReportState {
    char mName[256] = {};
    TResourceErrorReporter* mReporter = nullptr;
    TLibVector<TResourceLoadContext*> mStack;
};

TReportState& State() {
    static TReportState state;
    return state;
}

// The name doubles as the on/off switch: an empty one means that no report is running.
bool Started() { return State().mName[0] != 0; }

// With the name "Game" and "html" this gives "GameResourceErrors.html"; the rows lie beside it
// with the extension "tmp".
TText FileName(const char* extension) {
    TText name;
    name.SPrintf("%s%s.%s", State().mName, "ResourceErrors", extension);
    return name;
}

// Names and messages come from data files: on the page they are text only.
TText Escape(const char* text) {
    TText out;
    for (const char* c = text ? text : ""; *c; ++c) {
        switch (*c) {
        case '<': out.Append("&lt;"); break;
        case '>': out.Append("&gt;"); break;
        case '&': out.Append("&amp;"); break;
        case '"': out.Append("&quot;"); break;
        default: out.Append(*c);
        }
    }
    return out;
}

// The loads from the innermost outwards, each line ended by `lineEnd`.
TText StackText(const char* lineEnd, bool html) {
    TText text;
    const auto& stack = State().mStack;
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
    // without wrapping: two loads are visited as 1, 0.
    for (size_t i = stack.size(); i-- > 0;) {
        const TResourceLoadContext* context = stack[i];
        text.Append("- while loading ");
        text.Append(html ? Escape(context->mName) : context->mName);
        if (!context->mDetail.IsEmpty()) {
            text.Append(" (");
            text.Append(html ? Escape(context->mDetail) : context->mDetail);
            text.Append(")");
        }
        text.Append(lineEnd);
    }
    return text;
}

// The closing tags follow the rows, so a row cannot simply be appended to the page. Writing it
// anew from the row file leaves a complete page after each error, at the cost of copying all
// earlier rows.
void RewritePage() {
    FILE* page = std::fopen(FileName("html"), "wb");
    if (!page) return;
    TText title = Escape(State().mName);
    std::fprintf(page,
                 "<html>\r\n<head>\r\n<title>%s Resource Error Log</title>\r\n<style TYPE=\"text/css\"><!--\r\n"
                 "body {font-family: Arial, Helvetica, Sans-serif; background-color=silver;}\r\n"
                 "td {vertical-align:top; text-align:left; }\r\n.st {text-indent:100px; font-size:65%%;}\r\n"
                 ".err {background-color:#FFCCCC; }\r\n--></style>\r\n</head>\r\n<body>\r\n"
                 "<h1>%s Resource Error Log</h1>\r\n<table cellpadding=5>\r\n",
                 title.begin(), title.begin());
    if (FILE* rows = std::fopen(FileName("tmp"), "rb")) {
        char block[1024];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, rows)) > 0) std::fwrite(block, 1, got, page);
        std::fclose(rows);
    }
    std::fputs("</table></body></html>\r\n", page);
    std::fclose(page);
}

// `stack` is page text already; kind and text are escaped here.
void WriteRow(const char* kind, const char* text, const TText& stack) {
    FILE* rows = std::fopen(FileName("tmp"), "ab");
    if (!rows) return;
    std::fprintf(rows, "<tr>\r\n<td><b>%s</b></td>\r\n<td>\r\n<font class=err>%s</font><br>\r\n", Escape(kind).begin(),
                 Escape(text).begin());
    if (!stack.IsEmpty()) std::fprintf(rows, "<font class=st>%s</font>\r\n", stack.begin());
    std::fputs("</td>\r\n</tr>\r\n", rows);
    std::fclose(rows);
    RewritePage();
}

void AppendDetails(TLibVector<char>& details, const char* text) {
    // Dropping the old terminator joins the texts into one string. After "bad" and "worse" the
    // buffer holds "* bad\r\n* worse\r\n" and a single final zero.
    if (!details.empty()) details.pop_back(); // the terminator
    size_t length = std::strlen(text);
    details.insert(details.end(), {'*', ' '});
    details.insert(details.end(), text, text + length);
    // The length test has to come first, since an empty text has no last character to look at.
    if (length == 0 || text[length - 1] != '\n') details.insert(details.end(), {'\r', '\n'});
    details.push_back(0);
}

void FreeStack() {
    for (TResourceLoadContext* context : State().mStack) delete context;
    State().mStack.clear();
}
} // namespace

void InitResourceReport(TResourceErrorReporter* reporter, const char* name) {
    TReportState& state = State();
    FreeStack();
    // A null or empty name leaves the report switched off; a longer one is cut to 255 characters.
    std::snprintf(state.mName, sizeof state.mName, "%s", name ? name : "");
    if (!Started()) return;
    // Opening for writing empties the row file, so rows of an earlier run do not reach the new
    // page.
    if (FILE* rows = std::fopen(FileName("tmp"), "w")) std::fclose(rows);
    char when[128] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%I:%M %p on %a, %d-%m-%y", &local);
    TText text;
    text.SPrintf("Starting %s resource log at %s", state.mName, when);
    WriteRow("note", text, TText());
    state.mReporter = reporter;
}

void ShutdownResourceReport() {
    if (!Started()) return;
    FreeStack();
    // The file name is built from the report name, so this must happen before the name is cleared.
    // The HTML page stays on disk.
    std::remove(FileName("tmp"));
    State().mReporter = nullptr;
    State().mName[0] = 0;
}

void ReportResourceStartLoad(const char* name, const char* detail) {
    if (!Started()) return;
    TResourceLoadContext* context = new TResourceLoadContext;
    context->mName = name && *name ? name : "<unknown>";
    context->mDetail = detail ? detail : "";
    State().mStack.push_back(context);
}

void ReportResourceEndLoad() {
    TReportState& state = State();
    if (!Started() || state.mStack.empty()) return;
    TResourceLoadContext* context = state.mStack.back();
    // The load is still on the stack here, so the summary names it first and then the loads around
    // it. A load without errors ends silently.
    if (state.mReporter && !context->mErrors.empty()) {
        TText summary;
        summary.Append(static_cast<int>(context->mErrors.size()));
        summary.Append(" Errors occurred\r\n");
        summary.Append(StackText("\r\n", false));
        TText path = FileName("html");
        // These pointers refer to locals and to the context deleted below, so a reporter must copy
        // what it wants to keep after Report returns.
        TResourceErrorReportInfo info{summary, context->mDetails.empty() ? "" : context->mDetails.data(),
                                      context->mName, path};
        state.mReporter->Report(&info);
    }
    state.mStack.pop_back();
    delete context;
}

const char* ResourceErrorFormat(const char* format, ...) {
    // Eight buffers are used in turn, so several results can be arguments of one call. A buffer
    // that has grown keeps its size for later rounds.
    static TLibVector<char> buffers[8];
    static int next = 0;
    TLibVector<char>& buffer = buffers[next];
    next = (next + 1) % 8;
    if (buffer.empty()) buffer.resize(512);
    for (;;) {
        va_list arguments;
        // Each pass needs a fresh start, because vsnprintf uses up the argument list.
        va_start(arguments, format);
        int needed = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (needed < 0) {
            buffer[0] = 0;
            break;
        }
        // The needed length excludes the terminator, so a text of exactly 512 characters does not
        // fit in 512 bytes and the buffer doubles to 1024.
        if (static_cast<size_t>(needed) < buffer.size()) break;
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void ReportMissingResource(unsigned long id) {
    if (!Started()) return;
    uint32_t value = static_cast<uint32_t>(id);
    // The ID appears in hexadecimal and as a signed number: 0xFFFFFFFF reads "FFFFFFFF (-1)".
    ReportResourceError("missing", ResourceErrorFormat("Resource %X (%d) not found.", value, static_cast<int>(value)));
}

void ReportMissingResource(const char* name) {
    if (!Started()) return;
    ReportResourceError("missing", ResourceErrorFormat("Resource \"%s\" not found.", name ? name : ""));
}

void ReportDuplicateResource(const char* first, const char* second) {
    ReportResourceError("duplicate", ResourceErrorFormat("Duplicate resources found.\r\n\tFirst: %s\r\n\tSecond: %s",
                                                         first ? first : "", second ? second : ""));
}

void ReportResourceError(const char* kind, const char* text) {
    TReportState& state = State();
    if (!Started()) return;
    kind = kind ? kind : "";
    text = text ? text : "";
    WriteRow(kind, text, StackText("<br>\r\n", true));
    bool alone = state.mStack.empty();
    // Without an open load, a temporary one carries the error, and closing it at the end sends the
    // reporter a summary at once.
    if (alone) ReportResourceStartLoad("<unknown>", "");
    // Errors of kind "mcchild" are credited to the outermost load and reported when that one ends;
    // others go to the innermost.
    TResourceLoadContext* context = std::strcmp(kind, "mcchild") == 0 ? state.mStack.front() : state.mStack.back();
    context->mErrors.push_back(TReportedError{kind, text});
    AppendDetails(context->mDetails, text);
    if (alone) ReportResourceEndLoad();
}
