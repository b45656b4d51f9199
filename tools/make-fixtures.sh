#!/usr/bin/env bash
# Makes the small LZH archives the extraction tests read, into tests/fixtures/lzh/.
# Needs jlha (Debian package jlha-utils) and perl. The archives are committed; run this
# only to remake them.
#
#   Two files in every good archive: "Card.DAT" (compressible, ~20 KB) and
#   "horses.dat" (lower-case name, short). Every method and header level jlha can make:
#     lh0_l0  lh5_l0  lh5_l1  lh5_l2  lh6_l1  lh7_l2
#   Broken ones:
#     crc_lh0      stored data with one byte flipped in the second file (CRC error)
#     crc_lh5      compressed data with one byte flipped in the second file
#     truncated    lh5_l2 cut to two thirds of its length
#     not_lzh      plain text named .lzh
#     hostile_l0   SAFE.TXT, ..\EVIL.TXT and \tmp\zenk-fixture-abs\ABS.TXT (level 0)
#     hostile_l2   the same names with header level 2
#     huge_l0      horses.dat whose header announces 64 MiB + 1 bytes
set -euo pipefail
bash "$(dirname "$0")/need-jlha.sh"

export TZ=UTC            # jlha stores local time stamps; fixed ones keep the archives the same
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/tests/fixtures/lzh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

cd "$work"
awk 'BEGIN { for (i = 1; i <= 400; i++) printf "%04d RACE %02d HORSE %02d TIME %d.%d\n", i, i % 12 + 1, i % 18 + 1, 60 + i % 90, i % 10 }' > Card.DAT
printf 'one\ntwo\nthree\n' > horses.dat
touch -t 199805170600 Card.DAT horses.dat

make() {   # make NAME JLHA-COMMAND FILES...
    local name=$1 cmd=$2; shift 2
    rm -f "$out/$name.lzh"
    jlha "$cmd" "$out/$name.lzh" "$@" > /dev/null
}

make lh0_l0 c0z Card.DAT horses.dat
make lh5_l0 c0o5 Card.DAT horses.dat
make lh5_l1 c1o5 Card.DAT horses.dat
make lh5_l2 c2o5 Card.DAT horses.dat
make lh6_l1 c1o6 Card.DAT horses.dat
make lh7_l2 c2o7 Card.DAT horses.dat

# Flips one byte in the middle of the last entry's data: the archive ends in that data
# and a single end-of-archive zero byte.
flip_last() {   # flip_last SOURCE TARGET BYTES-OF-LAST-ENTRY-DATA
    local size
    size=$(stat -c %s "$1")
    perl -e '
        my ($src, $dst, $off) = @ARGV;
        open my $in, "<:raw", $src or die; local $/; my $d = <$in>;
        substr($d, $off, 1) = chr(ord(substr($d, $off, 1)) ^ 0x55);
        open my $o, ">:raw", $dst or die; print $o $d;' "$1" "$2" $((size - 1 - $3 / 2))
}
flip_last "$out/lh0_l0.lzh" "$out/crc_lh0.lzh" "$(stat -c %s horses.dat)"
flip_last "$out/lh5_l1.lzh" "$out/crc_lh5.lzh" 8

head -c $(( $(stat -c %s "$out/lh5_l2.lzh") * 2 / 3 )) "$out/lh5_l2.lzh" > "$out/truncated.lzh"
cp Card.DAT "$out/not_lzh.lzh"

# jlha stores the names it is given, "../" and absolute paths included.
mkdir -p sub /tmp/zenk-fixture-abs
printf 'safe\n' > sub/SAFE.TXT
printf 'evil\n' > EVIL.TXT
printf 'abs\n' > /tmp/zenk-fixture-abs/ABS.TXT
touch -t 199805170600 sub/SAFE.TXT EVIL.TXT /tmp/zenk-fixture-abs/ABS.TXT
(cd sub && jlha c0z "$out/hostile_l0.lzh" SAFE.TXT ../EVIL.TXT /tmp/zenk-fixture-abs/ABS.TXT > /dev/null)
(cd sub && jlha c2z "$out/hostile_l2.lzh" SAFE.TXT ../EVIL.TXT /tmp/zenk-fixture-abs/ABS.TXT > /dev/null)
rm -rf /tmp/zenk-fixture-abs

# A level-0 header: size byte, checksum byte (sum of the header bytes after the two),
# method, compressed size, original size at offset 11. Patch the original size and
# the checksum.
make huge_single c0o5 horses.dat
perl -e '
    my ($src, $dst) = @ARGV;
    open my $in, "<:raw", $src or die; local $/; my $d = <$in>;
    substr($d, 11, 4) = pack("V", 64 * 1024 * 1024 + 1);
    my $len = ord(substr($d, 0, 1)); my $sum = 0;
    $sum += ord($_) for split //, substr($d, 2, $len);
    substr($d, 1, 1) = chr($sum & 0xFF);
    open my $o, ">:raw", $dst or die; print $o $d;' "$out/huge_single.lzh" "$out/huge_l0.lzh"
rm -f "$out/huge_single.lzh"

ls -l "$out"
