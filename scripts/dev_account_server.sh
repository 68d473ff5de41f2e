# The reference account server on the launcher's development endpoint
# (127.0.0.1:6678, the development certificate and key from assets/), as
# `scripts/run` and the real-window tests start it. Source it; it defines
# functions only.

DEV_ACCOUNT_PORT=6678

# dev_port_in_use: whether something listens on the development port.
dev_port_in_use() {
    ss -Hltn "sport = :$DEV_ACCOUNT_PORT" 2>/dev/null | grep -q .
}

# start_dev_account_server SERVER_BINARY SOURCE_DIR DATABASE LOG [ARGS...]:
# starts the server in the background with its stderr in LOG (- : this
# shell's stderr) and sets
# DEV_SERVER_PID; returns once it listens, or fails (a message on stderr)
# when it ends first or does not listen within 10 s.
start_dev_account_server() {
    local server=$1 source_dir=$2 database=$3 log=$4
    shift 4
    local command=("$server" --listen "127.0.0.1:$DEV_ACCOUNT_PORT" --db "$database"
        --cert "$source_dir/assets/account_server_cert.der"
        --key "$source_dir/assets/dev_server_key.pem" "$@")
    if [ "$log" = - ]; then
        "${command[@]}" &
    else
        "${command[@]}" 2>"$log" &
    fi
    DEV_SERVER_PID=$!
    for _ in $(seq 100); do
        dev_port_in_use && return 0
        kill -0 "$DEV_SERVER_PID" 2>/dev/null || {
            echo "the account server ended" >&2
            return 1
        }
        sleep 0.1
    done
    echo "the account server does not listen" >&2
    return 1
}
