# apt-get for the set-up scripts (sourced, not run). Another package installation may hold
# the package manager's locks, as the update that runs after a fresh machine boots does: then
# apt-get fails at once, and here it is tried again every few seconds for up to
# VORN_APT_LOCK_WAIT seconds (5 minutes), saying so now and then.
#   vorn_apt_get PREFIX APT-GET-ARGUMENTS...
# PREFIX begins every line this prints ("setup", "mingw-deps").
vorn_apt_get() {
  local prefix=$1
  shift
  local limit=${VORN_APT_LOCK_WAIT:-300}
  local started=$SECONDS told=-1 errors status holder
  errors=$(mktemp)
  while :; do
    # Messages in English, so that a lock held by another program can be recognised.
    status=0
    LC_ALL=C apt-get "$@" 2>"$errors" || status=$?
    holder=$(grep -m 1 '^E: Could not get lock ' "$errors" | sed 's/^E: //' || true)
    if [ $status -eq 0 ] || [ -z "$holder" ] || [ $((SECONDS - started)) -ge "$limit" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      [ -z "$holder" ] || [ $status -eq 0 ] ||
        echo "$prefix: another package installation still holds the package manager after $((SECONDS - started)) s" >&2
      return $status
    fi
    if [ $told -lt 0 ]; then
      echo "$prefix: another package installation holds the package manager; waiting for it, up to $limit s ($holder)" >&2
      told=$SECONDS
    elif [ $((SECONDS - told)) -ge 30 ]; then
      echo "$prefix: still waiting for the package manager ($((SECONDS - started)) s)" >&2
      told=$SECONDS
    fi
    sleep 5
  done
}
