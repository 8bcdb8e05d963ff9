# Sourced by the scripts that start servers for tests:
#   stop_processes PID...
# ends the given processes last first (the clients of a server before it),
# each by SIGTERM, and waits until it is gone: a child of this shell by wait,
# another (a server that forked itself away) by polling, for at most 5 s.
#   begin_work_folder PREFIX
# makes a folder /tmp/PREFIX.XXXXXX (in `work`) and an empty list `pids`
# for the processes the script starts; when the script ends, also by INT or
# TERM, those are stopped and the folder removed.
stop_processes() {
  local i pids=("$@")
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
  done
}

begin_work_folder() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap 'stop_processes "${pids[@]}"; rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
}
