# fish completion for canny-edge: its options, folders for -o, and the
# pictures it reads and writes by extension.

function __canny_edge_pictures
    set -l token (commandline -ct)
    for file in $token*
        if test -d $file
            echo $file/
        else if string match -qri '\.(bmp|dib|png|jpg|jpeg|jpe|tif|tiff|webp|pbm|pgm|ppm|pnm)$' -- $file
            echo $file
        end
    end
end

complete -c canny-edge -f -a '(__canny_edge_pictures)'
complete -c canny-edge -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Write the edge map of every file into this folder'
complete -c canny-edge -l format -x -a 'bmp png jpg tif webp pbm pgm ppm' -d 'Write this format whatever the output name'
complete -c canny-edge -s j -l jobs -x -a '1 2 4 8' -d 'Process up to N files at once'
complete -c canny-edge -l threads -x -a '1 2 4 8' -d 'Run the pass of each picture on N threads'
complete -c canny-edge -l low -x -a 30 -d 'Trace edges on through magnitudes above N (0 to 1442)'
complete -c canny-edge -l high -x -a 60 -d 'Start tracing at magnitudes above N (0 to 1442)'
complete -c canny-edge -l max-pixels -x -a '268435456 17179869184' -d 'Read no picture of more than N pixels'
complete -c canny-edge -s q -l quiet -d 'Print no progress and no summary line'
complete -c canny-edge -s h -l help -d 'Show the help and exit'
complete -c canny-edge -l version -d 'Show the version and exit'
