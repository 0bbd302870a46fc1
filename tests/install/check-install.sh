#!/usr/bin/env bash
# check-install.sh CHECK BUILD_DIR SOURCE_DIR SCRATCH_DIR
#   tree           the files that `cmake --install` puts under a prefix, and nothing else
#   desktop-entry  the entry is valid and starts in the font directory of the prefix installed to
#   manual-page    man renders the page without a warning
set -uo pipefail
check=$1 build=$2 source=$3 scratch=$4
skipped=77

rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Where the window module goes under a prefix: the library folder the build was configured with.
module_path() {
    local libdir
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
    echo "${libdir:-lib}/dialclock/dialclock-window.so"
}

# Installs into PREFIX, under DESTDIR when one is given.
install_to() {
    local prefix=$1 destdir=${2:-}
    DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; exit 1; }
}

check_tree() {
    local prefix=$scratch/prefix
    install_to "$prefix"
    local expected=(bin/dialclock share/applications/dialclock.desktop share/dialclock/kamenic.fon
                    share/man/man1/dialclock.1)
    [[ -f $source/data/kamenic.fon.LICENSE ]] && expected+=(share/doc/dialclock/kamenic.fon.LICENSE)
    [[ -f $build/dialclock-window.so ]] && expected+=("$(module_path)")
    local want got
    want=$(printf '%s\n' "${expected[@]}" | sort)
    got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
    [[ $got == "$want" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
    [[ -x $prefix/bin/dialclock ]] || fail "bin/dialclock is not executable"
    cmp -s "$source/data/kamenic.fon" "$prefix/share/dialclock/kamenic.fon" ||
        fail "installed font differs from data/kamenic.fon"
}

# The entry's working directory must follow the prefix given at install time, also when staged
# under DESTDIR the way a package build does it.
check_desktop_entry() {
    command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit $skipped; }
    local prefix=$scratch/prefix
    install_to "$prefix"
    local entry=$prefix/share/applications/dialclock.desktop
    local problems
    problems=$(desktop-file-validate "$entry" 2>&1) && [[ -z $problems ]] || fail "desktop-file-validate: $problems"
    grep -qx "Path=$prefix/share/dialclock" "$entry" || fail "in $prefix: $(grep '^Path=' "$entry")"
    [[ -f $prefix/share/dialclock/kamenic.fon ]] || fail "no font in the entry's working directory"

    install_to /opt/dialclock "$scratch/stage"
    entry=$scratch/stage/opt/dialclock/share/applications/dialclock.desktop
    grep -qx "Path=/opt/dialclock/share/dialclock" "$entry" || fail "staged: $(grep '^Path=' "$entry")"
}

check_manual_page() {
    command -v man >/dev/null || { echo "man is missing"; exit $skipped; }
    local page=$source/packaging/dialclock.1
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns: $warnings"
}

case $check in
    tree) check_tree ;;
    desktop-entry) check_desktop_entry ;;
    manual-page) check_manual_page ;;
    *) echo "unknown check: $check"; exit 2 ;;
esac
exit $failed
