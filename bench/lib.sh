# Shell helpers shared by the benchmarks: start and stop one real FTP server with the
# integration fixture's script, time commands, take medians. Source it from bash:
#
#   . "$(dirname "$0")/lib.sh"
#   bench_init                      # work dir under bench/out, cleanup on exit
#   bench_server_start pure-ftpd    # fresh root, TLS optional, user bob/bobpass
#   port=$(bench_server_port pure-ftpd); root=$(bench_server_root pure-ftpd)
#   secs=$(bench_time curl -s -o /dev/null "ftp://bob:bobpass@127.0.0.1:$port/f")
#   bench_median 3.1 2.9 3.0        # -> 3.0
#
# Ports default to a base of their own (control 2221, passive 31000) so a benchmark
# can run beside the integration tests; VANTOR_FTP_PORT_BASE / VANTOR_FTP_PASV_BASE
# override them.

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_SERVERS_SCRIPT=$BENCH_ROOT/tests/integration/servers/ftp-servers
BENCH_USER=bob
BENCH_PASSWORD=bobpass
export VANTOR_FTP_PORT_BASE=${VANTOR_FTP_PORT_BASE:-2221}
export VANTOR_FTP_PASV_BASE=${VANTOR_FTP_PASV_BASE:-31000}
BENCH_STARTED=""
BENCH_CLEANUP_HOOKS=""

bench_log() { echo "bench: $*" >&2; }

# Creates the work directory ($BENCH_WORK) and arranges cleanup on any exit.
bench_init() {
    mkdir -p "$BENCH_ROOT/bench/out"
    BENCH_WORK=$(mktemp -d "$BENCH_ROOT/bench/out/run.XXXXXX")
    chmod 755 "$BENCH_WORK" # the servers' unprivileged accounts must reach their roots
    export VANTOR_FTP_RUN_DIR=$BENCH_WORK/servers
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
}

# Runs a command (a function name or a string) during cleanup, before servers stop.
bench_on_cleanup() { BENCH_CLEANUP_HOOKS="$BENCH_CLEANUP_HOOKS;$1"; }

bench_cleanup() {
    local hooks=$BENCH_CLEANUP_HOOKS name
    BENCH_CLEANUP_HOOKS=""
    eval "${hooks#;}" 2>/dev/null || true
    for name in $BENCH_STARTED; do
        "$BENCH_SERVERS_SCRIPT" stop "$name" 2>/dev/null
    done
    BENCH_STARTED=""
    [ -n "${BENCH_WORK:-}" ] && [ -d "$BENCH_WORK" ] && rm -rf "$BENCH_WORK"
}

bench_server_start() {  # NAME
    "$BENCH_SERVERS_SCRIPT" start "$1" || { bench_log "cannot start $1"; return 1; }
    BENCH_STARTED="$BENCH_STARTED $1"
}

bench_server_stop() {  # NAME
    "$BENCH_SERVERS_SCRIPT" stop "$1"
    BENCH_STARTED=$(echo "$BENCH_STARTED" | tr ' ' '\n' | grep -vx "$1" | tr '\n' ' ')
}

bench_server_fact() {  # NAME SUFFIX(PORT|ROOT)
    local key
    key=$(echo "${1//-/}" | tr 'a-z' 'A-Z')
    "$BENCH_SERVERS_SCRIPT" env | sed -n "s/^VANTOR_FTP_${key}_$2=//p"
}
bench_server_port() { bench_server_fact "$1" PORT; }
bench_server_root() { bench_server_fact "$1" ROOT; }

# The system account a server writes as, for files a benchmark puts in its root.
bench_server_owner() {  # NAME
    case "$1" in
        vsftpd) echo daemon:daemon ;;
        pyftpdlib) echo root:root ;;
        *) echo 65534:65534 ;;
    esac
}

# Prints the wall-clock seconds a command took; fails (printing nothing) when it fails.
bench_time() {
    local start end
    start=$(date +%s.%N)
    "$@" || return 1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

bench_median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# MB/s (10^6 bytes per second) for a byte count and seconds.
bench_rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.1f\n", b / s / 1e6; else print "nan" }'; }
