#!/bin/sh
# Runs the eglot client test against quorvel-cli lsp in a real `emacs -nw'
# on a pseudo terminal, with the configuration installed as the README
# says: quorvel-lc3.el in ~/.emacs.d/lisp/ of an empty home and the
# README's two lines in its init file. Exits 77 (skipped) without emacs,
# script(1) or eglot.
#
# emacs-eglot.sh QUORVEL_CLI TESTS_DIR EDITORS_DIR WORK_DIR
set -eu
cli=$1 tests=$2 editors=$3 work=$4
. "$tests/client-home.sh"

client_require "the Emacs client test" emacs script
client_setup "$work" "$cli" "$tests"
mkdir -p "$work/home/.emacs.d/lisp"
cp "$editors/emacs/quorvel-lc3.el" "$work/home/.emacs.d/lisp/"
cat >"$work/home/.emacs.d/init.el" <<'INIT'
(add-to-list 'load-path "~/.emacs.d/lisp")
(require 'quorvel-lc3)
INIT
cd "$work"
client_run "$work" env -u EMACSLOADPATH -u EMACSDATA TERM=xterm \
    QUORVEL_WORK="$work" QUORVEL_VERDICT="$work/verdict" \
    timeout 100 script -qec "emacs -nw -l '$tests/emacs-eglot.el'" /dev/null >/dev/null 2>&1 </dev/null || true
client_verdict "$work/verdict"
