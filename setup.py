"""Builds the compiled half of the Python package through the project's own
CMake build: the module _cannyedge and libcannyedge beside it, which the
module finds through its RUNPATH, $ORIGIN. pyproject.toml holds the rest.

The version is the project's, read from CMakeLists.txt, so it is written in
one place. CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: all
processors); CMAKE_ARGS adds arguments to the configuration.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", text)
    if not match:
        sys.exit("setup.py: no project(... VERSION ...) in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the project's Python package with CMake, and
    puts what its PythonWheel component installs into the package."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        stage = Path(self.build_temp).resolve() / "stage"
        shutil.rmtree(stage, ignore_errors=True)
        try:
            import pybind11

            pybind11_dir = ["-Dpybind11_DIR=" + pybind11.get_cmake_dir()]
        except ImportError:
            pybind11_dir = []
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DCANNY_PYTHON_WHEEL=ON",
            "-DPython3_EXECUTABLE=" + sys.executable,
            *pybind11_dir,
            *shlex.split(os.environ.get("CMAKE_ARGS", "")),
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_cannyedge",
                        "--parallel", jobs], check=True)
        subprocess.run(["cmake", "--install", str(build), "--component", "PythonWheel",
                        "--prefix", str(stage)], check=True)

        # A wheel holds no symbolic links: each library goes in once, under
        # the name the loader asks for (libcannyedge.so.1, its SONAME).
        package = Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        staged = stage / "cannyedge"
        for path in sorted(staged.iterdir()):
            if path.is_symlink():
                shutil.copyfile(path.resolve(), package / path.name)
            elif not any(link.is_symlink() and link.resolve() == path.resolve()
                         for link in staged.iterdir()):
                shutil.copy2(path, package / path.name)


setup(
    version=project_version(),
    # Not build/, the folder the project's own scripts build in.
    options={"build": {"build_base": "build-python"}},
    ext_modules=[Extension("cannyedge._cannyedge", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
