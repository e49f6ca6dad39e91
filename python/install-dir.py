"""Prints where under PREFIX this Python looks for compiled packages, as a
path relative to PREFIX: the folder `cmake --install` puts the package in.

Usage: python3 install-dir.py PREFIX

Debian's Python has schemes of its own: /usr is the system's folder,
lib/python3/dist-packages, and its posix_local scheme, the one pip uses,
names /usr/local/lib/python3.X/dist-packages, which it derives from a base
of /usr. Any other prefix gets the folder that scheme gives under it, so a
prefix elsewhere looks like /usr/local. Other Pythons get their own
default scheme's folder.
"""
import os
import sys
import sysconfig


def platlib(scheme, base):
    return sysconfig.get_path("platlib", scheme, vars={"base": base, "platbase": base})


def install_dir(prefix):
    prefix = os.path.normpath(prefix)
    schemes = sysconfig.get_scheme_names()
    if "deb_system" in schemes and prefix == "/usr":
        return os.path.relpath(platlib("deb_system", prefix), prefix)
    if "posix_local" in schemes:
        return os.path.relpath(platlib("posix_local", "/usr"), "/usr/local")
    return os.path.relpath(platlib(sysconfig.get_default_scheme(), prefix), prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: install-dir.py PREFIX")
    print(install_dir(sys.argv[1]))
