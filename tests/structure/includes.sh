#!/usr/bin/env bash
# Fails when a file under main/ includes a folder it may not see (only app
# includes devtools), or when a window includes a part of the cloud client
# that talks to the backend. Known exceptions are listed below; the check also
# fails when one of them no longer occurs, so the lists only shrink.
#   usage: includes.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root/main"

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

# Wrong-way includes that predate the check, as "FILE FOLDER" (FILE includes a
# header of FOLDER); none is left. Never add one: what two features share goes
# to a lower layer, or behind a callback that app sets.
known_wrong_way=()

# The cloud client's headers that talk to the backend: a window includes none
# of them, its controller does.
cloud_senders=(
    cloud/CoupleCloud.h
    cloud/CloudSync.h
    cloud/CloudPairing.h
    cloud/CloudChannel.h
    cloud/CloudSendQueue.h
    cloud/CloudSessionKeeper.h
)

# Windows (files named *View* or *Panel*) that talk to the cloud client
# themselves instead of through a controller. Remove a line when it stops.
known_window_cloud=()

may_include() {  # FROM TO
    local from=$1 to=$2
    [[ $from == "$to" ]] && return 0
    [[ $to == devtools && $from != app ]] && return 1
    ((layer[$to] < layer[$from])) && return 0
    [[ ${layer[$from]} == 2 && ${layer[$to]} == 2 ]] &&
        ((feature_rank[$to] < feature_rank[$from])) && return 0
    return 1
}

is_listed() {  # ITEM LIST...
    local item=$1 entry
    shift
    for entry in "$@"; do [[ $entry == "$item" ]] && return 0; done
    return 1
}

status=0
declare -A seen_wrong_way=() seen_window_cloud=()

# main.cpp beside the folders wires everything and is not checked.
while IFS=: read -r file line target; do
    from=${file%%/*}
    if [[ -z ${layer[$from]:-} ]]; then
        echo "$file: folder '$from' has no layer in $0"
        status=1
        continue
    fi
    to=${target%%/*}
    [[ -n ${layer[$to]:-} ]] || continue  # a header beside the file or outside main/
    if is_listed "$target" "${cloud_senders[@]}" && [[ $(basename "$file") =~ View|Panel ]]; then
        if is_listed "$file" "${known_window_cloud[@]}"; then
            seen_window_cloud[$file]=1
        else
            echo "$file:$line: a window includes $target; let a controller talk to the cloud"
            status=1
        fi
    fi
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
done < <(grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include\s*"[^"]+"' -- */ |
    sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)".*/\1:\2:\3/')

for entry in "${known_wrong_way[@]}"; do
    [[ -n ${seen_wrong_way[$entry]:-} ]] && continue
    echo "known exception '$entry' no longer occurs: remove it from $0"
    status=1
done
for entry in "${known_window_cloud[@]}"; do
    [[ -n ${seen_window_cloud[$entry]:-} ]] && continue
    echo "known exception '$entry' no longer includes the cloud client: remove it from $0"
    status=1
done

[[ $status == 0 ]] && echo "includes follow the layers"
exit $status
