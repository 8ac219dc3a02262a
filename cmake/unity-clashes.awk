# Prints the files, of those given, that must be compiled on their own rather
# than in a unity batch: those that define a name at file scope (a function,
# type, variable or alias, in an anonymous namespace or not) that another of
# them defines too, and those whose macros or using-directives would reach the
# files after them in a batch. The code's layout makes this a line match:
# clang-format keeps namespace members at column 0 and a definition's name on
# its first line.
function note(name) {
    if (name == "" || name == "main" || name ~ /^operator/) return
    if ((name, FILENAME) in seen) return
    seen[name, FILENAME] = 1
    files[name] = files[name] SUBSEP FILENAME
    count[name]++
}
/^(#define|using namespace)[ \t]/ { alone[FILENAME] = 1; next }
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
    for (name in count) if (count[name] > 1) {
        n = split(substr(files[name], 2), list, SUBSEP)
        for (i = 1; i <= n; i++) alone[list[i]] = 1
    }
    for (f in alone) print f
}
