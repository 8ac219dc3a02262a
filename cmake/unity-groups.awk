# Sorts the files given (in the order given) into unity batches of at most
# `batch` files (awk -v batch=N) such that no two files of a batch define the
# same name at file scope (a function, type, variable or alias, in an
# anonymous namespace or not). A file whose macros or using-directives
# would reach the files after it in a batch ends its batch: a batch's files
# are compiled in the order given, so nothing follows it. Prints one line
# per file: its batch number, or "-" when it is alone in its batch (it
# compiles on its own), a tab, and the file. Headers (".h") given before the
# files are read for their names only: a file that defines a name a header
# also has in its anonymous namespace or as a static (a helper beside a
# header's function of the same name) could make another file's call
# ambiguous, so it compiles on its own. The code's layout makes this a
# line match: clang-format keeps namespace members at column 0 and a
# definition's name on its first line.
function note(name) {
    if (name == "" || name == "main" || name ~ /^operator/) return
    if (FILENAME ~ /\.h$/) { inHeader[name] = 1; return }
    if ((anonymous > 0 || $0 ~ /^static[ \t]/) && name in inHeader) shadows[FILENAME] = 1
    if ((name, FILENAME) in seen) return
    seen[name, FILENAME] = 1
    names[FILENAME] = names[FILENAME] SUBSEP name
}
FNR == 1 { anonymous = 0 }
FNR == 1 && FILENAME !~ /\.h$/ { order[++files] = FILENAME; names[FILENAME] = "" }
/^namespace[ \t]*\{/ { anonymous++ }
/^\}[ \t]*\/\/[ \t]*namespace[ \t]*$/ { if (anonymous > 0) anonymous-- }
/^template[ \t]*<[^>]*>[ \t]+[A-Za-z_]/ { sub(/^template[ \t]*<[^>]*>[ \t]+/, "") }
/^(#define|using namespace)[ \t]/ { if (FILENAME !~ /\.h$/) closes[FILENAME] = 1; next }
/^(TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_|namespace|template|\}|\/\/|#include|#if|#endif|#else|#pragma|extern)/ { next }
/^using[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*=/ { line = $0; sub(/^using[ \t]+/, "", line); match(line, /^[A-Za-z_][A-Za-z_0-9]*/); note(substr(line, 1, RLENGTH)); next }
/^(class|struct|union|enum)[ \t]/ {
    if ($0 ~ /;[ \t]*$/ && $0 !~ /[{}]/) next
    line = $0; sub(/^(class|struct|union|enum)[ \t]+((class|struct)[ \t]+)?/, "", line)
    match(line, /^[A-Za-z_][A-Za-z_0-9]*/); note(substr(line, 1, RLENGTH)); next
}
/^[A-Za-z_]/ {
    line = $0
    if (line ~ /;[ \t]*$/ && line !~ /[=({]/) next
    if (line ~ /\(/) {
        head = line; sub(/\(.*/, "", head)
        if (head ~ /=/) { sub(/[ \t]*=.*/, "", head) }
    } else {
        head = line; sub(/[ \t]*(=|\{|\[|;).*/, "", head)
    }
    if (match(head, /[A-Za-z_][A-Za-z_0-9]*[ \t]*$/)) {
        name = substr(head, RSTART, RLENGTH); sub(/[ \t]+$/, "", name)
        if (head ~ /::[A-Za-z_0-9]*[ \t]*$/) next   # a member defined out of its class
        if (name != head) note(name)
    }
}
END {
    if (batch < 2) batch = 8
    groups = 0
    for (i = 1; i <= files; i++) {
        f = order[i]
        n = split(substr(names[f], 2), list, SUBSEP)
        if (f in shadows) { print "-\t" f; continue }
        chosen = 0
        for (g = 1; g <= groups && !chosen; g++) {
            if (closed[g] || size[g] >= batch) continue
            free = 1
            for (k = 1; k <= n && free; k++) if ((g, list[k]) in taken) free = 0
            if (free) chosen = g
        }
        if (!chosen) chosen = ++groups
        size[chosen]++
        member[chosen] = member[chosen] SUBSEP f
        for (k = 1; k <= n; k++) taken[chosen, list[k]] = 1
        if (f in closes) closed[chosen] = 1
    }
    for (g = 1; g <= groups; g++) {
        m = split(substr(member[g], 2), list, SUBSEP)
        for (k = 1; k <= m; k++) print (size[g] > 1 ? g : "-") "\t" list[k]
    }
}
