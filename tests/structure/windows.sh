#!/usr/bin/env bash
# Fails when a window includes a part of the cloud client that talks to the
# backend: a controller talks to the cloud and tells the window what became
# of it. A window is known by its type: a file that defines a subclass of
# QWidget (directly or through any other widget class), the source beside
# its header, or a file that defines members of one. The client's parts are
# read from cloud/: a header whose class, in its header or source, uses a
# network connection or another part of the client. An include counts with
# all that it includes in turn.
#   usage: windows.sh [SOURCE_ROOT [QT_WIDGETS_INCLUDE_DIRS (;-separated)]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/../.." && pwd)}
source "$here/layers.sh"
cd "$root/main"

# Qt's own widget classes come from its headers.
qt_widgets=
IFS=';' read -ra qt_dirs <<<"${2:-}"
for dir in "${qt_dirs[@]}" /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    if [[ $dir == */QtWidgets && -f $dir/qwidget.h ]]; then
        qt_widgets=$dir
        break
    fi
done
if [[ -z $qt_widgets ]]; then
    echo "Qt's QtWidgets headers not found; pass their folder as the second argument"
    exit 1
fi

# The classes that make a connection of their own.
network_classes='QNetworkAccessManager|QNetworkReply|QWebSocket|QTcpSocket|QUdpSocket|QSslSocket|QLocalSocket'

# Every class head "class Name : public Base, ..." as "Name Base Base...".
class_heads() {  # FILES...
    awk '
        function flush(    text, n, bases, i, base, out) {
            text = head
            sub(/\{.*/, "", text)
            if (!match(text, /^[ \t]*(class|struct)[ \t]+([A-Z][A-Z0-9_]*[ \t]+)?[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*:[^:]/)) return
            name = text
            sub(/^[ \t]*(class|struct)[ \t]+([A-Z][A-Z0-9_]*[ \t]+)?/, "", name)
            sub(/[^A-Za-z0-9_].*/, "", name)
            sub(/^[^:]*:/, "", text)
            # Template arguments may hold commas: drop them before splitting.
            while (gsub(/<[^<>]*>/, "", text)) {}
            n = split(text, bases, ",")
            out = name
            for (i = 1; i <= n; i++) {
                base = bases[i]
                gsub(/(public|protected|private|virtual)[ \t]+/, "", base)
                gsub(/[ \t]/, "", base)
                sub(/.*::/, "", base)
                if (base != "") out = out " " base
            }
            print FILENAME " " out
        }
        reading { head = head " " $0; if ($0 ~ /[{;]/) { reading = 0; flush() } ; next }
        /^[ \t]*(class|struct)[ \t]+[A-Za-z_]/ && !/^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;/ {
            head = $0
            if ($0 ~ /[{]/) flush(); else reading = 1
        }
    ' "$@"
}

# Widget classes: QWidget and, to a fixed point, every class with a base
# among them.
declare -A widget=([QWidget]=1)
declare -A defined_in=()
heads=$(
    class_heads "$qt_widgets"/*.h | cut -d' ' -f2-
    class_heads $(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||')
)
while read -r first rest; do
    [[ $first == */* ]] && defined_in[${rest%% *}]+=" $first"
done <<<"$heads"
grown=1
while ((grown)); do
    grown=0
    while read -r -a words; do
        [[ ${words[0]} == */* ]] && words=("${words[@]:1}")
        [[ -n ${widget[${words[0]}]:-} ]] && continue
        for base in "${words[@]:1}"; do
            if [[ -n ${widget[$base]:-} ]]; then
                widget[${words[0]}]=1
                grown=1
                break
            fi
        done
    done <<<"$heads"
done

# The window files: where a widget class of ours is defined, the source
# beside its header, and wherever its members are.
declare -A window=()
project_widgets=()
for name in "${!defined_in[@]}"; do
    [[ -n ${widget[$name]:-} ]] || continue
    project_widgets+=("$name")
    for file in ${defined_in[$name]}; do
        window[$file]=$name
        # The source beside its header is the same window's.
        [[ $file == *.h && -f ${file%.h}.cpp ]] && window[${file%.h}.cpp]=$name
    done
done
if ((${#project_widgets[@]})); then
    pattern="^[^ \t#/].*\<($(IFS='|'; echo "${project_widgets[*]}"))::~?[A-Za-z_][A-Za-z0-9_]*[ \t]*\("
    while IFS=: read -r file _; do
        [[ -n ${window[$file]:-} ]] || window[$file]=member
    done < <(grep -rEo --include='*.cpp' --include='*.h' "$pattern" -- */ | sed 's|:.*||;s|$|:|' | sort -u)
fi

# The client's parts: cloud headers whose class (header or source) names a
# network class, or a class of another part, or includes one; to a fixed point.
clients=$(awk -v network="$network_classes" '
    FNR == 1 { stem = FILENAME; sub(/\.(h|cpp)$/, "", stem); stems[stem] = 1 }
    FILENAME ~ /\.h$/ && /^(class|struct)[ \t]+[A-Za-z_]/ && !/^(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;/ {
        name = $2
        sub(/[^A-Za-z0-9_].*/, "", name)
        owner[name] = stem
    }
    /^[ \t]*#[ \t]*include[ \t]*"cloud\// {
        name = $0
        sub(/^[^"]*"cloud\//, "", name)
        sub(/\.h".*/, "", name)
        uses[stem, "@" name] = 1
        next
    }
    {
        n = split($0, words, /[^A-Za-z0-9_]+/)
        for (i = 1; i <= n; i++) if (words[i] != "") uses[stem, words[i]] = 1
    }
    END {
        n = split(network, seeds, "|")
        for (stem in stems)
            for (i = 1; i <= n; i++) if ((stem, seeds[i]) in uses) client[stem] = 1
        do {
            grown = 0
            for (stem in stems) {
                if (stem in client) continue
                for (name in owner) {
                    if (!(owner[name] in client)) continue
                    if ((stem, name) in uses) { client[stem] = 1; grown = 1; break }
                }
                if (stem in client) continue
                for (other in client) {
                    part = other
                    sub(/^cloud\//, "", part)
                    if ((stem, "@" part) in uses) { client[stem] = 1; grown = 1; break }
                }
            }
        } while (grown)
        for (stem in client) print stem ".h"
    }
' cloud/*.h cloud/*.cpp | sort)

# Each window file's includes, and the client's parts they reach in turn.
status=0
report=$(awk -v clients="$clients" -v windows="$(printf '%s\n' "${!window[@]}")" -F: '
    BEGIN {
        n = split(clients, list, "\n")
        for (i = 1; i <= n; i++) client[list[i]] = 1
        n = split(windows, list, "\n")
        for (i = 1; i <= n; i++) if (list[i] != "") window[list[i]] = 1
    }
    $3 != "" && $3 != "?" { includes[$1] = includes[$1] " " $3 }
    function reach(header,    n, next_, i, found) {
        if (header in reached) return reached[header]
        reached[header] = ""  # guards against cycles
        found = (header in client) ? " " header : ""
        n = split(includes[header], next_, " ")
        for (i = 1; i <= n; i++) found = found reach(next_[i])
        reached[header] = found
        return found
    }
    END {
        for (file in window) {
            n = split(includes[file], direct, " ")
            for (i = 1; i <= n; i++) {
                # A part included directly is named alone, not what it reaches.
                m = split(direct[i] in client ? direct[i] : reach(direct[i]), hits, " ")
                for (j = 1; j <= m; j++) {
                    line = file ": a window includes " hits[j]
                    if (hits[j] != direct[i]) line = line " through " direct[i]
                    if (!(line in said)) { said[line] = 1; print line "; let a controller talk to the cloud" }
                }
            }
        }
    }
' <(project_includes) | sort)
if [[ -n $report ]]; then
    echo "$report"
    status=1
fi

if [[ $status == 0 ]]; then
    echo "${#window[@]} window files, none includes the cloud client ($(echo $clients))"
fi
exit $status
