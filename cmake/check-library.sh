#!/usr/bin/env bash
# Checks the built library against its promises: it links only the C and C++ runtimes and the
# stand-ins, no object of ours runs code when the library is loaded, and every function that the C
# interfaces declare is exported.
set -euo pipefail
build=$1
lib=$build/libpraxoncore.so
allowed='^(libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6|ld-linux.*|liblog\.so|libutils\.so|libfastcvopt\.so|libzan-qc-fd-offline\.so|libtellan_lustra\.so|libplinth\.so)$'
status=0
while read -r needed; do
  if ! [[ $needed =~ $allowed ]]; then echo "check-library: unexpected dependency $needed"; status=1; fi
done < <(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
while read -r archive; do
  if objdump -h "$archive" 2>/dev/null | grep -qE '\.(init_array|ctors)'; then
    echo "check-library: $archive has a static constructor"; status=1
  fi
done < <(find "$build" -name 'libpraxon_*.a' -not -path '*/tests/*')
exported=$(nm -D --defined-only "$lib" | awk '{print $3}')
for header in quorvi_image_stabilizer4.h quorvi_noise_reduction.h tqae_age_gender.h; do
  while read -r name; do
    if ! grep -qx "$name" <<<"$exported"; then echo "check-library: $name is declared in $header but not exported"; status=1; fi
  done < <(grep -oE '\b(quorvi|TQAE)_[A-Za-z0-9_]+ *\(' "$(dirname "$0")/../include/praxon/$header" | tr -d ' (' | sort -u)
done
exit $status
