#!/usr/bin/env bash
# Checks that the library's includes point one way, along the arrows of ARCHITECTURE.md: each folder
# may include itself, the folders it stands on, and common/, include/ and the stand-ins' headers.
set -euo pipefail
cd "$(dirname "$0")/.."

kit_runtime="kit/runtime"
kit_image="$kit_runtime kit/image"
kit="$kit_image kit/imageproc kit/motion"
nr_image="denoiser/runtime denoiser/image"
nr_engine="$nr_image denoiser/filters denoiser/engine"
ag_eyes="agegender/core agegender/models agegender/eyes"
declare -A stands_on=(
  [common]=""
  [kit/runtime]="$kit_runtime"
  [kit/image]="$kit_image"
  [kit/imageproc]="$kit_image kit/imageproc"
  [kit/motion]="$kit_image kit/motion"
  [multiframe/imagefunc]="$kit multiframe/imagefunc"
  [multiframe/denoiser]="$kit multiframe/denoiser"
  [multiframe/engine]="$kit multiframe/imagefunc multiframe/denoiser multiframe/engine"
  [multiframe/interface]="$kit multiframe/imagefunc multiframe/denoiser multiframe/engine multiframe/interface"
  [front]="front"
  [denoiser/runtime]="denoiser/runtime"
  [denoiser/image]="$nr_image"
  [denoiser/filters]="$nr_image denoiser/filters"
  [denoiser/engine]="$nr_engine"
  [denoiser/front]="$nr_engine denoiser/front"
  [agegender/core]="agegender/core"
  [agegender/models]="agegender/core agegender/models"
  [agegender/cnn]="agegender/core agegender/models agegender/cnn"
  [agegender/eyes]="$ag_eyes"
  [agegender/crop]="$ag_eyes agegender/crop"
  [agegender/engine]="$ag_eyes agegender/crop agegender/cnn agegender/engine"
)

# The folder that a path of the tree belongs to, into `folder`: two levels in the layered folders, else one.
folder=
folder_of() {
  local top=${1%%/*} rest=${1#*/}
  case $top in
    kit | multiframe | denoiser | agegender) folder=$top/${rest%%/*} ;;
    *) folder=$top ;;
  esac
}

status=0
while IFS=: read -r file line text; do
  folder_of "$file"
  from=$folder
  [ -n "${stands_on[$from]+set}" ] || continue
  [[ $text =~ \"([^\"]*)\" ]] || continue
  target=${BASH_REMATCH[1]}
  [[ $target == */* ]] || continue  # beside the including file
  folder_of "$target"
  to=$folder
  case $to in common | include | praxon | platform) continue ;; esac
  if ! [[ " $from ${stands_on[$from]} " == *" $to "* ]]; then
    echo "check-includes: $file:$line: $from includes $target"
    status=1
  fi
done < <(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.h' '*.cpp' '*.c')
exit $status
