#!/bin/sh
# Sets up a raw CUPS queue for the USB printing test:
#   cups_raw_queue.sh add QUEUE CAPTURE_FILE   starts cupsd when it is not running, installs the
#                                             capture backend and adds the queue, whose device
#                                             appends every job's bytes to CAPTURE_FILE
#   cups_raw_queue.sh remove QUEUE            deletes the queue
# Exit status 77 (with the reason on standard output) when cupsd cannot run here.
set -u
action=$1
queue=$2
backend=/usr/lib/cups/backend/tarvico-capture

unavailable() {
    echo "$1"
    exit 77
}

scheduler_running() {
    LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"
}

if [ "$action" = remove ]; then
    lpadmin -x "$queue" 2>/dev/null || true
    exit 0
fi
capture=$3

command -v cupsd >/dev/null 2>&1 || unavailable "cupsd is not installed"
command -v lpadmin >/dev/null 2>&1 || unavailable "lpadmin is not installed"
[ "$(id -u)" -eq 0 ] || unavailable "only root may start cupsd and install a backend"

# The backend: with no arguments CUPS asks it for its devices; otherwise it gets the job
# on standard input (or as the sixth argument) and appends it to the file of its URI.
wanted=$(cat <<'BACKEND'
#!/bin/sh
# Test device of the Tarvico tests: appends each job to the file named by its URI.
if [ $# -eq 0 ]; then
    echo 'direct tarvico-capture "Unknown" "Tarvico test capture"'
    exit 0
fi
file=${DEVICE_URI#tarvico-capture:}
if [ $# -ge 6 ]; then cat "$6" >>"$file"; else cat >>"$file"; fi
BACKEND
)
if [ ! -x "$backend" ] || [ "$(cat "$backend")" != "$wanted" ]; then
    printf '%s\n' "$wanted" >"$backend" || unavailable "cannot write $backend"
    chmod 755 "$backend"
fi

if ! scheduler_running; then
    cupsd >/dev/null 2>&1 || unavailable "cupsd did not start"
    i=0
    until scheduler_running; do
        i=$((i + 1))
        [ $i -le 50 ] || unavailable "cupsd started but does not answer"
        sleep 0.2
    done
fi

lpadmin -p "$queue" -E -v "tarvico-capture:$capture" >/dev/null 2>&1 || { echo "lpadmin could not add $queue"; exit 1; }
cupsenable "$queue" 2>/dev/null
cupsaccept "$queue" 2>/dev/null
exit 0
