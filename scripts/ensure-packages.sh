# Sourced by ./run, ./test and .ci/run: installs the Debian packages that are
# missing, with sudo when not root. Usage: ensure_packages NAME...
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# What building and testing the project needs.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev
                qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev xvfb xauth
                libhwy-dev libtbb-dev nettle-dev
                help2man librsvg2-bin desktop-file-utils bash-completion zsh fish man-db
                libspng-dev zlib1g-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
                python3-pil imagemagick
                python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
                python3-distributed
                python3-venv python3-pip python3-setuptools python3-wheel python3-build)

# What scripts/package-test needs on this machine: it builds the Debian
# packages inside a throwaway root, which takes debian/control's build
# dependencies itself, checks them here and installs them into another.
PACKAGE_TOOLS=(dpkg-dev lintian mmdebstrap)

# What `pip install .` and `python3 -m build` need on a Debian 12 with none of
# the above (the README's pip section names the same); scripts/package-test
# installs only these into its throwaway root before trying them.
PIP_BUILD_PACKAGES=(g++ cmake pkgconf python3-dev python3-venv python3-pip
                    python3-setuptools python3-wheel python3-build python3-pybind11 pybind11-dev
                    python3-numpy libhwy-dev libtbb-dev libspng-dev libjpeg-dev
                    libtiff-dev libwebp-dev)
