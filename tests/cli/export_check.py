#!/usr/bin/env python3
"""zenk-cli export as a spreadsheet and a JSON reader see it.

Predicts the sample meetings into a fresh application folder with a fixed seed, exports
every meeting as runner CSV, race CSV and JSON, and reads them back with Python's csv and
json modules (and `python3 -m json.tool`): the header, one row per K-report horse line
with the mark as printed there, numbers as numbers, quoting by the CSV rules. With --pdf
it also checks that the PDF holds the report text (pdftotext).

    export_check.py ZENK_CLI SAMPLE_DIR [--pdf]
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

FIXED = ("key,date,place,race,bracket,horse,name,jockey,weight,mark,"
         "fig1,fig2,fig3,fig4,fig5,min,max").split(",")
STATUS = {"-", "障害", "出取", "発除", "競除", "競中", "失格", "落再", "降着", "????"}


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, **kw)


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def k_horse_lines(cli, app, key):
    text = run(cli, "show", "--app-folder", app, key, "--k").stdout.decode("utf-8")
    return [l for l in text.splitlines() if l.startswith(" ") and len(l) > 6 and l[2] == "("]


def main():
    cli, sample = sys.argv[1], sys.argv[2]
    want_pdf = "--pdf" in sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="zenk-export-") as app:
        for name in ("KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"):
            shutil.copy(os.path.join(sample, name), app)
        shutil.copytree(os.path.join(sample, "JraData"), os.path.join(app, "JraData"))
        os.mkdir(os.path.join(app, "WFILE"))
        os.mkdir(os.path.join(app, "KFILE"))
        run(cli, "predict", "--app-folder", app, "--seed", "11")
        keys = sorted(f[1:-4] for f in os.listdir(os.path.join(app, "WFILE")))
        if len(keys) != 3:
            fail("expected three sample meetings, got %r" % keys)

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
            lines = k_horse_lines(cli, app, key)
            if len(body) != len(lines) or not body:
                fail("%s: %d rows for %d horse lines" % (key, len(body), len(lines)))
            for row, line in zip(body, lines):
                r = dict(zip(header, row))
                if len(row) != len(header):
                    fail("%s: row of %d fields: %r" % (key, len(row), row))
                if r["key"] != key or not r["date"].startswith("1998-05-"):
                    fail("%s: key or date %r" % (key, row[:3]))
                if r["name"] not in line or r["jockey"] not in line:
                    fail("%s: name or jockey of %r not in %r" % (key, row, line))
                if r["mark"] and r["mark"] not in line:
                    fail("%s: mark %r not in %r" % (key, r["mark"], line))
                if int(r["horse"]) != int(line[3:5]):
                    fail("%s: horse %r for %r" % (key, r["horse"], line))
                float(r["weight"])
                for f in ("fig1", "fig2", "fig3", "fig4", "fig5"):
                    if not (r[f].lstrip("-").isdigit() or r[f] in STATUS):
                        fail("%s: %s is %r" % (key, f, r[f]))
                if not line.endswith(" Mn%3s Mx%3s" % (r["min"], r["max"])):
                    fail("%s: min/max %r %r for %r" % (key, r["min"], r["max"], line))

            races = os.path.join(app, key + "-races.csv")
            run(cli, "export", "--app-folder", app, key, "--races", "-o", races)
            rrows = list(csv.DictReader(io.StringIO(open(races, encoding="utf-8-sig").read(), newline="")))
            if len(rrows) != len({(r[0], r[3]) for r in body}):
                fail("%s: %d race rows" % (key, len(rrows)))
            for r in rrows:
                if not r["win1"].isdigit() or not 0 <= float(r["win1_pct"]) <= 100:
                    fail("%s: race row %r" % (key, r))

            js = os.path.join(app, key + ".json")
            run(cli, "export", "--app-folder", app, key, "--json", "-o", js)
            run(sys.executable, "-m", "json.tool", js)
            data = json.load(open(js, encoding="utf-8"))
            if len(data) != 1 or data[0]["key"] != key:
                fail("%s: JSON meetings %r" % (key, [m.get("key") for m in data]))
            runners = [h for race in data[0]["races"] for h in race["runners"]]
            if len(runners) != len(body):
                fail("%s: %d JSON runners for %d CSV rows" % (key, len(runners), len(body)))
            for h, row in zip(runners, body):
                r = dict(zip(header, row))
                if not isinstance(h["horse"], int) or not isinstance(h["weight"], float):
                    fail("%s: JSON numbers %r" % (key, h))
                if h["name"] != r["name"] or h["mark"] != r["mark"] or h["max"] != int(r["max"]):
                    fail("%s: JSON %r against CSV %r" % (key, h, row))
            for race in data[0]["races"]:
                if not all(isinstance(p["pct"], float) for p in race["win"] + race["pairs"]):
                    fail("%s: JSON percentages %r" % (key, race["win"]))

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
