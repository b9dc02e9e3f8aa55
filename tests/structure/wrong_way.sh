#!/usr/bin/env bash
# Shows that the build keeps each layer and feature to the headers it may
# see: compiled with a library's own include path, a file finds a header of
# every folder that library may include and of no other, and an include of
# a folder above it fails to compile.
#   usage: wrong_way.sh COMPILER LAYER_INCLUDE_PATHS [SOURCE_ROOT]
# LAYER_INCLUDE_PATHS holds lines "FOLDER=DIR:DIR:...", one per library, as
# the build generates them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
compiler=$1
paths_file=$2
root=${3:-$(cd "$here/../.." && pwd)}
source "$here/layers.sh"

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT

# One header of each folder stands for the folder.
declare -A sample=()
for folder in "${!layer[@]}"; do
    first=$(cd "$root/main/$folder" && ls -- *.h | head -n 1)
    sample[$folder]=$folder/$first
done

status=0
while IFS='=' read -r from dirs; do
    [[ -n $from ]] || continue
    flags=()
    IFS=':' read -ra list <<<"$dirs"
    for dir in "${list[@]}"; do flags+=(-I "$dir"); done

    # Which folders the library reaches, in one pass of the preprocessor.
    probe=$probe_dir/$from-reach.cpp
    for to in "${!layer[@]}"; do
        printf '#if __has_include("%s")\nreaches %s\n#endif\n' "${sample[$to]}" "$to"
    done >"$probe"
    declare -A reached=()
    for to in $("$compiler" -std=c++20 -E -P "${flags[@]}" "$probe" |
        awk '$1 == "reaches" { print $2 }'); do
        reached[$to]=1
    done
    for to in "${!layer[@]}"; do
        if may_include "$from" "$to"; then
            [[ -n ${reached[$to]:-} ]] && continue
            echo "$from does not reach ${sample[$to]}, which it may include"
        else
            [[ -z ${reached[$to]:-} ]] && continue
            echo "$from reaches ${sample[$to]}, which it may not include"
        fi
        status=1
    done
    unset reached

    # And an include of the lowest folder above it does not compile.
    above=
    best=100
    for to in "${!layer[@]}"; do
        may_include "$from" "$to" && continue
        rank=$((layer[$to] * 10 + ${feature_rank[$to]:-0}))
        ((rank < best)) || continue
        above=$to
        best=$rank
    done
    [[ -n $above ]] || continue
    probe=$probe_dir/$from-include.cpp
    printf '#include "%s"\n' "${sample[$above]}" >"$probe"
    if "$compiler" -std=c++20 -fsyntax-only "${flags[@]}" "$probe" >"$probe_dir/out" 2>&1; then
        echo "$from compiles an include of ${sample[$above]}"
        status=1
    elif ! grep -qE "${sample[$above]}.*(No such file|not found)|(No such file|not found).*${sample[$above]}" "$probe_dir/out"; then
        echo "$from: an include of ${sample[$above]} failed for another reason:"
        cat "$probe_dir/out"
        status=1
    else
        echo "$from: #include \"${sample[$above]}\" does not compile"
    fi
done <"$paths_file"

[[ $status == 0 ]] && echo "each library sees exactly the folders it may include"
exit $status
