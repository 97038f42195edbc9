# Sourced by the desktop benchmarks after bench/tick/xvfb.sh: the peer player, Audacious, with
# its skinned (Winamp-style, GTK) interface and its SDL output, in a home folder of its own under
# the scratch folder; Quimbo gets a home folder of its own too. Both play through SDL's disk
# driver into a file of their own, so neither needs a sound card and both pay the same output.
# Sets: scratch (removed on exit), probe, program, peer (its command); functions as_quimbo,
# as_peer, median, ratio.
: "${QUIMBO_ROOT:?run through bench/run}"
: "${QUIMBO_BUILD:?run through bench/run}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quimbo-bench-XXXXXX")"
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
probe="$QUIMBO_BUILD/bin/quimbo_bench_probe"
program="$QUIMBO_BUILD/bin/quimbo"
for tool in "$probe" "$program"; do
  [ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
if ! command -v audacious >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing the peer: audacious" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq audacious >&2
fi

peer_home="$scratch/peer-home"
quimbo_home="$scratch/quimbo-home"
mkdir -p "$peer_home/.config" "$quimbo_home/.config"

# as_quimbo|as_peer AUDIO_FILE CMD...: runs CMD with that side's home and its disk-audio file.
as_side() {
  local home="$1" audio="$2"; shift 2
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" NO_AT_BRIDGE=1 "$@"
}
as_quimbo() { as_side "$quimbo_home" "$@"; }
as_peer() { as_side "$peer_home" "$@"; }

# Audacious keeps its choice of plugins in plugin-registry, which it writes on its first run:
# run it once, then enable the skinned interface instead of the GTK one and SDL output instead of
# ALSA's.
peer_registry="$peer_home/.config/audacious/plugin-registry"
as_peer /dev/null "$probe" --timeout 30 -- audacious -G >/dev/null 2>&1 || true
[ -f "$peer_registry" ] || { echo "audacious wrote no plugin registry" >&2; exit 1; }
awk '
  /^[a-z]+ \// { plugin = $2 }
  $1 == "enabled" {
    if (plugin ~ /\/General\/gtkui\.so$/ || plugin ~ /\/General\/qtui\.so$/ || plugin ~ /\/General\/skins-qt\.so$/) $2 = 0
    if (plugin ~ /\/General\/skins\.so$/) $2 = 1
    if (plugin ~ /\/Output\//) $2 = (plugin ~ /\/sdlout\.so$/) ? 1 : 0
  }
  { print }' "$peer_registry" >"$peer_registry.new"
mv "$peer_registry.new" "$peer_registry"
peer=(audacious -G)

# median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# ratio A B: A divided by B, four decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f\n", a / b; else print "inf" }'; }
# field KEY "LINE": the value of KEY=VALUE in LINE.
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
