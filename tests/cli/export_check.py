#!/usr/bin/env python3
"""zenk-cli export as a spreadsheet and a JSON reader see it.

Predicts the sample meetings into a fresh application folder with a fixed seed (a few
runners scratched), exports every meeting as runner CSV, race CSV and JSON, and reads
them back with Python's csv and json modules (and `python3 -m json.tool`). Every column
of every row is compared with the K report as read here on its own: its Shift_JIS lines
sliced at the byte positions of the report's fixed-width layout, so that a column the
engine reads from the wrong place, or writes into the wrong field, shows. With --pdf it
also checks that the PDF holds the report text (pdftotext).

    export_check.py ZENK_CLI SAMPLE_DIR [--pdf]
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import re
import tempfile
import unicodedata

FIXED = ("key,date,place,race,bracket,horse,name,jockey,weight,mark,"
         "fig1,fig2,fig3,fig4,fig5,min,max").split(",")
STATUS = {"-", "障害", "出取", "発除", "競除", "競中", "失格", "落再", "降着", "????"}


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, **kw)


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


# ---- The K report, read by byte positions -------------------------------------------------

def text(b):
    """A slice of a line: Shift_JIS bytes as text, blanks of both widths trimmed."""
    return b.decode("cp932").strip(" \u3000")


def number(b):
    """A number as printed, in half-width or full-width digits; blank is 0."""
    t = unicodedata.normalize("NFKC", b.decode("cp932")).strip()
    return int(t) if t else 0


def decimal(b):
    return "%.1f" % float(b.decode("ascii"))


def horse_line(b):
    """ " ８( 9)トウカイテイオー　 岡部幸 ◎1 57.0   88 D  - 競中 障害  012  Mn 62 Mx012" """
    if len(b) != 79 or b[0:1] != b" " or b[3:4] != b"(" or b[6:7] != b")" or b[67:70] != b" Mn":
        fail("not a horse line: %r" % b)
    mark = text(b[33:37])
    h = {"bracket": number(b[1:3]), "horse": number(b[4:6]), "name": text(b[7:25]),
         "jockey": text(b[26:32]), "mark": mark, "weight": decimal(b[37:41]),
         "scratched": mark == "取消", "rank": int(mark[1:]) if mark and mark != "取消" else None,
         "min": number(b[70:73]), "max": number(b[76:79]), "runs": []}
    for i in range(5):
        col = b[42 + 5 * i:47 + 5 * i]
        t = col.decode("cp932")[:-1]
        if t in STATUS:
            h["runs"].append({"figure": None, "surface": "", "status": t})
        else:
            fig = col[1:4].decode("ascii").strip()
            h["runs"].append({"figure": None if fig == "-" else int(fig or 0),
                              "surface": "D" if col[0:1] == b"D" else "T",
                              "status": "-" if fig == "-" else ""})
    return h


def pair(b, spaced):
    """ " 3-12 (12.3%) " (pair A) or " 3-12( 4.0%)" (pair B); None when blank."""
    if not b.strip():
        return None
    at = 7 if spaced else 6
    return {"first": number(b[0:2]), "second": number(b[3:5]), "pct": decimal(b[at:at + 4])}


def banner(line):
    t = unicodedata.normalize("NFKC", line.decode("cp932"))
    m = re.match(r"^ (\S+)\s+(\d+) 年 (\S*) 回 (\S*) 日目\s*(\d+)月\s*(\d+)日\((.?)\)\[(\d+)\] (.*)$", t)
    if not m:
        fail("banner %r" % t)
    y = int(m.group(2))
    raw = line.decode("cp932")
    return {"place": raw[1:].split("  ")[0], "date": "%04d-%02d-%02d" % (2000 + y if y < 50 else 1900 + y,
                                                             int(m.group(5)), int(m.group(6))),
            "weekday": m.group(7), "kai": raw.split(" 年 ")[1].split(" 回 ")[0].strip(),
            "nichi": raw.split(" 回 ")[1].split(" 日目 ")[0].strip(), "code": m.group(8),
            "program": raw.split("] ", 1)[1]}


def k_report(path):
    """The races of a K report: double rule, banner, rule, heading, blank, horse lines,
    rule, three summary lines, double rule."""
    lines = open(path, "rb").read().split(b"\r\n")
    if lines[-1] != b"":
        fail("%s does not end in a line end" % path)
    races, i = [], 0
    while i < len(lines) - 1:
        if lines[i] != b"=" * 79 or lines[i + 2] != b"-" * 79 or lines[i + 4] != b"":
            fail("%s line %d: no race block" % (path, i + 1))
        hd = lines[i + 3]
        race = {"banner": banner(lines[i + 1]), "race": number(hd[0:4]), "name": text(hd[7:47]),
                "grade": text(hd[47:51]), "condition": text(hd[51:61]),
                "course": text(hd[63:69]) if hd[61:71].strip() else "",
                "distance": number(hd[72:76]), "runners": []}
        j = i + 5
        while lines[j] != b"-" * 79:
            race["runners"].append(horse_line(lines[j]))
            j += 1
        s = lines[j + 1:j + 4]
        race["win"] = [{"horse": number(l[8:10]), "pct": decimal(l[12:16])} for l in s]
        race["pairs"] = [pair(l[19:33], True) for l in s] + \
                        [pair(l[33:45], False) if l[19:33].strip() else None for l in s]
        race["start"] = s[0][-6:-1].decode("ascii")
        race["total"] = int(s[1][-4:-1])
        race["coverage"] = int(s[2][-4:-1])
        if lines[j + 4] != b"=" * 79:
            fail("%s line %d: no closing rule" % (path, j + 5))
        races.append(race)
        i = j + 5
    return races


def blank(v):
    return "" if v is None else str(v)


def expected_runner_rows(key, races):
    rows = []
    for race in races:
        b = race["banner"]
        for h in race["runners"]:
            runs = h["runs"]
            rows.append([key, b["date"], b["place"], str(race["race"]), str(h["bracket"]), str(h["horse"]),
                         h["name"], h["jockey"], h["weight"], h["mark"]] +
                        [blank(r["figure"]) if r["figure"] is not None else r["status"] for r in runs] +
                        [str(h["min"]), str(h["max"]), blank(h["rank"]), "1" if h["scratched"] else "0"] +
                        [r["surface"] for r in runs] +
                        [race["name"], race["course"], str(race["distance"]), race["start"]])
    return rows


def expected_race_rows(key, races):
    rows = []
    for race in races:
        b = race["banner"]
        row = [key, b["date"], b["place"], str(race["race"]), race["name"], race["grade"], race["condition"],
               race["course"], str(race["distance"]), race["start"], str(len(race["runners"]))]
        for w in race["win"]:
            row += [str(w["horse"]), w["pct"]]
        for p in race["pairs"]:
            row += ["%d-%d" % (p["first"], p["second"]), p["pct"]] if p else ["", ""]
        rows.append(row + [str(race["total"]), str(race["coverage"])])
    return rows


def expected_json(key, b, races):
    out = {"key": key, "place": b["place"], "date": b["date"], "weekday": b["weekday"], "kai": b["kai"],
           "nichi": b["nichi"], "banner_code": b["code"], "program": b["program"], "races": []}
    for race in races:
        rb = race["banner"]
        runners = []
        for h in race["runners"]:
            runners.append({"bracket": h["bracket"], "horse": h["horse"], "name": h["name"],
                            "jockey": h["jockey"], "weight": float(h["weight"]), "mark": h["mark"],
                            "rank": h["rank"], "scratched": h["scratched"], "runs": h["runs"],
                            "min": h["min"], "max": h["max"]})
        out["races"].append({
            "race": race["race"], "date": rb["date"], "weekday": rb["weekday"], "name": race["name"],
            "grade": race["grade"], "condition": race["condition"], "course": race["course"],
            "distance": race["distance"], "start": race["start"],
            "win": [{"horse": w["horse"], "pct": float(w["pct"])} for w in race["win"]],
            "pairs": [{"first": p["first"], "second": p["second"], "pct": float(p["pct"])}
                      for p in race["pairs"] if p],
            "total": race["total"], "coverage": race["coverage"], "runners": runners})
    return out


def compare_rows(what, header, got, want):
    if len(got) != len(want) or not want:
        fail("%s: %d rows for %d in the K report" % (what, len(got), len(want)))
    for n, (g, w) in enumerate(zip(got, want), 1):
        if len(g) != len(header) or len(w) != len(header):
            fail("%s row %d: %d fields for %d columns" % (what, n, len(g), len(header)))
        for column, a, b in zip(header, g, w):
            if a != b:
                fail("%s row %d, column %s: %r, the K report has %r" % (what, n, column, a, b))


def compare_json(what, got, want):
    if isinstance(want, dict):
        if not isinstance(got, dict) or sorted(got) != sorted(want):
            fail("%s: keys %r, want %r" % (what, got if not isinstance(got, dict) else sorted(got), sorted(want)))
        for k in want:
            compare_json("%s.%s" % (what, k), got[k], want[k])
    elif isinstance(want, list):
        if not isinstance(got, list) or len(got) != len(want):
            fail("%s: %r, want %r" % (what, got, want))
        for i, (g, w) in enumerate(zip(got, want)):
            compare_json("%s[%d]" % (what, i), g, w)
    elif type(got) is not type(want) or got != want:
        fail("%s: %r, the K report has %r" % (what, got, want))


def main():
    cli, sample = sys.argv[1], sys.argv[2]
    want_pdf = "--pdf" in sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="zenk-export-") as app:
        for name in ("KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"):
            shutil.copy(os.path.join(sample, name), app)
        shutil.copytree(os.path.join(sample, "JraData"), os.path.join(app, "JraData"))
        os.mkdir(os.path.join(app, "WFILE"))
        os.mkdir(os.path.join(app, "KFILE"))
        first = sorted(f[:-4] for f in os.listdir(os.path.join(app, "JraData")) if f.endswith(".lzh"))[0]
        scratches = [a for race in range(1, 13) for a in ("--scratch", "%s:%d:2" % (first, race))]
        run(cli, "predict", "--app-folder", app, "--seed", "11", *scratches)
        keys = sorted(f[1:-4] for f in os.listdir(os.path.join(app, "WFILE")))
        if len(keys) != 3:
            fail("expected three sample meetings, got %r" % keys)

        scratched = 0
        for key in keys:
            out = os.path.join(app, key + ".csv")
            run(cli, "export", "--app-folder", app, key, "--csv", "-o", out)
            raw = open(out, "rb").read()
            if not raw.startswith(b"\xef\xbb\xbf"):
                fail("%s: no byte-order mark" % key)
            rows = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline="")))
            header, body = rows[0], rows[1:]
            if header[:len(FIXED)] != FIXED:
                fail("%s: header %r" % (key, header[:len(FIXED)]))
            races = k_report(os.path.join(app, "KFILE", "K%s.dab" % key))
            compare_rows(key + " runners CSV", header, body, expected_runner_rows(key, races))

            path = os.path.join(app, key + "-races.csv")
            run(cli, "export", "--app-folder", app, key, "--races", "-o", path)
            rrows = list(csv.reader(io.StringIO(open(path, encoding="utf-8-sig").read(), newline="")))
            compare_rows(key + " races CSV", rrows[0], rrows[1:], expected_race_rows(key, races))

            js = os.path.join(app, key + ".json")
            run(cli, "export", "--app-folder", app, key, "--json", "-o", js)
            run(sys.executable, "-m", "json.tool", js)
            data = json.load(open(js, encoding="utf-8"))
            if len(data) != 1:
                fail("%s: JSON meetings %r" % (key, [m.get("key") for m in data]))
            w_banner = banner(open(os.path.join(app, "WFILE", "W%s.dat" % key), "rb").read().split(b"\r\n")[1])
            compare_json(key + " JSON", data[0], expected_json(key, w_banner, races))
            scratched += sum(h["scratched"] for race in races for h in race["runners"])

        if not scratched:
            fail("no scratched runner in the reports: 取消 is not covered")

        # Several meetings in one file, one header.
        allcsv = run(cli, "export", "--app-folder", app, *keys).stdout.decode("utf-8-sig")
        rows = list(csv.reader(io.StringIO(allcsv, newline="")))
        if sorted({r[0] for r in rows[1:]}) != keys or rows.count(rows[0]) != 1:
            fail("three meetings in one CSV")

        # A damaged K report: a clear message naming the file and line, and no file.
        kfile = os.path.join(app, "KFILE", "K%s.dab" % keys[0])
        with open(kfile, "r+b") as f:
            f.truncate(os.path.getsize(kfile) // 2)
        out = os.path.join(app, "damaged.csv")
        p = subprocess.run([cli, "export", "--app-folder", app, keys[0], "-o", out], capture_output=True)
        err = p.stderr.decode("utf-8")
        if p.returncode != 1 or "K%s.dab の " % keys[0] not in err or "行目" not in err or os.path.exists(out):
            fail("damaged report: status %d, %r" % (p.returncode, err))

        if want_pdf:
            pdf = os.path.join(app, keys[1] + ".pdf")
            run(cli, "export", "--app-folder", app, keys[1], "--pdf", "-o", pdf,
                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            text = run("pdftotext", "-layout", pdf, "-").stdout.decode("utf-8")
            w = run(cli, "show", "--app-folder", app, keys[1], "--w").stdout.decode("utf-8")
            if "単勝" not in text or w.splitlines()[3].split()[0] not in text:
                fail("PDF text: %r" % text[:400])
            pages = run("pdfinfo", pdf).stdout.decode()
            if "Pages:" not in pages or int(pages.split("Pages:")[1].split()[0]) < 2:
                fail("PDF pages: %s" % pages)
    print("export checks passed")


if __name__ == "__main__":
    main()
