#!/usr/bin/env bash
# Makes the small LZH archives the extraction tests read, into tests/fixtures/lzh/, and
# what Debian's lha (the lhasa program, package lhasa) extracts from each, into
# tests/fixtures/lzh/expected/<archive>/. Needs jlha-utils (jlha and the jLHA library),
# a Java compiler (default-jdk-headless), lhasa and perl; the missing ones are installed. Everything is committed; run
# this only to remake it.
#
#   Two files in every good archive: "Card.DAT" (compressible, ~20 KB) and
#   "horses.dat" (lower-case name, short). Every method and header level jlha can make:
#     lh0_l0  lh5_l0  lh5_l1  lh5_l2  lh6_l1  lh7_l2
#   Every method and header level the jLHA library writes (tools/MakeLzh.java), Card.DAT
#   in that method (horses.dat is too short to compress and is stored):
#     m_<method>_l<level>  method lh0 to lh7, lzs, lz5; level 0, 1, 2
#     m_lz4_l0             m_lh0_l0 with the method renamed -lz4- (stored, as LArc wrote it)
#   A meeting archive that needs both decoders, one after the other:
#     mixed_lh0_lh1        JRA#UMAJ.DAT stored (-lh0-, short, as the jLHA library stores it)
#                          first, which libarchive gives; JRA#DEN1.DAT in -lh1- second, which
#                          only liblhasa decodes
#   Names libarchive and lha both accept, taken by base name (levels 0 and 1):
#     paths_l0, paths_l1   Card.DAT, dir\sub\PATH.TXT (a folder path) and \LEAD.TXT (a
#                          leading "\", as a common Windows archiver writes it)
#     dots_l0              SAFE.TXT, ".." and "a\.." (base names that would leave the
#                          destination: refused)
#   Broken ones:
#     crc_lh0      stored data with one byte flipped in the second file (CRC error)
#     crc_lh5      compressed data with one byte flipped in the second file
#     crc_mixed    mixed_lh0_lh1 with one byte flipped in the -lh1- data of the second file
#     truncated    lh5_l2 cut to two thirds of its length
#     not_lzh      plain text named .lzh
#     hostile_l0   SAFE.TXT, ..\EVIL.TXT and \tmp\zenk-fixture-abs\ABS.TXT (level 0)
#     hostile_l2   the same names with header level 2
#     huge_l0      horses.dat whose header announces 64 MiB + 1 bytes
set -euo pipefail
bash "$(dirname "$0")/need-jlha.sh"
# The other makers and the reference extractor, installed only here as well.
if ! command -v lhasa >/dev/null 2>&1 || ! command -v javac >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q lhasa default-jdk-headless
fi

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

# What lhasa extracts, base names only, for the extraction tests to compare with. When
# lhasa fails on the archive, NAME.failed stands beside what it did extract.
expect() {   # expect NAME
    rm -rf "$out/expected/$1" "$out/expected/$1.failed"
    mkdir -p "$out/expected/$1"
    lhasa xiqw="$out/expected/$1" "$out/$1.lzh" > /dev/null 2>&1 || touch "$out/expected/$1.failed"
}

# Sets the checksum of the level-0 or level-1 header at the start of an archive, after
# its bytes were patched: the sum of the base header's bytes after the first two. A
# level-1 header also carries a CRC-16 of all its bytes (the CRC field zero) in its
# extended header 0x00, which is set afterwards.
fix_checksum() {   # fix_checksum FILE
    perl -e '
        my ($f) = @ARGV;
        open my $in, "<:raw", $f or die; local $/; my $d = <$in>; close $in;
        my $len = ord(substr($d, 0, 1)); my $sum = 0;
        $sum += ord($_) for split //, substr($d, 2, $len);
        substr($d, 1, 1) = chr($sum & 0xFF);
        if (ord(substr($d, 20, 1)) == 1) {
            my ($at, $crcAt) = ($len + 2, -1);
            my $next = unpack("v", substr($d, $at - 2, 2));
            while ($next > 0) {
                $crcAt = $at + 1 if ord(substr($d, $at, 1)) == 0;
                $at += $next;
                $next = unpack("v", substr($d, $at - 2, 2));
            }
            if ($crcAt >= 0) {
                substr($d, $crcAt, 2) = "\0\0";
                my $crc = 0;
                for my $c (split //, substr($d, 0, $at)) {
                    $crc ^= ord($c);
                    for (1 .. 8) { $crc = ($crc & 1) ? ($crc >> 1) ^ 0xA001 : $crc >> 1; }
                }
                substr($d, $crcAt, 2) = pack("v", $crc);
            }
        }
        open my $o, ">:raw", $f or die; print $o $d;' "$1"
}

# Replaces the first occurrence of a text in an archive by another of the same length.
patch_name() {   # patch_name FILE FROM TO
    perl -e '
        my ($f, $from, $to) = @ARGV;
        open my $in, "<:raw", $f or die; local $/; my $d = <$in>; close $in;
        my $at = index($d, $from); die "no $from" if $at < 0;
        substr($d, $at, length $to) = $to;
        open my $o, ">:raw", $f or die; print $o $d;' "$@"
}

javac -d "$work/classes" -cp /usr/share/java/jlha.jar "$root/tools/MakeLzh.java"
makelzh() {   # makelzh NAME METHOD LEVEL FILES...
    local name=$1 method=$2 level=$3; shift 3
    rm -f "$out/$name.lzh"
    java -cp "$work/classes:/usr/share/java/jlha.jar" MakeLzh "$method" "$level" "$out/$name.lzh" "$@"
}
for m in lh0 lh1 lh2 lh3 lh4 lh5 lh6 lh7 lzs lz5; do
    for l in 0 1 2; do
        makelzh "m_${m}_l$l" "-$m-" "$l" Card.DAT horses.dat
        expect "m_${m}_l$l"
    done
done
makelzh m_lz4_l0 -lh0- 0 Card.DAT
patch_name "$out/m_lz4_l0.lzh" -lh0- -lz4-
fix_checksum "$out/m_lz4_l0.lzh"
expect m_lz4_l0

cp horses.dat 'JRA#UMAJ.DAT'
cp Card.DAT 'JRA#DEN1.DAT'
touch -t 199805170600 'JRA#UMAJ.DAT' 'JRA#DEN1.DAT'
makelzh mixed_lh0_lh1 -lh1- 1 'JRA#UMAJ.DAT' 'JRA#DEN1.DAT'
expect mixed_lh0_lh1

mkdir -p dir/sub
printf 'path\n' > dir/sub/PATH.TXT
printf 'lead\n' > XLEAD.TXT
touch -t 199805170600 dir/sub/PATH.TXT XLEAD.TXT
for l in 0 1; do
    # The leading "\" goes last, into the header of the first entry.
    makelzh "paths_l$l" -lh5- "$l" XLEAD.TXT Card.DAT dir/sub/PATH.TXT
    patch_name "$out/paths_l$l.lzh" XLEAD '\LEAD'
    fix_checksum "$out/paths_l$l.lzh"
    expect "paths_l$l"
done
printf 'safe\n' > SAFE.TXT
printf 'up\n' > XX
printf 'up2\n' > ADOT
touch -t 199805170600 SAFE.TXT XX ADOT
makelzh dots_l0 -lh0- 0 XX ADOT SAFE.TXT
patch_name "$out/dots_l0.lzh" XX ..
fix_checksum "$out/dots_l0.lzh"
# The second entry's header: patch it, then fix its checksum in place.
perl -e '
    my ($f) = @ARGV;
    open my $in, "<:raw", $f or die; local $/; my $d = <$in>; close $in;
    my $at = index($d, "ADOT"); my $h = $at - 22;          # name offset 22 in a level-0 header
    substr($d, $at, 4) = "a\\..";
    my $len = ord(substr($d, $h, 1)); my $sum = 0;
    $sum += ord($_) for split //, substr($d, $h + 2, $len);
    substr($d, $h + 1, 1) = chr($sum & 0xFF);
    open my $o, ">:raw", $f or die; print $o $d;' "$out/dots_l0.lzh"
expect dots_l0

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
flip_last "$out/mixed_lh0_lh1.lzh" "$out/crc_mixed.lzh" 400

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

for name in lh0_l0 lh5_l0 lh5_l1 lh5_l2 lh6_l1 lh7_l2 hostile_l0 hostile_l2; do expect "$name"; done
ls -l "$out"
