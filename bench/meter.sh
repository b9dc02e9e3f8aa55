# Sourced by the bench scripts: what processes cost over a stretch of time,
# and what memory one holds.
#
#   meter SECONDS NAME PID [NAME PID...]
#       samples the processes every 0.25 s for SECONDS, then prints a line a
#       NAME and sets meter_cpu[NAME] (% of a core) and meter_wakeups[NAME]
#       (a second). CPU is user + system time from /proc/PID/stat, which
#       counts every thread, ended ones too; at 100 ticks a second, one tick
#       over 60 s is 0.017 % of a core. Wake-ups are voluntary and involuntary
#       context switches summed over all threads (/proc/PID/task/*/status); a
#       thread that ends is counted up to the last sample that saw it.
#   meter_line NAME CPU WAKEUPS
#       prints one line in meter's form
#   memory PID
#       "RSS PSS USS" in MB from /proc/PID/smaps_rollup: resident, the
#       proportional share of what is shared, and what only PID holds.

declare -A meter_cpu=() meter_wakeups=()

meter_line() {
  printf '  %-12s %6.2f %% of a core  %8.1f wake-ups/s\n' "$1" "$2" "$3"
}

meter() {  # seconds name pid [name pid...]
  local seconds=$1 samples i name cpu wakeups
  shift
  local -a names=() files=()
  local pids=""
  while [ $# -ge 2 ]; do
    [ -n "$2" ] && [ -d "/proc/$2" ] || { echo "meter: no process for $1" >&2; return 1; }
    names+=("$1")
    pids+="$2=$1 "
    shift 2
  done
  samples=$(mktemp)
  local end=$(( ${EPOCHREALTIME/./} + ${seconds%.*} * 1000000 ))
  for ((i = 0; ; i++)); do
    files=()
    for p in $pids; do files+=("/proc/${p%%=*}/stat" /proc/"${p%%=*}"/task/*/status); done
    # One grep and one awk a sample: ended threads are skipped, not errors.
    { grep -s -H -E 'ctxt_switches|^[0-9]+ \(' "${files[@]}" || true; } |
      awk -v i="$i" -v t="$EPOCHREALTIME" -v pids="$pids" '
        BEGIN { n = split(pids, m, " "); for (k = 1; k <= n; k++) { split(m[k], kv, "="); who[kv[1]] = kv[2] } }
        { split($0, path, "/"); name = who[path[3]] }
        path[4] ~ /^stat:/ {
          s = $0; sub(/.*\) /, "", s); split(s, f, " ")
          print i, t, name, "cpu", f[12] + f[13]; next
        }
        { print i, t, name, path[5], $NF }' >>"$samples"
    (( ${EPOCHREALTIME/./} < end )) || break
    sleep 0.25
  done
  while read -r name cpu wakeups; do
    meter_cpu[$name]=$cpu
    meter_wakeups[$name]=$wakeups
  done < <(awk -v hz="$(getconf CLK_TCK)" '
      # Per process: ticks at the first and last sample; per thread: switches
      # when first seen (none for a thread born after the first sample) and last.
      { if (!($3 in t0)) { t0[$3] = $2; order[++n] = $3 }; t1[$3] = $2 }
      $4 == "cpu" { if (!($3 in c0)) c0[$3] = $5; c1[$3] = $5; next }
      {
        # voluntary and involuntary: two lines a thread and sample
        key = $3 SUBSEP $4
        v[key, $1] += $5
        if (!(key in firsti)) firsti[key] = $1
        lasti[key] = $1
      }
      END {
        for (key in firsti) {
          split(key, kt, SUBSEP)
          start = firsti[key] == 0 ? v[key, 0] : 0
          w[kt[1]] += v[key, lasti[key]] - start
        }
        for (k = 1; k <= n; k++) {
          p = order[k]; span = t1[p] - t0[p]
          if (span <= 0) span = 1
          printf "%s %.4f %.2f\n", p, 100 * (c1[p] - c0[p]) / hz / span, w[p] / span
        }
      }' "$samples")
  rm -f "$samples"
  for name in "${names[@]}"; do
    meter_line "$name" "${meter_cpu[$name]:-0}" "${meter_wakeups[$name]:-0}"
  done
}

memory() {  # pid
  awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } /^Private_(Clean|Dirty):/ { u += $2 }
       END { printf "%.1f %.1f %.1f\n", r / 1024, p / 1024, u / 1024 }' "/proc/$1/smaps_rollup"
}
