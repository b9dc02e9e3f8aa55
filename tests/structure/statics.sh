#!/usr/bin/env bash
# Fails on a function-local static outside platform/ that can change or that
# remembers the running program's state: hooks, caches and what a namespace
# remembers between calls belong to a service in the set that tests reset.
# Constant tables of literal data (static constexpr, or static const built
# from literals) are fine.
#   usage: statics.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root/main"

files=$(find . -path ./platform -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | sort)

# What a static const may not be built from: settings, the environment, the
# launch arguments, the services, the clock, the language, drawn pictures.
# Such a value is remembered state, however constant it looks.
state='Settings::|Storage::|qEnvironmentVariable|qgetenv|getenv|arguments\(|shared\(|Services::|RunLoop::|QDateTime::current|QStandardPaths|Sprites::|Lang::|(^|[^A-Za-z0-9_])T\('

# A small scanner: comments, strings and preprocessor lines are skipped, each
# brace is classed as a namespace or class body (no '(' or '=' before it and
# a class-like keyword) or code, and a statement in code that starts with
# 'static' is judged whole, up to its ';'.
# shellcheck disable=SC2086
awk -v state="$state" '
function scan(file, text,    n, i, c, d, line, sline, depth, kind, stmt, pend, ptext, pline, pdepth, j, delim, endraw) {
    n = length(text); line = 1; depth = 0; kind[0] = "ns"; stmt = ""; pend = 0
    bol = 1
    for (i = 1; i <= n; i++) {
        c = substr(text, i, 1)
        if (c == "\n") { line++; bol = 1; stmt = stmt " "; if (pend) ptext = ptext " "; continue }
        if (bol && c == "#") {
            # preprocessor line, with its continuations
            while (i <= n) {
                d = substr(text, i, 1)
                if (d == "\n") { if (substr(text, i - 1, 1) != "\\") break; line++ }
                i++
            }
            line++; continue
        }
        if (c != " " && c != "\t") bol = 0
        if (c == "/" && substr(text, i + 1, 1) == "/") {
            while (i <= n && substr(text, i, 1) != "\n") i++
            i--; continue
        }
        if (c == "/" && substr(text, i + 1, 1) == "*") {
            for (i += 2; i <= n && substr(text, i, 2) != "*/"; i++)
                if (substr(text, i, 1) == "\n") line++
            i++; continue
        }
        if (c == "\"" && substr(text, i - 1, 1) == "R") {
            # raw string: R"delim( ... )delim"
            j = index(substr(text, i + 1), "(")
            delim = substr(text, i + 1, j - 1)
            endraw = ")" delim "\""
            for (i += j + 1; i <= n && substr(text, i, length(endraw)) != endraw; i++)
                if (substr(text, i, 1) == "\n") line++
            i += length(endraw) - 1
            stmt = stmt "\"\""; if (pend) ptext = ptext "\"\""
            continue
        }
        if (c == "\"" || (c == q && substr(text, i - 1, 1) !~ /[0-9A-Fa-f]/)) {
            for (i++; i <= n && substr(text, i, 1) != c; i++)
                if (substr(text, i, 1) == "\\") i++
            stmt = stmt c c; if (pend) ptext = ptext c c
            continue
        }
        if (pend) ptext = ptext c
        if (c == "{") {
            if (!pend && kind[depth] == "code" && stmt ~ /^[ \t]*static[^A-Za-z0-9_]/) {
                pend = 1; ptext = stmt c; pline = sline; pdepth = depth
            }
            depth++
            if (stmt ~ /(^|[^A-Za-z0-9_])(namespace|class|struct|union|enum|extern)([^A-Za-z0-9_]|$)/ &&
                stmt !~ /[(=]/)
                kind[depth] = "ns"
            else
                kind[depth] = "code"
            stmt = ""; continue
        }
        if (c == "}") { if (depth > 0) depth--; stmt = ""; continue }
        if (c == ";") {
            if (pend && depth == pdepth) { judge(file, pline, ptext); pend = 0 }
            else if (!pend && kind[depth] == "code" && stmt ~ /^[ \t]*static[^A-Za-z0-9_]/) {
                judge(file, sline, stmt)
            }
            stmt = ""; continue
        }
        if (stmt !~ /[^ \t]/ && c != " " && c != "\t") sline = line
        stmt = stmt c
    }
}
function judge(file, line, text,    before, body) {
    sub(/^[ \t]+/, "", text)
    gsub(/[ \t]+/, " ", text)
    # A lambda in a table runs when called, not when the table is built:
    # drop the bodies of lambdas not called at once, innermost first, and
    # judge what is left.
    while (match(text, /\{[^{}]*\}/)) {
        before = substr(text, 1, RSTART - 1)
        body = substr(text, RSTART + 1, RLENGTH - 2)
        if (before ~ /(\]|\)|mutable|-> ?[A-Za-z0-9_:<>]+) ?$/ &&
            substr(text, RSTART + RLENGTH) !~ /^ ?\(/)
            text = before substr(text, RSTART + RLENGTH)
        else
            text = before "\001" body "\002" substr(text, RSTART + RLENGTH)
    }
    if (text ~ /^static (inline )?constexpr[^A-Za-z0-9_]/) return
    if (text ~ /^static const[^A-Za-z0-9_]/ && text !~ state) return
    print file ":" line ": function-local static: " substr(text, 1, 100)
    found++
}
BEGIN { q = sprintf("%c", 39) }
FNR == 1 && NR > 1 { scan(prev, buf) }
FNR == 1 { buf = ""; prev = FILENAME }
{ buf = buf $0 "\n" }
END {
    if (NR > 0) scan(prev, buf)
    if (found) {
        print found " function-local statics outside platform/: keep what changes in a service of the set"
        exit 1
    }
    print "no function-local mutable statics outside platform/"
}
' $files
