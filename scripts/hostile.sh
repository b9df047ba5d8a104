#!/usr/bin/env bash
# Attacks the built programs the way a hostile or careless user would and
# prints what held: kills in the middle of long runs, concurrent writers, a
# file size limit, outputs on standard output, and window programs whose X
# connection goes away.  The figures of docs/COMPAT.md's reliability section
# come from this script.
#
#   scripts/hostile.sh [BUILD]     BUILD defaults to build/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
count_new() { # files in . other than the ones listed in $1
  comm -13 "$1" <(ls -A | sort) | wc -l
}

cp "$build/art/walk_0.pcc" walk.pcc
for i in $(seq 0 29999); do ln -s walk.pcc "f$i.pcc"; done
printf 'old animation' > old.ani
ls -A | sort > before.txt

echo "== kill -9 at a random moment of a 30,000-frame cutreel (50 runs)"
left=0
broken=0
for run in $(seq 50); do
  "$build/cutreel" f old.ani 30000 >/dev/null &
  pid=$!
  sleep "0.0$((RANDOM % 90 + 10))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  left=$((left + $(count_new before.txt)))
  [ "$(cat old.ani)" = "old animation" ] || broken=$((broken + 1))
  printf 'old animation' > old.ani
done
echo "files left beside the output: $left; old outputs damaged: $broken"

for sig in INT TERM HUP; do
  echo "== SIG$sig in the middle of the same run (10 runs)"
  left=0
  statuses=""
  for run in $(seq 10); do
    # A background job of a script starts with SIGINT ignored: give the
    # program the default actions a terminal's foreground job has.
    env --default-signal=INT,TERM,HUP "$build/cutreel" f old.ani 30000 >/dev/null &
    pid=$!
    sleep 0.05
    kill -s "$sig" "$pid" 2>/dev/null || true
    status=0
    wait "$pid" 2>/dev/null || status=$?
    statuses="$statuses $status"
    left=$((left + $(count_new before.txt)))
  done
  [ "$(cat old.ani)" = "old animation" ] && kept=kept || kept=REPLACED
  echo "exit statuses:$statuses; files left: $left; old output $kept"
done

race_output_whole() { # race/out.spr is one whole sprite of the 16
  for k in $(seq 0 15); do cmp -s race/out.spr "race/ref$k.spr" && return 0; done
  return 1
}
race_leftovers() { # files in race/ other than the inputs, references and output
  ls -A race | grep -cv -e '^w[0-9]*\.pcc$' -e '^ref[0-9]*\.spr$' -e '^out\.spr$' || true
}

echo "== 16 concurrent cutcel writers to one output (40 rounds)"
mkdir race
for k in $(seq 0 15); do cp "$build/art/walk_$k.pcc" "race/w$k.pcc"; done
for k in $(seq 0 15); do "$build/cutcel" "race/w$k.pcc" "race/ref$k.spr" >/dev/null; done
bad=0
for round in $(seq 40); do
  for k in $(seq 0 15); do "$build/cutcel" "race/w$k.pcc" race/out.spr >/dev/null & done
  wait
  race_output_whole || bad=$((bad + 1))
done
extra=$(race_leftovers)
echo "rounds whose output was not one whole sprite: $bad; files left: $extra"

echo "== 8 concurrent cutcel writers to one output, kill -9 at random moments (80 kills)"
left=0
bad=0
for round in $(seq 10); do
  pids=""
  for k in $(seq 0 7); do
    "$build/cutcel" "race/w$k.pcc" race/out.spr >/dev/null &
    pids="$pids $!"
  done
  for pid in $pids; do
    sleep "0.00$((RANDOM % 10))"
    kill -9 "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  sleep 0.2 # a killed writer's guard, no child of this shell, removes its name
  race_output_whole || bad=$((bad + 1))
  left=$((left + $(race_leftovers)))
  rm -f race/.out.spr.*
done
echo "rounds whose output was not one whole sprite: $bad; files left: $left"

echo "== ulimit -f 4 (20 runs, each replacing an old sprite)"
"$build/cutcel" walk.pcc big.spr >/dev/null
printf 'old sprite' > old.spr
ls -A | sort > before.txt
statuses=""
for run in $(seq 20); do
  status=0
  (ulimit -f 4 && exec "$build/cutreel" f old.spr 300 >/dev/null 2>err.txt) || status=$?
  statuses="$statuses $status"
done
echo "exit statuses:$statuses"
echo "message: $(cat err.txt); old output: $(cat old.spr); files left: $(($(count_new before.txt) - 1))"

echo "== cutcel walk.pcc /dev/stdout >> keep.txt"
printf 'keep' > keep.txt
"$build/cutcel" walk.pcc /dev/stdout >> keep.txt 2>/dev/null
if [ "$(head -c 4 keep.txt)" = keep ] && cmp -s <(tail -c +5 keep.txt) big.spr; then
  echo "old bytes kept, the sprite appended, no console text in the file"
else
  echo "FAILED: keep.txt is not its old bytes followed by the sprite"
fi

if [ "$(id -u)" = 0 ] && getent passwd nobody >/dev/null; then
  echo "== a link of another user in a sticky, world-writable folder"
  mkdir -m 1777 sticky
  printf 'victim' > victim
  chmod 755 "$work"
  su -s /bin/sh nobody -c "ln -s '$work/victim' '$work/sticky/x'"
  status=0
  "$build/cutcel" walk.pcc sticky/x >/dev/null 2>err.txt || status=$?
  echo "status $status, victim: $(cat victim); $(cat err.txt)"
  echo "== a file and a FIFO of another user in the same folder"
  su -s /bin/sh nobody -c "printf planted > '$work/sticky/f'; mkfifo '$work/sticky/p'"
  for name in f p; do
    status=0
    "$build/cutcel" walk.pcc "sticky/$name" >/dev/null 2>err.txt || status=$?
    echo "status $status, $name: $(stat -c '%F of %U' "sticky/$name"); $(cat err.txt)"
  done
fi

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x "$build/hueview" ]; then
  echo "== hueview whose X connection goes (10 server kills, 10 client kills)"
  head -c 768 /dev/urandom > test.pal
  for how in server client; do
    worst=0
    statuses=""
    times=""
    for run in $(seq 10); do
      exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
      read -r _ xvfb <&3
      read -r display <&3
      DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$build/hueview" test.pal >/dev/null 2>hueview.err &
      pid=$!
      window=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^hueview ' | head -1)
      start=$(now_ms)
      if [ "$how" = server ]; then
        kill "$xvfb"
      else
        DISPLAY=":$display" xdotool windowkill "$window"
      fi
      status=0
      wait "$pid" || status=$?
      took=$(($(now_ms) - start))
      [ "$took" -gt "$worst" ] && worst=$took
      statuses="$statuses $status"
      times="$times $took"
      kill "$xvfb" 2>/dev/null || true
      exec 3<&-
    done
    echo "$how killed: exit statuses:$statuses; ms to the end:$times; $(head -1 hueview.err)"
  done
fi
