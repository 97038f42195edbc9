# Shared by bench/scripts/playback, measure and decode: peers, tools, a scratch folder, arithmetic.
# Expects QUIMBO_ROOT and QUIMBO_BUILD (bench/run sets both).

: "${QUIMBO_ROOT:?run through bench/run}"
: "${QUIMBO_BUILD:?run through bench/run}"
util="$QUIMBO_BUILD/bin/quimbo_bench_util"
quimbo="$QUIMBO_BUILD/bin/quimbo_bench_media"
for tool in "$util" "$quimbo"; do
  [ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

# Installs the peer players from Debian when they are missing.
need_peers() {
  local missing=()
  command -v mpv >/dev/null || missing+=(mpv)
  command -v ffmpeg >/dev/null || missing+=(ffmpeg)
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing peers: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quimbo-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# field KEY "LINE": the value of KEY=VALUE in LINE.
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# ratio A B: A divided by B, four decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f\n", a / b; else print "inf" }'; }
