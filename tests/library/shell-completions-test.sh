#!/usr/bin/env bash
# Loads canny-edge's zsh and fish completions in their shells and checks what
# fish offers. Usage: shell-completions-test.sh ZSH-COMPLETION FISH-COMPLETION
set -uo pipefail
zsh_script=$(realpath "$1")
fish_script=$(realpath "$2")
if ! command -v zsh >/dev/null && ! command -v fish >/dev/null; then
    echo "neither zsh nor fish is installed; skipping"
    exit 77
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir pictures functions
touch pictures/a.bmp pictures/b.PNG pictures/notes.txt

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if command -v zsh >/dev/null; then
    zsh -n "$zsh_script" || fail "zsh cannot parse $zsh_script"
    cp "$zsh_script" functions/
    # compinit reads the #compdef line and binds the function to the command.
    bound=$(zsh -f -c 'fpath=(./functions $fpath); autoload -U compinit
                       compinit -u -d ./zcompdump; print -r -- ${_comps[canny-edge]}')
    [ "$bound" = _canny-edge ] || fail "zsh binds canny-edge to '$bound'"
fi

if command -v fish >/dev/null; then
    fish --no-execute "$fish_script" || fail "fish cannot parse $fish_script"
    offers() {
        fish -N -c "source '$fish_script'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' ' |
            sed 's/ $//'
    }
    expect() {
        local got
        got=$(offers "$1")
        [ "$got" = "$2" ] || fail "fish completes '$1' with '$got', not '$2'"
    }
    expect 'canny-edge --fo' '--format'
    expect 'canny-edge --format ' 'bmp jpg pbm pgm png ppm tif webp'
    expect 'canny-edge pictures/' 'pictures/a.bmp pictures/b.PNG'
    expect 'canny-edge -o ' 'functions/ pictures/'
    expect 'canny-edge --q' '--quiet'
    expect 'canny-edge --max-pixels ' '17179869184 268435456'
fi
exit $((failures > 0))
