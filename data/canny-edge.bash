# bash completion for canny-edge                           -*- shell-script -*-

_canny_edge() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -o | --output-dir)
            _filedir -d
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 $(nproc)" -- "$cur"))
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac
    $split && return

    # After "--" every word is a file name.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir '@(bmp|dib)'
            return
        fi
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output-dir -j --jobs -h --help --version --' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir '@(bmp|dib)'
} &&
    complete -F _canny_edge canny-edge
