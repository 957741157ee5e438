# Sourced by the editor client tests (nvim-lsp.sh, emacs-eglot.sh): the
# editor started as a student starts it, in an empty home with quorvel-cli
# on the PATH, on a source with errors and rows files of each base, and the
# verdict the editor's script writes.

# client_require WHAT PROGRAM...: exits 77 (skipped) when a program is missing.
client_require() {
    what=$1
    shift
    for program in "$@"; do
        if ! command -v "$program" >/dev/null 2>&1; then
            echo "$program not found: $what is skipped"
            exit 77
        fi
    done
}

# client_setup WORK QUORVEL_CLI TESTS_DIR: a fresh WORK with an empty home
# (WORK/home), quorvel-cli in WORK/bin, and WORK/errors.asm, WORK/rows.bin
# and WORK/rows.hex, each with errors.
client_setup() {
    rm -rf "$1"
    mkdir -p "$1/home" "$1/bin"
    ln -s "$2" "$1/bin/quorvel-cli"
    cp "$3/data/nvim-errors.asm" "$1/errors.asm"
    printf '0011000000000000\n0101\n' >"$1/rows.bin"
    printf '3000\n12G4\n' >"$1/rows.hex"
}

# client_run WORK COMMAND...: runs COMMAND with WORK/home as the home, none
# of the XDG folders of the caller's, and WORK/bin first on the PATH.
client_run() {
    client_work=$1
    shift
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
        HOME="$client_work/home" PATH="$client_work/bin:$PATH" "$@"
}

# client_verdict VERDICT: prints the verdict file and exits 0 when it says
# "ok", 77 on "skip: ...", 1 otherwise or when there is none.
client_verdict() {
    if [ ! -f "$1" ]; then
        echo "the editor ended without a verdict"
        exit 1
    fi
    cat "$1"
    case $(head -n 1 "$1") in
        ok) exit 0 ;;
        skip:*) exit 77 ;;
        *) exit 1 ;;
    esac
}
