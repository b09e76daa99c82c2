#!/usr/bin/env bash
# Checks the Debian package made from a built tree, without a new build:
# check-package.sh [build folder] (default build/).  The package is unpacked
# into a scratch root (dpkg -x); there the installed program prints its
# version and runs against a simulated generator offscreen (main panel,
# about panel, trace, quit: tests/app/run_connected.cmake); its file list,
# its dependencies (dpkg-deb -I), the desktop entry, the manual page and the
# VISA library's C header are checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "${1:-$root/build}" && pwd)"
export QT_QPA_PLATFORM=offscreen
fail() { echo "check-package: $*" >&2; exit 1; }

deb="$("$root/scripts/package.sh" "$dir" | tail -n 1)"
[ -f "$deb" ] || fail "no package made"
echo "check-package: $deb"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"

# The version: one number in the package, the installed program and the build.
version="$(dpkg-deb -f "$deb" Version)"
printed="$("$usr/bin/kx7468fp" --version)"
[[ "$printed" == "kx7468fp $version"* ]] || fail "installed --version says \"$printed\", the package $version"
[ "$printed" = "$("$dir/bin/kx7468fp" --version)" ] || fail "installed and built versions differ"
echo "check-package: $printed"

# The file list: everything the program needs and nothing of the build.
expected=(
  bin/kx7468fp
  share/kx7468fp/kx7468fp.uir
  share/kx7468fp/waveforms/sine.asc share/kx7468fp/waveforms/burst.wav
  "share/kx7468fp/modulation files/sine.wvf" "share/kx7468fp/modulation files/levels.ahpf"
  lib/libkx7468visa.so include/kx7468visa.h include/kx7468visa_calls.h
  share/man/man1/kx7468fp.1.gz
  share/doc/kx7468fp/copyright share/doc/kx7468fp/README.md
  share/doc/kx7468fp/docs/simulated-bus.md
  share/applications/kx7468fp.desktop
  share/icons/hicolor/scalable/apps/kx7468fp.svg
)
for f in "${expected[@]}"; do
  [ -f "$usr/$f" ] || fail "the package lacks /usr/$f"
done
contents="$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')"
outside="$(grep -v '^\./usr/' <<<"$contents" | grep -v '^\./$' || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
[ "$(ls "$usr/bin")" = "kx7468fp" ] || fail "programs besides kx7468fp: $(ls "$usr/bin")"
echo "check-package: $(grep -vc '/$' <<<"$contents") files"

# Dependencies: from the shared libraries, each an installed Debian package.
dpkg-deb -I "$deb"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libsndfile1 libtirpc3 libstdc++6 libc6; do
  grep -Eq "(^|, )${needed//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
for p in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v '^$'); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $p is not an installed Debian package here"
done

# The desktop entry, the manual page.
desktop-file-validate "$usr/share/applications/kx7468fp.desktop"
grep -qx 'Categories=Science;Electronics;' "$usr/share/applications/kx7468fp.desktop" ||
  fail "the desktop entry is not in Science;Electronics"
zcat "$usr/share/man/man1/kx7468fp.1.gz" | groff -man -ww -z 2>"$scratch/man.warnings" || true
[ ! -s "$scratch/man.warnings" ] || fail "manual page: $(cat "$scratch/man.warnings")"
for option in --help --version --simulate --gateway --visa-library --trace; do
  zcat "$usr/share/man/man1/kx7468fp.1.gz" | grep -q -- "${option//-/\\\\-}" ||
    fail "the manual page lacks $option"
done

# The installed program, run against a simulated generator offscreen by the
# walker of the build tree: it finds its resource file under share/.
cmake -DPROGRAM="$usr/bin/kx7468fp" -DPRELOAD="$dir/tests/libkx7468fp_walker.so" \
  -DOUTPUT="$scratch/run" -P "$root/tests/app/run_connected.cmake"

# The VISA library and its header, used from C against a simulated
# generator: the header's values are the library's (interface type, locks,
# termination character, status byte).
cat >"$scratch/visa.c" <<'C'
#include <kx7468visa.h>
#include <stdio.h>
#include <string.h>
#define CHECK(call) do { ViStatus s_ = (call); if (s_ < VI_SUCCESS) { \
    fprintf(stderr, "check-package: %s -> %ld\n", #call, (long)s_); return 1; } } while (0)
int main(void)
{
    ViSession rm = VI_NULL, vi = VI_NULL;
    ViChar text[256], key[256];
    ViUInt16 intf = 0, stb = 0;
    ViUInt32 n = 0;
    ViByte reply[256];
    CHECK(viOpenDefaultRM(&rm));
    CHECK(viStatusDesc(rm, VI_ERROR_TMO, text));
    printf("check-package: libkx7468visa.so from C: %s\n", text);
    CHECK(viOpen(rm, "VXI0::3::INSTR", VI_NO_LOCK, 2000, &vi));
    CHECK(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &intf));
    if (intf != VI_INTF_VXI) return 2;
    CHECK(viSetAttribute(vi, VI_ATTR_TERMCHAR, '\n'));
    CHECK(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE));
    CHECK(viLock(vi, VI_EXCLUSIVE_LOCK, 1000, VI_NULL, key));
    CHECK(viWrite(vi, (ViConstBuf) "*IDN?\n", 6, &n));
    CHECK(viReadSTB(vi, &stb));
    CHECK(viRead(vi, reply, sizeof reply - 1, &n));
    reply[n] = 0;
    CHECK(viUnlock(vi));
    if (!strstr((const char*)reply, "7468K")) return 3;
    printf("check-package: *IDN? -> %s", (const char*)reply);
    CHECK(viClose(vi));
    return viClose(rm) == VI_SUCCESS ? 0 : 1;
}
C
cc -std=c99 -Wall -Werror -I"$usr/include" "$scratch/visa.c" -L"$usr/lib" -lkx7468visa \
  -Wl,-rpath,"$usr/lib" -o "$scratch/visa"
KX7468_VXI11= KX7468_SIMBUS='VXI0::3::INSTR,model=7468K,fw=2.0,slot=3,la=24' "$scratch/visa"
echo "check-package: passed"
