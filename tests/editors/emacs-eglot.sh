#!/bin/sh
# Runs the eglot client test against quorvel-cli lsp in a real `emacs -nw'
# on a pseudo terminal, with the configuration installed as the README
# says. Exits 77 (skipped) without emacs, script(1) or eglot.
#
# emacs-eglot.sh QUORVEL_CLI TESTS_DIR EDITORS_DIR WORK_DIR
set -eu
cli=$1 tests=$2 editors=$3 work=$4

for program in emacs script; do
    if ! command -v $program >/dev/null 2>&1; then
        echo "$program not found: the Emacs client test is skipped"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work/bin" "$work/home/.emacs.d/lisp"
cp "$tests/data/nvim-errors.asm" "$work/emacs-errors.asm"
printf '0011000000000000\n0101\n' >"$work/emacs-rows.bin"
printf '3000\n12G4\n' >"$work/emacs-rows.hex"
ln -s "$cli" "$work/bin/quorvel-cli"
cp "$editors/emacs/quorvel-lc3.el" "$work/home/.emacs.d/lisp/"
# The README's lines.
cat >"$work/home/.emacs.d/init.el" <<'INIT'
(add-to-list 'load-path "~/.emacs.d/lisp")
(require 'quorvel-lc3)
INIT
verdict=$work/verdict
cd "$work"
env -u EMACSLOADPATH -u EMACSDATA HOME="$work/home" PATH="$work/bin:$PATH" TERM=xterm \
    QUORVEL_WORK="$work" QUORVEL_VERDICT="$verdict" \
    timeout 100 script -qec "emacs -nw -l '$tests/emacs-eglot.el'" /dev/null >/dev/null 2>&1 </dev/null || true

if [ ! -f "$verdict" ]; then
    echo "Emacs ended without a verdict"
    exit 1
fi
cat "$verdict"
case $(head -n 1 "$verdict") in
    ok) exit 0 ;;
    skip:*) exit 77 ;;
    *) exit 1 ;;
esac
