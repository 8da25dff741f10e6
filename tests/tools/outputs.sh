#!/usr/bin/env bash
# Where sdtool writes: a regular file or a new one is replaced whole through
# a temporary file; a device or a FIFO is written as it is and stays one; a
# symbolic link keeps pointing at its file, which gets the output; a
# read-only file is left alone; an output that cannot be written is refused
# before the render starts, with the reason; a signal leaves no temporary
# file behind.
source "$(dirname "$0")/tool_test.sh"
render() { "$sdtool" render --song 1 --seconds 1 "$@" >out 2>err; }

# A FIFO: written directly, and still a FIFO afterwards.
mkfifo pipe
cat pipe >from_pipe &
reader=$!
render --log pipe || fail "render --log FIFO: $(cat err)"
[ -p pipe ] || { fail "the FIFO was replaced"; kill "$reader"; }
wait "$reader"
[ -s from_pipe ] || fail "nothing came through the FIFO"

# A device node (made here, as root): stays a device.
if [ "$(id -u)" -eq 0 ] && mknod null c 1 3 2>/dev/null; then
  render --log null --dro null || fail "render --log device: $(cat err)"
  [ -c null ] || fail "the device node was replaced by a regular file"
fi

# A symbolic link: its target receives the output, the link stays.
ln -s real.wav link.wav
render -o link.wav || fail "render -o link: $(cat err)"
[ -L link.wav ] && [ -s real.wav ] || fail "the link was replaced or its target not written"

# A read-only file is not replaced; the message says why.
echo keep >ro.wav
chmod 444 ro.wav
render -o ro.wav && fail "a read-only file was written"
[ "$(cat ro.wav)" = keep ] || fail "the read-only file changed"
grep -q "cannot write 'ro.wav': it is read-only" err || fail "read-only: $(cat err)"

# As another user: a directory without write permission is named as the
# reason, with the temporary file that could not be made.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
chmod 755 .
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && as_nobody "$sdtool" --help >/dev/null 2>&1; then
  mkdir locked
  status=0
  as_nobody "$sdtool" render --song 1 --seconds 1 -o locked/x.wav >out 2>err || status=$?
  [ "$status" -eq 1 ] && grep -q "cannot make the temporary file 'locked/x.wav.part[0-9]*': Permission denied" err ||
    fail "unwritable directory -> exit $status: $(cat err)"
fi

# Outputs that cannot be written are refused before the render, exit 1.
mkdir dir
for args in "-o dir" "-o x.wav --dro dir" "-o x.wav --vgm nodir/x.vgm" "--log x.log --dro nodir/y.dro"; do
  status=0
  render $args || status=$?
  [ "$status" -eq 1 ] || fail "render $args: exit $status"
  grep -q "^sdtool render: cannot write '[^']*': \(it is a directory\|no directory 'nodir/'\)" err ||
    fail "render $args: $(cat err)"
  grep -q rendered out && fail "render $args rendered before it refused"
done
ls | grep -q -e '^x\.' -e '\.part' && fail "files left: $(ls)"

# SIGINT and SIGTERM remove the temporary file.
set -m
for signal in INT TERM; do
  "$sdtool" render --song 1 --seconds 80000 -o long.flac >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do ls | grep -q '\.part' && break; sleep 0.05; done
  kill -"$signal" "$pid"
  wait "$pid" 2>/dev/null
  ls | grep -q -e '\.part' -e '^long' && fail "SIG$signal left $(ls | grep -e part -e long)"
done

finish "every kind of output written as it should be"
