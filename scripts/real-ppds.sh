#!/usr/bin/env bash
# Unpacks Debian's openprinting-ppds, a real driver collection of some 6,000 PPDs, into
# one flat folder for the benchmark: real-ppds.sh FOLDER
#
# The package is fetched once with apt-get download into a cache folder outside the
# repository ($PPD_BENCH_CACHE, or ~/.cache/ppd-bench) and unpacked at every call. Its
# PPDs are packed inside a Python script of CUPS's driver folder: the script's own list
# command names them, its own index and archive give their bytes, read in one pass (its
# cat command unpacks the whole archive anew for each PPD), and the first one is checked
# against its cat command. A name found in several makers' folders is kept once, the
# first in the list's order. Exits with 3 and a reason when the package cannot be had.
set -euo pipefail

folder=${1:?usage: real-ppds.sh FOLDER}
cache=${PPD_BENCH_CACHE:-${HOME:-/root}/.cache/ppd-bench}
mkdir -p "$cache"

deb=$(ls "$cache"/openprinting-ppds_*_all.deb 2>/dev/null | tail -n 1 || true)
if [ -z "$deb" ]; then
  if ! (cd "$cache" && apt-get download -q openprinting-ppds >/dev/null 2>"$cache/download.log"); then
    echo "real-ppds: apt-get download openprinting-ppds failed: $(tail -n 1 "$cache/download.log")" >&2
    exit 3
  fi
  deb=$(ls "$cache"/openprinting-ppds_*_all.deb | tail -n 1)
fi

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/real-ppds-XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
driver="$unpacked/usr/lib/cups/driver/openprinting-ppds"
if [ ! -f "$driver" ]; then
  echo "real-ppds: $deb holds no $driver" >&2
  exit 3
fi

mkdir -p "$folder"
python3 - "$driver" "$folder" <<'EOF'
import importlib.machinery, importlib.util, lzma, os, subprocess, sys

driver, folder = sys.argv[1], sys.argv[2]
loader = importlib.machinery.SourceFileLoader("openprinting_ppds", driver)
module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(module)

# The script's list: one line per driver, '"openprinting-ppds:0/ppd/..." lang "make" ...'.
listing = subprocess.run([sys.executable, driver, "list"], check=True,
                         stdout=subprocess.PIPE).stdout.decode("ascii").splitlines()
keys, names = [], set()
for line in listing:
    key = "0/" + line.split('"')[1].split(":", 1)[1].split("/", 1)[1]
    name = os.path.basename(key)
    if name not in names:
        names.add(name)
        keys.append(key)

index = module.load()
archive = module.base64.b64decode(index["ARCHIVE"].encode("ascii"))
wanted = sorted(keys, key=lambda key: index[key][0])
decompressor = lzma.LZMADecompressor()
window, windowStart, fed = b"", 0, False
for key in wanted:
    start, length = index[key][0], index[key][1]
    while windowStart + len(window) < start + length:
        # Keep only what this PPD and those after it may need.
        drop = min(max(0, start - windowStart), len(window))
        window, windowStart = window[drop:], windowStart + drop
        if decompressor.eof:
            sys.exit("real-ppds: the archive ends before %s" % key)
        window += decompressor.decompress(b"" if fed else archive, 1 << 24)
        fed = True
    begin = start - windowStart
    with open(os.path.join(folder, os.path.basename(key)), "wb") as out:
        out.write(window[begin:begin + length])

first = os.path.join(folder, os.path.basename(wanted[0]))
cat = subprocess.run([sys.executable, driver, "cat", "openprinting-ppds:" + wanted[0]],
                     check=True, stdout=subprocess.PIPE).stdout
with open(first, "rb") as written:
    if written.read() != cat:
        sys.exit("real-ppds: the archive was read wrongly (%s differs from cat)" % first)
print("%d PPDs, %.0f MB" % (len(keys), sum(index[key][1] for key in keys) / 1e6))
EOF
