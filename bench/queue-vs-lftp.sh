#!/bin/bash
# Many small files through the transfer queue: vantor-ftp-cli get/put --parallel 3
# against lftp's mirror --parallel=3, on the same loopback server, plain FTP and
# explicit TLS, downloads and uploads. Prints the median files per second of each
# and vantor's ratio to lftp. Every run's result is compared with its source.
#
#   bench/queue-vs-lftp.sh [SERVER] [--set small|tree|all] [--runs N]
#
# Sets: small = 2,000 files of 8 KiB in one directory; tree = 20,000 files of
# 2 KiB in 200 directories. SERVER: pure-ftpd (default), vsftpd, proftpd or
# pyftpdlib. The command-line tool is $VANTOR_FTP_CLI (default
# build/bin/vantor-ftp-cli). Needs root (the servers do) and lftp.
set -u
. "$(dirname "$0")/lib.sh"

server=pure-ftpd
set_name=all
runs=3
modes="plain tls"
while [ $# -gt 0 ]; do
    case "$1" in
        --set) set_name=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --modes) modes=$2; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) server=$1; shift ;;
    esac
done
cli=${VANTOR_FTP_CLI:-$BENCH_ROOT/build/bin/vantor-ftp-cli}
[ -x "$cli" ] || { bench_log "no command-line tool at $cli (build it, or set VANTOR_FTP_CLI)"; exit 1; }
command -v lftp >/dev/null || { bench_log "lftp is missing (scripts/bootstrap installs it)"; exit 1; }

bench_init
bench_server_start "$server" || exit 1
port=$(bench_server_port "$server")
root=$(bench_server_root "$server")
owner=$(bench_server_owner "$server")
url="ftp://$BENCH_USER:$BENCH_PASSWORD@127.0.0.1:$port"
fingerprint=$(cat "$VANTOR_FTP_RUN_DIR/cert.sha256" 2>/dev/null)
data=$BENCH_WORK/data
mkdir -p "$data"

# make_set NAME: the source tree in $BENCH_WORK/src/NAME, copied into the server's root.
make_set() {
    local name=$1 dir d i
    dir=$BENCH_WORK/src/$name
    mkdir -p "$dir"
    case "$name" in
        small)
            for i in $(seq 1 2000); do head -c 8192 /dev/urandom > "$dir/f$i.bin"; done ;;
        tree)
            for d in $(seq 1 200); do
                mkdir -p "$dir/d$d"
                for i in $(seq 1 100); do head -c 2048 /dev/urandom > "$dir/d$d/f$i.bin"; done
            done ;;
    esac
    cp -r "$dir" "$root/$name"
    chown -R "$owner" "$root/$name"
    mkdir -p "$root/up"
    chown "$owner" "$root/up"
}

file_count() { find "$1" -type f | wc -l; }

# Runs a command with its output kept out of the timing's own output.
quiet() { "$@" >/dev/null 2>"$BENCH_WORK/err"; }

lftp_settings() {  # MODE
    if [ "$1" = tls ]; then
        echo "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;"
    else
        echo "set ftp:ssl-allow no;"
    fi
}

# One timed run: TOOL DIRECTION MODE SET. Prints seconds; fails on a wrong result.
run_once() {
    local tool=$1 direction=$2 mode=$3 name=$4 seconds target
    local -a tls=()
    [ "$mode" = tls ] && tls=(--tls --trust-fingerprint "$fingerprint")
    if [ "$direction" = down ]; then
        target=$BENCH_WORK/down
        rm -rf "$target"
        mkdir -p "$target"
        if [ "$tool" = vantor ]; then
            seconds=$(bench_time quiet "$cli" --data-dir "$data" get --parallel 3 "${tls[@]}" "$url/$name" "$target")
        else
            seconds=$(bench_time quiet lftp -e "$(lftp_settings "$mode") mirror --parallel=3 $name $target/$name; quit" \
                -u "$BENCH_USER,$BENCH_PASSWORD" "ftp://127.0.0.1:$port")
        fi
        [ -n "$seconds" ] && diff -r -q "$target/$name" "$BENCH_WORK/src/$name" >/dev/null || return 1
    else
        target=$root/up/$tool-$mode
        rm -rf "$target"
        if [ "$tool" = vantor ]; then
            seconds=$(bench_time quiet "$cli" --data-dir "$data" put --parallel 3 "${tls[@]}" "$BENCH_WORK/src/$name" \
                "$url/up/$tool-$mode")
        else
            seconds=$(bench_time quiet lftp -e "$(lftp_settings "$mode") mkdir -p up/$tool-$mode; \
                mirror -R --parallel=3 $BENCH_WORK/src/$name up/$tool-$mode/$name; quit" \
                -u "$BENCH_USER,$BENCH_PASSWORD" "ftp://127.0.0.1:$port")
        fi
        [ -n "$seconds" ] && diff -r -q "$target/$name" "$BENCH_WORK/src/$name" >/dev/null || return 1
    fi
    echo "$seconds"
}

measure() {  # TOOL DIRECTION MODE SET -> median seconds
    local -a times=()
    local i s
    for i in $(seq 1 "$runs"); do
        s=$(run_once "$@") || { bench_log "$* failed: $(tail -3 "$BENCH_WORK/err")"; echo nan; return; }
        times+=("$s")
    done
    bench_median "${times[@]}"
}

sets=$set_name
[ "$set_name" = all ] && sets="small tree"
printf '%-6s %-5s %-4s %10s %10s %12s %12s %7s\n' set mode dir vantor_s lftp_s vantor_f/s lftp_f/s ratio
for name in $sets; do
    bench_log "making the $name set"
    make_set "$name"
    files=$(file_count "$BENCH_WORK/src/$name")
    for mode in $modes; do
        for direction in down up; do
            v=$(measure vantor "$direction" "$mode" "$name")
            l=$(measure lftp "$direction" "$mode" "$name")
            awk -v n="$name" -v m="$mode" -v d="$direction" -v v="$v" -v l="$l" -v f="$files" 'BEGIN {
                vf = (v > 0) ? f / v : 0; lf = (l > 0) ? f / l : 0
                printf "%-6s %-5s %-4s %10s %10s %12.0f %12.0f %7.2f\n", n, m, d, v, l, vf, lf, (lf > 0) ? vf / lf : 0 }'
        done
    done
done
