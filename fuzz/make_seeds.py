#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the sample folder and the test
fixtures. Run once after the sample or the fixtures change; tools/fuzz.sh --merge keeps
them small afterwards.

    fuzz/make_seeds.py            (needs the LHA tool 'lha' to open the sample archives)
"""
import os
import shutil
import struct
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "sample")
LZH = os.path.join(ROOT, "tests", "fixtures", "lzh")
OUT = os.path.join(ROOT, "fuzz", "corpus")
CARD, HORSE = 584, 1825


def put(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def meetings():
    tmp = tempfile.mkdtemp()
    try:
        for name in sorted(os.listdir(os.path.join(SAMPLE, "JraData"))):
            key = name[:7]
            d = os.path.join(tmp, key)
            os.makedirs(d)
            subprocess.run(["lha", "-xqw=" + d, os.path.join(SAMPLE, "JraData", name)], check=True)
            files = {f.upper(): open(os.path.join(d, f), "rb").read() for f in os.listdir(d)}
            yield key, files["JRA#DEN1.DAT"], files["JRA#UMAJ.DAT"]
    finally:
        shutil.rmtree(tmp)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    for key, card, horses in meetings():
        put("racecard", key + "-card", card)
        put("racecard", key + "-race1", card[:CARD])
        counts = [int(card[i * CARD + 105:i * CARD + 107] or b"0") for i in range(len(card) // CARD)]
        for r in (0, 7, 40):
            rec = horses[r * HORSE:(r + 1) * HORSE]
            put("horse", "%s-%d-flat" % (key, r), b"\0" + rec)
            put("horse", "%s-%d-turf" % (key, r), b"\1" + rec)
        # A few races of the meeting: the card cut after race n and the horses up to it.
        for n in (1, 3):
            c = card[:n * CARD]
            h = horses[:sum(counts[:n]) * HORSE]
            put("run", "%s-races%d" % (key, n), struct.pack("<H", len(c)) + c + h)
    put("run", "full-9805175", struct.pack("<H", len(card)) + card + horses)

    for table in ("KIJUN", "ZENK", "KISYU"):
        data = open(os.path.join(SAMPLE, table + ".DAT"), "rb").read()
        put(table.lower(), "sample", data)
        put(table.lower(), "head", data[:100])

    for line in (b'e -cmn "JraData/9805175" "out/"', b'e JraData/crc out/', b'e hostile.lzh out/',
                 b'e -cmn "JraData/9805175" "out/" "*.DAT" jra#den1.dat', b'E "JraData/9805175.LZH" out',
                 b'x JraData/9805175', b'e -cmn "JraData/9805175" "missing/"', b'e "-x" -y'):
        for size in (0, 1, 255):
            put("unlha_cmd", "%s-%d" % (line.decode().replace(" ", "_").replace('"', "").replace("/", "+"), size),
                bytes([size]) + line)

    for name in sorted(os.listdir(LZH)):
        put("unlha_archive", name, open(os.path.join(LZH, name), "rb").read())
    put("unlha_archive", "sample-9805175.lzh", open(os.path.join(SAMPLE, "JraData", "9805175.lzh"), "rb").read())

    jrdb_records()


def jrdb_records():
    """A few records of each type from one synthetic day of tools/jrdbgen.py: the type
    byte, the chunk byte, then the lines (CR LF, and LF alone for one)."""
    tmp = tempfile.mkdtemp()
    try:
        subprocess.run(["python3", os.path.join(ROOT, "tools", "jrdbgen.py"), "--synthetic-days", "1",
                        "--seed", "5", "--out", tmp], check=True)
        for type_byte, prefix in enumerate(("BAC", "KYI", "SED", "KAB", "KZA", "HJC")):
            name = [n for n in os.listdir(tmp) if n.startswith(prefix)][0]
            lines = open(os.path.join(tmp, name), "rb").read().split(b"\r\n")[:3]
            put("jrdb_records", prefix + "-crlf", bytes([type_byte, 63]) + b"\r\n".join(lines) + b"\r\n")
            put("jrdb_records", prefix + "-lf-eof", bytes([type_byte, 1]) + b"\n".join(lines[:2]) + b"\n\x1a")
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
