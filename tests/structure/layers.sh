# The layers and the features' ranks, and a reader of every include in
# main/; sourced by the structure checks.

# Layers, lowest first; a folder sees its own folder and those of lower layers.
declare -A layer=(
    [platform]=0
    [stage]=1 [cloud]=1
    [games]=2 [characters]=2 [notes]=2 [moments]=2 [keepsakes]=2 [home]=2 [devtools]=2
    [app]=3
)
# Within the features layer a folder may also see the features ranked below
# it, so that features never include each other in a cycle. The developer
# tools are wired in by app alone: no other folder includes them.
declare -A feature_rank=(
    [games]=0 [characters]=0
    [notes]=1 [moments]=2 [keepsakes]=3 [home]=4 [devtools]=5
)

may_include() {  # FROM TO
    local from=$1 to=$2
    [[ $from == "$to" ]] && return 0
    [[ $to == devtools && $from != app ]] && return 1
    ((layer[$to] < layer[$from])) && return 0
    [[ ${layer[$from]} == 2 && ${layer[$to]} == 2 ]] &&
        ((feature_rank[$to] < feature_rank[$from])) && return 0
    return 1
}

# Prints every include of the sources under the current folder (main/) as
# FILE:LINE:HEADER, HEADER being the file included relative to main/, or
# empty for a header from outside it. Every form is read: "a/b.h" and <a/b.h>
# from the include roots, a quoted name beside the file and "../a/b.h". An
# include that names no file in quotes or brackets, or that leaves main/, is
# printed with HEADER "?" and the directive.
project_includes() {
    local -a files
    mapfile -t files < <(find . -path ./main.cpp -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print |
        sed 's|^\./||' | sort)
    awk '
        function normal(path,    n, parts, out, i, k) {
            n = split(path, parts, "/")
            k = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".") continue
                if (parts[i] == "..") {
                    if (k == 0) return ""  # leaves main/
                    k--
                } else {
                    out[++k] = parts[i]
                }
            }
            path = ""
            for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
            return path
        }
        NR == FNR { known[$0] = 1; next }
        /^[ \t]*#[ \t]*include/ {
            rest = $0
            sub(/^[ \t]*#[ \t]*include[ \t]*/, "", rest)
            if (rest ~ /^"[^"]+"/) {
                quoted = 1
                name = substr(rest, 2, index(substr(rest, 2), "\"") - 1)
            } else if (rest ~ /^<[^>]+>/) {
                quoted = 0
                name = substr(rest, 2, index(rest, ">") - 2)
            } else {
                print FILENAME ":" FNR ":?:" $0
                next
            }
            header = ""
            if (quoted) {
                dir = FILENAME
                sub(/[^\/]*$/, "", dir)
                beside = normal(dir name)
                if (beside in known) header = beside
            }
            if (header == "") {
                rooted = normal(name)
                if (rooted in known) header = rooted
                else if (name ~ /(^|\/)\.\.\//) { print FILENAME ":" FNR ":?:" $0; next }
            }
            print FILENAME ":" FNR ":" header
        }
    ' <(printf '%s\n' "${files[@]}") "${files[@]}"
}
