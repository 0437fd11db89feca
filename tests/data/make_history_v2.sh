#!/usr/bin/env bash
# How history-v2.sqlite and its two expected outputs were made: the vorsms of
# schema version 2 (commit e3bd151) against the simulated phone, one phone per
# case, then VACUUM. Run with a build of that commit; a later vorsms writes
# the current version instead.
#   make_history_v2.sh BUILD_DIR OUT_DIR
set -u
B=$1
OUT=$2/history-v2.sqlite
SIM=$B/tools/simphone/simphone
V=$B/vorsms/vorsms
rm -f "$OUT" "$OUT-wal" "$OUT-shm"
export TZ=Europe/Berlin
export XDG_RUNTIME_DIR=$(mktemp -d)
LONG=$(printf 'A long message, part by part: %.0s0123456789' $(seq 1 10))
phone() {  # starts the phone with these options: PORT, PID
  coproc SIMP { exec "$SIM" "$@"; }
  read -r line <&"${SIMP[0]}"
  PORT=${line#simphone: serving }
  PID=$SIMP_PID
}
stopphone() { kill "$PID"; wait "$PID" 2>/dev/null; }
run() { "$V" "$@" --history "$OUT"; }

# Five recipients, the second refused; reports (by submission): delivered,
# -, permanent error, still trying, none.
phone --report delivered --report none --report failed=0x41 --report failed=0x20 --report none --refuse 2=330
run send --port "$PORT" --no-signature --wait-delivery 2 --to 111 --to 222 --to 333 --to 444 --to 555 "Meeting moved to 10"
stopphone
# Three parts, all delivered; a UCS-2 one without a report.
phone --report delivered
run send --port "$PORT" --no-signature --wait-delivery 2 --to 4477009001 "$LONG"
run send --port "$PORT" --no-signature --to 447700900123 "Привет, мир!"
stopphone
# Three parts, the second refused.
phone --refuse 2=38 --report delivered
run send --port "$PORT" --no-signature --to 666 "$LONG"
stopphone
# No answer within --wait.
phone --result-delay 3000
run send --port "$PORT" --no-signature --wait 1 --to 888 "Slow network"
stopphone
# No prompt: cancelled with ESC after 10 s.
phone --no-prompt
run send --port "$PORT" --no-signature --to 999 "No prompt"
stopphone
# The link goes away while the result is awaited.
phone --result-delay 5000
"$V" send --port "$PORT" --no-signature --to 1234 "Cut off" --history "$OUT" & VP=$!
sleep 1.5; stopphone; wait $VP
# Reports after the send ended, read by a watch: one matched, one for a
# message sent without the history (kept unmatched).
phone --report late=2500
run send --port "$PORT" --no-signature --to 4321 "Reported later"
"$V" send --port "$PORT" --no-signature --no-history --to 5678 "Not recorded"
"$V" watch --port "$PORT" --history "$OUT" & WP=$!
sleep 3; kill -INT $WP; wait $WP
stopphone
# Received messages read by list, twice (no new rows).
phone --inbox "$(dirname "$0")/inbox-sample.txt"
run list --port "$PORT" > /dev/null
run list --port "$PORT" > /dev/null
stopphone

sqlite3 "$OUT" "VACUUM"
run history > "$2/history-v2.expected.txt"
run history --json > "$2/history-v2.expected.json.txt"
