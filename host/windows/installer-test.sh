#!/bin/sh
# The installer under Wine: a silent install into a scratch folder puts the program, the loader,
# the install mark and the uninstaller there and registers the uninstaller; the silent uninstall
# removes them all.  installer-test.sh WINE-RUNNER SETUP.EXE
set -u
wine=$1 setup=$2
prefix=$(sed -n 's/^export WINEPREFIX="\([^"]*\)".*/\1/p' "$wine")
folder="$prefix/drive_c/vorna-installer-test"
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

rm -rf "$folder"
"$wine" "$setup" /S '/D=C:\vorna-installer-test'
check "the installer exits 0" "test $? -eq 0"
for file in vorna-host.exe WebView2Loader.dll Uninstall.exe; do check "it installs $file" "test -s '$folder/$file'"; done
check "it marks the install as the NSIS installer's" "test \"\$(cat '$folder/bundle-type')\" = nsis"
check "it registers the uninstaller" \
  "'$wine' reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\org.vornazivor.vornazivor3d' /v UninstallString 2>/dev/null | grep -q Uninstall.exe"
check "the installed program answers --version" "'$wine' '$folder/vorna-host.exe' --version | grep -q '^VORNA ZIVOR 3D '"

# the uninstaller runs from a copy of itself in the temporary folder, so its end is waited for
"$wine" "$folder/Uninstall.exe" /S
for _ in $(seq 60); do [ -e "$folder" ] || break; sleep 1; done
check "the uninstaller removes the install" "test ! -e '$folder'"
check "the uninstaller removes its registration" \
  "! '$wine' reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\org.vornazivor.vornazivor3d' >/dev/null 2>&1"
exit $failed
