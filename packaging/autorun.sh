#!/bin/sh
# Starts the program that sits beside this script, wherever the medium is mounted. The
# desktop runs it after mounting the medium, once the user agreed, in the medium's root
# folder; the launcher runs it in its own folder. Arguments are not passed on: a desktop
# may hand over the mount point, which the program would take for a wrong option.
here=$(dirname -- "$0")
exec "$here/ppd-installer"
