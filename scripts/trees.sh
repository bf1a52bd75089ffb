# Sourced by the scripts: where the build trees are, in one place. Each
# CMake preset builds in build/<preset> (binaryDir in CMakePresets.json);
# build-installer's relink trees and the scripts' work folders are under
# build/ as well.
#   zet_tree NAME   the absolute path of build/NAME in this checkout
zet_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zet_tree() { printf '%s/build/%s\n' "$zet_root" "$1"; }
