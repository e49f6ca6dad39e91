# bash completion for canny-edge                           -*- shell-script -*-

_canny_edge() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -o | --output-dir)
            _filedir -d
            return
            ;;
        -j | --jobs | --threads)
            COMPREPLY=($(compgen -W "1 2 4 8 $(nproc)" -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "bmp png jpg tif webp pbm pgm ppm" -- "$cur"))
            return
            ;;
        --low | --high)
            # The defined thresholds, the usual starting points.
            COMPREPLY=($(compgen -W "30 60" -- "$cur"))
            return
            ;;
        --max-pixels)
            # The readers' own limits: 2^28 and 2^34.
            COMPREPLY=($(compgen -W "268435456 17179869184" -- "$cur"))
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac
    $split && return

    # What canny-edge reads and writes, by extension.
    local pictures='@(bmp|dib|png|jpg|jpeg|jpe|tif|tiff|webp|pbm|pgm|ppm|pnm)'

    # After "--" every word is a file name.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir "$pictures"
            return
        fi
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output-dir --format -j --jobs --threads -q --quiet --low --high --max-pixels -h --help --version --' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir "$pictures"
} &&
    complete -F _canny_edge canny-edge
