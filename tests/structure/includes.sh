#!/usr/bin/env bash
# Fails when a file under main/ includes a folder it may not see (only app
# includes devtools), in any form: "a/b.h", <a/b.h>, "../a/b.h" or a name
# beside the file; and on an include it cannot read (a macro, or a path out
# of main/). The build keeps most of these from compiling; a "../" include
# it cannot, since a quoted name is looked for beside the file first.
# Known exceptions are listed below; the check also fails when one of them no
# longer occurs, so the list only shrinks.
#   usage: includes.sh [SOURCE_ROOT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/../.." && pwd)}
source "$here/layers.sh"
cd "$root/main"

# Wrong-way includes that predate the check, as "FILE FOLDER" (FILE includes a
# header of FOLDER); none is left. Never add one: what two features share goes
# to a lower layer, or behind a callback that app sets.
known_wrong_way=()

is_listed() {  # ITEM LIST...
    local item=$1 entry
    shift
    for entry in "$@"; do [[ $entry == "$item" ]] && return 0; done
    return 1
}

status=0
declare -A seen_wrong_way=()

# main.cpp beside the folders wires everything and is not checked.
while IFS=: read -r file line target directive; do
    from=${file%%/*}
    if [[ -z ${layer[$from]:-} ]]; then
        echo "$file: folder '$from' has no layer in $here/layers.sh"
        status=1
        continue
    fi
    if [[ $target == "?" ]]; then
        echo "$file:$line: an include that names no file in main/ the check can read: $directive"
        status=1
        continue
    fi
    [[ -n $target ]] || continue  # a header from outside main/
    to=${target%%/*}
    may_include "$from" "$to" && continue
    if is_listed "$file $to" "${known_wrong_way[@]}"; then
        seen_wrong_way["$file $to"]=1
    elif [[ $to == devtools ]]; then
        echo "$file:$line: only app includes devtools; $from may not include $target"
        status=1
    else
        echo "$file:$line: $from may not include $target"
        status=1
    fi
done < <(project_includes)

for entry in "${known_wrong_way[@]}"; do
    [[ -n ${seen_wrong_way[$entry]:-} ]] && continue
    echo "known exception '$entry' no longer occurs: remove it from $0"
    status=1
done

[[ $status == 0 ]] && echo "includes follow the layers"
exit $status
