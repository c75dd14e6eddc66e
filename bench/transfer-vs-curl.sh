#!/bin/bash
# Moves one large file down and up over loopback with vantor-ftp-cli and with curl
# against the same real server, plain FTP and explicit TLS, several runs each, and
# prints the median rates and vantor's ratio to curl.
#
#   bench/transfer-vs-curl.sh [SERVER] [--size-mib N] [--runs N]
#
# SERVER: pure-ftpd (default), vsftpd, proftpd or pyftpdlib. The command-line tool is
# $VANTOR_FTP_CLI (default build/bin/vantor-ftp-cli). Needs root (the servers do).
set -u
. "$(dirname "$0")/lib.sh"

server=pure-ftpd
size_mib=1024
runs=3
while [ $# -gt 0 ]; do
    case "$1" in
        --size-mib) size_mib=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) server=$1; shift ;;
    esac
done
cli=${VANTOR_FTP_CLI:-$BENCH_ROOT/build/bin/vantor-ftp-cli}
[ -x "$cli" ] || { bench_log "no command-line tool at $cli (build it, or set VANTOR_FTP_CLI)"; exit 1; }
command -v curl >/dev/null || { bench_log "curl is missing (scripts/bootstrap installs it)"; exit 1; }

bench_init
bench_server_start "$server" || exit 1
port=$(bench_server_port "$server")
root=$(bench_server_root "$server")
bytes=$((size_mib * 1024 * 1024))
url="ftp://$BENCH_USER:$BENCH_PASSWORD@127.0.0.1:$port"

bench_log "making a $size_mib MiB file"
head -c "$bytes" /dev/urandom > "$BENCH_WORK/source.bin" || exit 1
cp "$BENCH_WORK/source.bin" "$root/big.bin"
mkdir -p "$root/up"
chown "$(bench_server_owner "$server")" "$root/big.bin" "$root/up"
mkdir -p "$BENCH_WORK/down"

# One timed transfer: TOOL DIRECTION MODE. Prints seconds; fails on a wrong result.
transfer() {
    local tool=$1 direction=$2 mode=$3 seconds target
    local -a tls_cli=() tls_curl=()
    if [ "$mode" = tls ]; then
        tls_cli=(--tls --insecure)
        tls_curl=(--ssl-reqd -k)
        # curl's TLS 1.3 uploads to vsftpd fail often (it leaves the session tickets unread).
        [ "$server" = vsftpd ] && [ "$direction" = up ] && tls_curl+=(--tls-max 1.2)
    fi
    if [ "$direction" = down ]; then
        target=$BENCH_WORK/down/big.bin
        rm -f "$target"
        if [ "$tool" = vantor ]; then
            seconds=$(bench_time "$cli" get "$url/big.bin" "$BENCH_WORK/down" "${tls_cli[@]}" 2>/dev/null)
        else
            seconds=$(bench_time curl -sS -o "$target" "${tls_curl[@]}" "$url/big.bin")
        fi
        [ -n "$seconds" ] && cmp -s "$target" "$BENCH_WORK/source.bin" || return 1
    else
        target=$root/up/source.bin
        rm -f "$target"
        if [ "$tool" = vantor ]; then
            seconds=$(bench_time "$cli" put "$BENCH_WORK/source.bin" "$url/up/" "${tls_cli[@]}" 2>/dev/null)
        else
            seconds=$(bench_time curl -sS -T "$BENCH_WORK/source.bin" "${tls_curl[@]}" "$url/up/")
        fi
        [ -n "$seconds" ] && cmp -s "$target" "$BENCH_WORK/source.bin" || return 1
    fi
    echo "$seconds"
}

printf '%s, %d MiB, %d runs, medians in MB/s\n' "$server" "$size_mib" "$runs"
printf '%-6s %-5s %12s %12s %8s\n' mode dir vantor curl ratio
for mode in plain tls; do
    for direction in down up; do
        vantor_times=()
        curl_times=()
        for run in $(seq "$runs"); do
            # Alternate the tools so drift in the machine's load hits both alike.
            if t=$(transfer vantor "$direction" "$mode"); then vantor_times+=("$t"); else
                bench_log "vantor-ftp-cli $direction $mode run $run failed"; fi
            if t=$(transfer curl "$direction" "$mode"); then curl_times+=("$t"); else
                bench_log "curl $direction $mode run $run failed"; fi
        done
        v=nan; c=nan; ratio=n/a
        [ ${#vantor_times[@]} -gt 0 ] && v=$(bench_rate "$bytes" "$(bench_median "${vantor_times[@]}")")
        [ ${#curl_times[@]} -gt 0 ] && c=$(bench_rate "$bytes" "$(bench_median "${curl_times[@]}")")
        if [ "$v" != nan ] && [ "$c" != nan ]; then
            ratio=$(awk -v a="$v" -v b="$c" 'BEGIN { printf "%.0f%%", 100 * a / b }')
        fi
        printf '%-6s %-5s %12s %12s %8s\n' "$mode" "$direction" "$v" "$c" "$ratio"
        rm -f "$BENCH_WORK/down/big.bin" "$root/up/source.bin"
    done
done
