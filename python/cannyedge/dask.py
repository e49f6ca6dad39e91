"""Edge maps of a folder of pictures on a dask.distributed cluster.

    from dask.distributed import Client
    from cannyedge.dask import detect_folder

    client = Client("tcp://scheduler:8786")     # or Client() on this machine
    written = detect_folder(client, "/data/pictures", "/data/edges")

Each picture is read, put through the pass and written by a worker, so only
file names travel between the client and the workers: the folders must be
ones the workers see at the same paths (a shared file system). The workers
need the cannyedge package on their Python path, as the client does.

Needs dask.distributed (Debian: python3-distributed); the rest of cannyedge
does not.
"""

import os
from typing import List, Sequence

import cannyedge


def detect_file(source: str, target: str, low: int = 30, high: int = 60) -> str:
    """Reads source, writes its edge map to target and returns target; never
    writes over source (see cannyedge.detect_file).

    The pass runs on the worker's thread alone: a cluster runs a task on each
    of its workers' threads, so its threads, not each picture's, share out a
    machine's cores, however many worker processes it runs there."""
    cannyedge.detect_file(source, target, low=low, high=high, threads=1)
    return target


def pictures_in(folder: str, suffixes: Sequence[str] = (".bmp",)) -> List[str]:
    """The names of the files in folder (not its subfolders) whose name ends
    in one of suffixes, letter case aside, in sorted order."""
    lowered = tuple(suffix.lower() for suffix in suffixes)
    return sorted(
        entry.name
        for entry in os.scandir(folder)
        if entry.is_file() and entry.name.lower().endswith(lowered)
    )


def detect_folder(
    client,
    source: str,
    target: str,
    low: int = 30,
    high: int = 60,
    suffixes: Sequence[str] = (".bmp",),
) -> List[str]:
    """Writes the edge map of every picture in the folder source to the same
    name in the folder target (made if missing), one task a picture on the
    client's cluster, and returns the paths written, in the pictures' sorted
    order. The first picture that fails raises its exception here (an
    OSError or cannyedge.FormatError) once the others are done; with target
    the folder source, each fails with FileExistsError and no picture is
    written over."""
    os.makedirs(target, exist_ok=True)
    names = pictures_in(source, suffixes)
    futures = client.map(
        detect_file,
        [os.path.join(source, name) for name in names],
        [os.path.join(target, name) for name in names],
        low=low,
        high=high,
        pure=False,
    )
    from dask.distributed import wait

    wait(futures)
    return client.gather(futures)
