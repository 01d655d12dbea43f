#!/usr/bin/env bash
# The Debian 13 lane: the README's test command (scripts/test.sh) run inside a
# Debian 13 (trixie) root, with that release's compilers and Wine 10, on any
# Debian 12 or 13 machine.
#   bash scripts/test-debian13.sh [ctest arguments...]
#   bash scripts/test-debian13.sh --shell [command...]   a shell (or command) in the root
# The root is made with debootstrap into build-debian13/root, kept between runs and
# made anew when stale. The checkout is copied into it at its own path, and the lane
# builds there (build-debian13/root/<checkout>/build), so the host's build/ stays
# valid. Every mount lives in a private mount namespace and is undone on exit; the
# tests run without network.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lane="$root/build-debian13"
chroot="$lane/root"
suite=trixie
mirror=${CORVANE_DEBIAN13_MIRROR:-http://deb.debian.org/debian}
# A root made by another recipe, or older than this, is made anew.
recipe="debootstrap minbase $suite $mirror 1"
max_age_days=30

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then exec sudo bash "$0" "$@"; fi
  echo "test-debian13.sh: run this as root (debootstrap, chroot and mounts need it)" >&2
  exit 1
fi

# Everything below runs in a mount namespace of its own: no mount can outlive the
# lane, even if it is killed.
if [ -z "${CORVANE_LANE_NAMESPACE:-}" ]; then
  CORVANE_LANE_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

started=$(date +%s)
phase() { echo "== debian13 lane: $* ($(($(date +%s) - started)) s)"; }

mounted_below() { grep -q " $1[/ ]" /proc/self/mountinfo; }

root_is_current() {
  [ -f "$chroot/.corvane-root" ] && [ "$(head -n1 "$chroot/.corvane-root")" = "$recipe" ] &&
    [ -z "$(find "$chroot/.corvane-root" -mtime +"$max_age_days")" ]
}

make_root() {
  phase "making the Debian 13 root with debootstrap"
  command -v debootstrap >/dev/null || bash "$root/scripts/bootstrap.sh"
  # Never delete through a mount into the host's folders.
  if mounted_below "$chroot" || mounted_below "$chroot.new"; then
    echo "test-debian13.sh: something is mounted below $chroot; not removing it" >&2
    exit 1
  fi
  rm -rf "$chroot.new"
  mkdir -p "$lane"
  if ! debootstrap --variant=minbase "$suite" "$chroot.new" "$mirror" >"$lane/debootstrap.log" 2>&1; then
    tail -n 20 "$lane/debootstrap.log" >&2
    echo "test-debian13.sh: debootstrap failed (log: $lane/debootstrap.log)" >&2
    exit 1
  fi
  echo "$recipe" >"$chroot.new/.corvane-root"
  rm -rf "$chroot"
  mv "$chroot.new" "$chroot"
}

mounts=()
mount_into() { # mount_into OPTIONS... TARGET (the target last, recorded for the unmount)
  mount "$@"
  mounts+=("${*: -1}")
}

unmount_all() {
  # Processes the lane left in the root (a wineserver lingering) end first.
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$chroot" ]; then kill "${p#/proc/}" 2>/dev/null || true; fi
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
}
trap unmount_all EXIT

# The checkout is copied into the root at its own path, without build folders: the
# lane's build/ stays in the root beside its /tmp, on one mount, so the Wine tests
# can hard-link their prefixes from the templates, and the host's build/ is never
# touched. Copies keep their times, so an unchanged file does not rebuild. Every
# removal here comes before the first mount.
copy_checkout() {
  if mounted_below "$chroot"; then
    echo "test-debian13.sh: something is mounted below $chroot; not touching it" >&2
    exit 1
  fi
  local copy="$chroot$root"
  mkdir -p "$copy"
  find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
  tar -C "$root" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
  # A worktree's .git is a file naming its git folder, which is mounted below.
  if [ -f "$root/.git" ]; then cp -p "$root/.git" "$copy/.git"; fi
  # What a killed run left in the root's /tmp goes now (a checkout in /tmp stays).
  if [ -L "$chroot/tmp" ]; then rm -f "$chroot/tmp"; fi
  mkdir -p -m 1777 "$chroot/tmp"
  local keep=/nonexistent
  case "$root" in /tmp/*) keep="$chroot/tmp/$(echo "${root#/tmp/}" | cut -d/ -f1)" ;; esac
  find "$chroot/tmp" -mindepth 1 -maxdepth 1 ! -path "$keep" \( -name 'corvane-*' -o -name 'wine-*' \
    -o -name '.wine-*' -o -name '.X*' \) -exec rm -rf {} +
}

enter_root() {
  mount_into --rbind "$chroot" "$chroot"
  mount_into -t proc proc "$chroot/proc"
  mount_into --rbind /sys "$chroot/sys"
  mount_into --rbind /dev "$chroot/dev"
  # The build reads the commit time from git.
  local git_dir
  git_dir=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  if [ -n "$git_dir" ] && [ -d "$git_dir" ]; then
    mkdir -p "$chroot$git_dir"
    mount_into --bind "$git_dir" "$chroot$git_dir"
    mount -o remount,bind,ro "$chroot$git_dir"
  fi
  cp -L /etc/resolv.conf "$chroot/etc/resolv.conf"
  # The host's trust store, which may hold a proxy's own authority: npm in the root then
  # reaches its registry as the host's does (apt fetches over plain HTTP).
  if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    cp -L /etc/ssl/certs/ca-certificates.crt "$chroot/etc/corvane-host-ca.crt"
  fi
}

# A clean environment inside the root.
in_root() {
  chroot "$chroot" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" NODE_EXTRA_CA_CERTS=/etc/corvane-host-ca.crt \
    ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH} "$@"
}

root_is_current || make_root
copy_checkout
enter_root

phase "bootstrap inside the root"
in_root bash "$root/scripts/bootstrap.sh"
phase "wine: $(in_root wine --version)"

# The tests stay on this machine: a network namespace with only loopback.
export -f in_root
export chroot root
if [ "${1:-}" = --shell ]; then
  shift
  [ $# -gt 0 ] || set -- bash -i
  command=("$@")
else
  phase "scripts/test.sh inside the root"
  command=(bash "$root/scripts/test.sh" "$@")
fi
set +e
unshare --net bash -c 'ip link set lo up 2>/dev/null; in_root "$@"' lane "${command[@]}"
rc=$?
set -e
phase "done, exit code $rc"
exit $rc
