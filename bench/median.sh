# Sourced by the bench scripts: times one command with hyperfine and prints
# the median of its runs, with the fastest and the slowest.
#
#   hyperfine_median RUNS COMMAND      (COMMAND one string, run without a shell)
hyperfine_median() {
  local json
  json=$(mktemp /dev/shm/celkit-bench-median.XXXXXX)
  hyperfine -N --warmup 5 --runs "$1" --style none --export-json "$json" "$2" >/dev/null
  /usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["results"][0]
print("median %.1f ms (%.1f–%.1f) of %d runs" % (r["median"] * 1e3, r["min"] * 1e3, r["max"] * 1e3, len(r["times"])))' "$json"
  rm -f "$json"
}
