#!/bin/sh
# The engine's layers, lowest first: core < resources < scene, render < animation, particles,
# audio. A file under engine/ may include headers of its own layer and of the layers below,
# never of a layer above it, nor anything of the host or the tools. Prints each include that
# breaks the order and fails when there is one.
#   scripts/check-layers.sh [source root]
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
[ -d engine ] || { echo "check-layers: no engine/ under $root" >&2; exit 2; }

find engine -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | LC_ALL=C sort |
  xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<engine/)' /dev/null |
  awk '
    function rank(layer) {
      if (layer == "core") return 0
      if (layer == "resources") return 1
      if (layer == "scene" || layer == "render") return 2
      if (layer == "animation" || layer == "particles" || layer == "audio") return 3
      return -1
    }
    {
      split($0, place, ":")
      file = place[1]; line = place[2]
      split(file, parts, "/")
      from = parts[2]
      header = $0
      sub(/^[^"<]*["<]/, "", header)
      sub(/[">].*$/, "", header)
      if (rank(from) < 0) {
        print file ":" line ": engine/" from " is not a layer; name it in scripts/check-layers.sh"
        bad++
        next
      }
      if (header ~ /\.\.\//) {
        print file ":" line ": \"" header "\" climbs out of its folder; include it from the source root"
        bad++
        next
      }
      if (header !~ /\//)
        next # beside the including file
      split(header, target, "/")
      if (target[1] != "engine") {
        print file ":" line ": engine/" from " includes " header ", which is outside the engine"
        bad++
        next
      }
      to = target[2]
      if (rank(to) < 0) {
        print file ":" line ": engine/" to " (included as " header ") is not a layer; name it in scripts/check-layers.sh"
        bad++
      } else if (rank(to) > rank(from)) {
        print file ":" line ": engine/" from " includes " header " of the higher layer engine/" to
        bad++
      }
    }
    END {
      if (bad) {
        print bad " include(s) break the layer order core < resources < scene, render < animation, particles, audio"
        exit 1
      }
    }'
