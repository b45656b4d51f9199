#!/usr/bin/env python3
"""Writes JRDB-format data files (fixed-width Shift_JIS records, CR LF) for tests and
benchmarks. Every name and number comes from the description or the random generator:
nothing is taken from real JRDB data.

Field positions are written here from JRDB's format documents (bac_doc, kyi_doc, sed_doc,
kab_doc, Ks_doc, hjcdata_doc), on their own, not from the engine's layout: the tests read
these files through the engine, so a position wrong on either side shows.

    jrdbgen.py DESCRIPTION.json --out DIR [--zip NAME.zip] [--lf]
    jrdbgen.py --synthetic-days N [--seed S] --out DIR [--packs] [--lf]

--zip NAME.zip   put every file written into one zip pack (in DIR) instead of DIR
--packs          (synthetic) one pack per race date, PACI<yymmdd>.zip, in DIR
--lf             end lines in LF alone instead of CR LF

The description (JSON, UTF-8):

{
  "meetings": [{
    "date": "20260103",            # yyyymmdd
    "place": "06",                 # 場コード 01-10
    "kai": "1", "nichi": "1",      # 回, 日 (JRDB's hexadecimal day: 1-9, a-f)
    "turf_bias": "-12", "dirt_bias": "3",   # KAB 芝馬場差 / ダ馬場差, left-aligned
                                            # (optional; blank when missing)
    "races": [{
      "number": 11, "name": "ハツハルトクベツ", "name9": "ハツハル",  # レース名, レース名９文字
      "distance": 2000, "surface": "1", "direction": "1", "inout": "1",
      "kind": "13", "condition": "OP", "grade": "1", "post_time": "1545",
      "track_bias": "-5",          # SED 馬場差 of this race (optional)
      "results": true,             # write this race's SED records (finish, time, odds, ...)
      "payouts": {"win": [[3, 450]], "place": [[3, 160], [7, 230], [1, 310]],
                  "quinella": [[3, 7, 1230]]},   # HJC: 単勝, 複勝, 馬連 (a dead heat lists
                                                 # more than one); null writes no HJC record
      "runners": [{
        "horse_no": 1, "pedigree": "21100001", "name": "ミカンノハナ",
        "weight": 570,              # 負担重量 / 斤量, 0.1 kg
        "jockey": "01001",
        "finish": 1, "irregular": 0, "time": "2013", "odds": "3.4", "popularity": 1,
        "previous": [               # up to five previous runs, newest first: ZED records
          {"place": "06", "date": "20251221", "kai": "5", "nichi": "8", "race": "09",
           "horse_no": 4, "distance": "1800", "surface": "1", "direction": "1",
           "inout": "1", "kind": "13", "condition": "16", "grade": " ",
           "finish": 2, "irregular": 0, "time": "1482", "weight": 560,
           "track_bias": "-3", "race_name": "..."}
        ]
      }]
    }]
  }],
  "jockeys": [{"code": "01001", "name": "ヤマダタロウ", "short": "ヤマダ"}]
}

Values given as strings are written as they stand (left-aligned, space-padded), so a
description can hold what real files carry: letters in 回 and 日, "A2" as a race number,
"800 " as a distance. Numbers are written zero-padded. Files are named by the meeting
date: BAC<yymmdd>.txt, KYI, KAB, ZED (previous runs), SED and HJC (races with results),
KZA (the jockeys, with the first date).
"""

import argparse
import datetime
import json
import math
import os
import random
import sys
import zipfile

# Record lengths without the line end.
LENGTH = {"BAC": 182, "KYI": 1022, "SED": 374, "ZED": 374, "KAB": 70, "KZA": 270, "HJC": 442}


class Record:
    """One fixed-width record, filled by 1-based positions as the documents count."""

    def __init__(self, length):
        self.buf = bytearray(b" " * length)

    def put(self, pos, length, value, fill_wide=False):
        if value is None:
            return
        if isinstance(value, int):
            text = str(value)
            data = (("-" + text[1:].rjust(length - 1, "0")) if value < 0 else text.rjust(length, "0")).encode("ascii")
        else:
            data = str(value).encode("cp932")
            if fill_wide:   # JRDB pads names with full-width spaces
                while len(data) + 2 <= length:
                    data += "\u3000".encode("cp932")
            data = data.ljust(length, b" ")
        if len(data) != length:
            data = data[:length]
        self.buf[pos - 1:pos - 1 + length] = data

    def right(self, pos, length, value):
        """A number right-aligned in spaces (JRDB's Z type), blank when None or ""."""
        if value is None or value == "":
            return
        self.buf[pos - 1:pos - 1 + length] = str(value).rjust(length).encode("ascii")[:length]

    def bytes(self):
        return bytes(self.buf)


def race_key(rec, place, year, kai, nichi, race):
    rec.put(1, 2, place)
    rec.put(3, 2, year)
    rec.put(5, 1, kai)
    rec.put(6, 1, nichi)
    rec.put(7, 2, race if isinstance(race, str) else int(race))


def yy(date):
    return date[2:4]


def bac(m, r, runners):
    rec = Record(LENGTH["BAC"])
    race_key(rec, m["place"], yy(m["date"]), m["kai"], m["nichi"], r["number"])
    rec.put(9, 8, m["date"])                      # 年月日
    rec.put(17, 4, r.get("post_time", "1000"))    # 発走時間
    rec.put(21, 4, r["distance"])                 # 距離
    rec.put(25, 1, r.get("surface", "1"))         # 芝ダ障害コード
    rec.put(26, 1, r.get("direction", "1"))       # 右左
    rec.put(27, 1, r.get("inout", "1"))           # 内外
    rec.put(28, 2, r.get("kind", "13"))           # 種別
    rec.put(30, 2, r.get("condition", "A3"))      # 条件
    rec.put(32, 3, "000")                         # 記号
    rec.put(35, 1, "3")                           # 重量
    rec.put(36, 1, r.get("grade", " "))           # グレード
    rec.put(37, 50, r.get("name", ""), fill_wide=True)    # レース名
    rec.put(95, 2, runners)                       # 頭数
    rec.put(98, 1, "1")                           # 開催区分
    rec.put(107, 18, r.get("name9", ""), fill_wide=True)  # レース名９文字
    rec.put(125, 1, "3")                          # データ区分
    rec.put(161, 16, "1111111100000000")          # 馬券発売フラグ
    return rec.bytes()


def result_key(pedigree, date):
    return "%-8s%s" % (pedigree, date)


def kyi(m, r, h):
    rec = Record(LENGTH["KYI"])
    race_key(rec, m["place"], yy(m["date"]), m["kai"], m["nichi"], r["number"])
    rec.put(9, 2, h["horse_no"])                  # 馬番
    rec.put(11, 8, h["pedigree"])                 # 血統登録番号
    rec.put(19, 36, h["name"], fill_wide=True)    # 馬名
    rec.right(96, 5, h.get("base_odds"))          # 基準オッズ
    rec.put(101, 2, h.get("base_popularity"))     # 基準人気順位
    rec.put(184, 3, h.get("weight", 550))         # 負担重量
    for k, p in enumerate(h.get("previous", [])[:5]):
        rec.put(204 + 16 * k, 16, result_key(h["pedigree"], p["date"]))          # 前走k競走成績キー
        key = Record(8)
        race_key(key, p["place"], yy(p["date"]), p["kai"], p["nichi"], p["race"])
        rec.put(284 + 8 * k, 8, key.bytes().decode("ascii", "replace"))        # 前走kレースキー
    rec.put(324, 1, (int(h["horse_no"]) + 1) // 2 if isinstance(h["horse_no"], int) else "1")   # 枠番
    rec.put(336, 5, h.get("jockey", "00000"))     # 騎手コード
    return rec.bytes()


def sed(place, year, kai, nichi, race, horse_no, pedigree, name, run):
    rec = Record(LENGTH["SED"])
    race_key(rec, place, year, kai, nichi, race)
    rec.put(9, 2, horse_no)                       # 馬番
    rec.put(11, 8, pedigree)                      # 血統登録番号
    rec.put(19, 8, run["date"])                   # 年月日
    rec.put(27, 36, name, fill_wide=True)         # 馬名
    rec.put(63, 4, run.get("distance"))           # 距離
    rec.put(67, 1, run.get("surface", "1"))       # 芝ダ障害コード
    rec.put(68, 1, run.get("direction", "1"))     # 右左
    rec.put(69, 1, run.get("inout", "1"))         # 内外
    rec.put(70, 2, "10")                          # 馬場状態
    rec.put(72, 2, run.get("kind", "13"))         # 種別
    rec.put(74, 2, run.get("condition", "A3"))    # 条件
    rec.put(80, 1, run.get("grade", " "))         # グレード
    rec.put(81, 50, run.get("race_name", ""), fill_wide=True)   # レース名
    rec.put(141, 2, run.get("finish", 1))         # 着順
    rec.put(143, 1, run.get("irregular", 0))      # 異常区分
    rec.put(144, 4, run.get("time", "1000"))      # タイム
    rec.put(148, 3, run.get("weight", 550))       # 斤量
    rec.right(175, 6, run.get("odds"))            # 確定単勝オッズ
    rec.put(181, 2, run.get("popularity", 1))     # 確定単勝人気順位
    rec.right(189, 3, run.get("track_bias"))      # 馬場差
    rec.put(323, 5, run.get("jockey", "00000"))   # 騎手コード
    return rec.bytes()


WEEKDAY = "月火水木金土日"


def kab(m):
    rec = Record(LENGTH["KAB"])
    rec.put(1, 2, m["place"])
    rec.put(3, 2, yy(m["date"]))
    rec.put(5, 1, m["kai"])
    rec.put(6, 1, m["nichi"])
    rec.put(7, 8, m["date"])                      # 年月日
    rec.put(15, 1, "1")                           # 開催区分
    day = datetime.date(int(m["date"][:4]), int(m["date"][4:6]), int(m["date"][6:]))
    rec.put(16, 2, WEEKDAY[day.weekday()])        # 曜日
    rec.put(28, 3, m.get("turf_bias"))            # 芝馬場差, left-aligned as JRDB writes it
    rec.put(46, 3, m.get("dirt_bias"))            # ダ馬場差
    return rec.bytes()


def kza(j):
    rec = Record(LENGTH["KZA"])
    rec.put(1, 5, j["code"])                      # 騎手コード
    rec.put(6, 1, "0")                            # 登録抹消フラグ
    rec.put(15, 12, j["name"], fill_wide=True)    # 騎手名
    rec.put(57, 6, j.get("short", j["name"][:3]), fill_wide=True)   # 騎手名略称
    rec.put(63, 1, "1")                           # 所属コード
    return rec.bytes()


def hjc(m, r):
    rec = Record(LENGTH["HJC"])
    race_key(rec, m["place"], yy(m["date"]), m["kai"], m["nichi"], r["number"])
    pays = r.get("payouts", {})
    for k, (no, yen) in enumerate(pays.get("win", [])[:3]):       # 単勝払戻: 3 × (馬番 2, 払戻金 7)
        rec.put(9 + 9 * k, 2, no)
        rec.right(11 + 9 * k, 7, yen)
    for k, (no, yen) in enumerate(pays.get("place", [])[:5]):     # 複勝払戻: 5 × 9 from 36
        rec.put(36 + 9 * k, 2, no)
        rec.right(38 + 9 * k, 7, yen)
    for k, (a, b, yen) in enumerate(pays.get("quinella", [])[:3]):   # 馬連払戻: 3 × (馬番組合せ 4, 払戻金 8) from 108
        rec.put(108 + 12 * k, 4, "%02d%02d" % (min(a, b), max(a, b)))
        rec.right(112 + 12 * k, 8, yen)
    return rec.bytes()


def files_of(description):
    """{file name: [record bytes]} for a description."""
    out = {}

    def add(prefix, date, record):
        out.setdefault("%s%s.txt" % (prefix, date[2:]), []).append(record)

    meetings = description.get("meetings", [])
    for m in meetings:
        m["kai"] = str(m.get("kai", "1"))
        m["nichi"] = str(m.get("nichi", "1"))
        add("KAB", m["date"], kab(m))
        for r in m.get("races", []):
            runners = r.get("runners", [])
            add("BAC", m["date"], bac(m, r, len(runners)))
            for h in runners:
                add("KYI", m["date"], kyi(m, r, h))
                for p in h.get("previous", [])[:5]:
                    add("ZED", m["date"], sed(p["place"], yy(p["date"]), p["kai"], p["nichi"], p["race"],
                                              p.get("horse_no", 1), h["pedigree"], h["name"], p))
                if r.get("results"):
                    run = dict(r)
                    run.update({k: v for k, v in h.items() if k != "name"})
                    run["date"] = m["date"]
                    run["race_name"] = r.get("name", "")
                    add("SED", m["date"], sed(m["place"], yy(m["date"]), m["kai"], m["nichi"], r["number"],
                                              h["horse_no"], h["pedigree"], h["name"], run))
            if r.get("results") and r.get("payouts", {}) is not None:
                add("HJC", m["date"], hjc(m, r))
    if description.get("jockeys") and meetings:
        first = min(m["date"] for m in meetings)
        for j in description["jockeys"]:
            add("KZA", first, kza(j))
    return out


# --- synthetic meetings ---------------------------------------------------------------

KANA = "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"


def invented_name(rng, lo, hi):
    return "".join(rng.choice(KANA) for _ in range(rng.randint(lo, hi)))


def quinella_payout(weights, a, b):
    """What the market pays for 100 yen on the pair a-b: the chance that the two finish
    first and second in either order, from the win chances, less the usual take."""
    total = sum(weights)
    pa, pb = weights[a] / total, weights[b] / total
    chance = pa * pb / (1 - pa) + pb * pa / (1 - pb)
    return min(99999990, max(100, int(round(0.775 / chance * 10)) * 10))


def synthetic(days, seed):
    """Meeting days (Saturdays and Sundays from the first Saturday of 2025): three
    racecourses × 12 races × 8-18 runners; the runners' previous runs are their earlier
    generated results.

    Each horse has a hidden ability; a race is won by ability plus luck, so past times say
    something about the next run. The market sees the abilities through its own noise:
    popularity ranks its estimate, and the odds and the 単勝 payout follow from it with
    the usual take, so the favourite wins often but not always."""
    rng = random.Random(seed)
    jockeys = [{"code": "%05d" % (i + 1 if i < 60 else 10000 + i), "name": invented_name(rng, 3, 6)}
               for i in range(80)]
    for j in jockeys:
        j["short"] = j["name"][:3]
    horses = []
    history = {}   # pedigree -> previous runs, newest first
    day = datetime.date(2025, 1, 4)
    meetings = []
    days_in_year = {}   # meeting days so far in each year: 回 and 日 of a race key never repeat in a year
    for d in range(days):
        date = day.strftime("%Y%m%d")
        held = days_in_year.get(day.year, 0)
        days_in_year[day.year] = held + 1
        places = rng.sample(["%02d" % p for p in range(1, 11)], 3)
        today = []   # the day's runs, history from the next day on
        resting = list(horses)   # a horse runs once a day
        rng.shuffle(resting)
        for place in places:
            m = {"date": date, "place": place, "kai": str(1 + held // 12), "nichi": "%x" % (1 + held % 12),
                 "turf_bias": str(rng.randint(-20, 20)), "dirt_bias": str(rng.randint(-20, 20)), "races": []}
            for no in range(1, 13):
                surface = rng.choice("112")
                distance = rng.choice([1200, 1400, 1600, 1800, 2000, 2400] if surface == "1" else [1000, 1200, 1400, 1700, 1800])
                base = distance * 6 // 10 + (0 if surface == "1" else 20)   # tenths
                n = rng.randint(8, 18)
                runners = []
                while len(resting) < n or rng.random() < 0.3:
                    horses.append({"pedigree": "%08d" % (20000000 + len(horses)), "name": invented_name(rng, 4, 9),
                                   "ability": rng.gauss(0, 1)})
                    resting.append(horses[-1])
                field = [resting.pop() for _ in range(n)]
                # Finishing order by ability and luck; the market's view by ability and its own noise.
                performance = [h["ability"] + rng.gauss(0, 1.0) for h in field]
                ranked = sorted(range(n), key=lambda i: -performance[i])
                order = [0] * n
                for place_, i in enumerate(ranked):
                    order[i] = place_ + 1
                estimate = [h["ability"] + rng.gauss(0, 0.5) for h in field]
                by_market = sorted(range(n), key=lambda i: -estimate[i])
                popularity = [0] * n
                for rank, i in enumerate(by_market):
                    popularity[i] = rank + 1
                weights = [math.exp(1.6 * e) for e in estimate]
                odds = [max(1.1, round(0.8 * sum(weights) / w, 1)) for w in weights]
                # JRDB's expected odds the day before: the final ones off by up to 15 % either
                # way (no draw of the generator's, so that the days it makes stay as they were).
                base_odds = [max(1.1, round(o * (0.85 + 0.3 * ((7 * i + 3 * no + d) % 11) / 10), 1)) for i, o in enumerate(odds)]
                base_rank = sorted(range(n), key=lambda i: (base_odds[i], i))
                for i, horse in enumerate(field):
                    tenths = base + order[i] * 3 + rng.randint(0, 5)
                    runners.append({"horse_no": i + 1, "pedigree": horse["pedigree"], "name": horse["name"],
                                    "weight": rng.choice([540, 550, 560, 570, 580]),
                                    "jockey": rng.choice(jockeys)["code"], "finish": order[i], "irregular": 0,
                                    "time": "%d%03d" % (tenths // 600, tenths % 600),
                                    "odds": "%.1f" % min(odds[i], 999.9), "popularity": popularity[i],
                                    "base_odds": "%.1f" % min(base_odds[i], 999.9),
                                    "base_popularity": base_rank.index(i) + 1,
                                    "previous": history.get(horse["pedigree"], [])[:5]})
                bias = rng.choice(["", str(rng.randint(-15, 15))])
                race = {"number": no, "name": invented_name(rng, 3, 10) + "トクベツ" if no >= 9 else "",
                        "name9": invented_name(rng, 2, 8), "distance": distance, "surface": surface,
                        "direction": rng.choice("12"), "inout": "1", "kind": rng.choice(["12", "13", "14"]),
                        "condition": rng.choice(["A3", "05", "10", "16", "OP"]), "grade": rng.choice("   5"),
                        "post_time": "%02d%02d" % (10 + no // 2, (no % 2) * 30), "track_bias": bias,
                        "results": True, "runners": runners,
                        "payouts": {"win": [[order.index(1) + 1, int(round(odds[order.index(1)] * 10)) * 10]],
                                    "quinella": [sorted([order.index(1) + 1, order.index(2) + 1]) +
                                                 [quinella_payout(weights, order.index(1), order.index(2))]]}}
                m["races"].append(race)
                for h in runners:   # this run becomes the newest previous run
                    today.append((h["pedigree"], {
                        "place": place, "date": date, "kai": m["kai"], "nichi": m["nichi"], "race": "%02d" % no,
                        "horse_no": h["horse_no"], "distance": str(distance), "surface": surface,
                        "direction": race["direction"], "inout": "1", "kind": race["kind"],
                        "condition": race["condition"], "grade": race["grade"], "finish": h["finish"],
                        "irregular": 0, "time": h["time"], "weight": h["weight"], "track_bias": bias,
                        "race_name": race["name"]}))
            meetings.append(m)
        for pedigree, run in today:
            history.setdefault(pedigree, []).insert(0, run)
            del history[pedigree][5:]
        day += datetime.timedelta(days=1 if day.weekday() == 5 else 6)
    return {"meetings": meetings, "jockeys": jockeys}


def write(files, out_dir, eol, zip_name=None):
    os.makedirs(out_dir, exist_ok=True)
    if zip_name:
        with zipfile.ZipFile(os.path.join(out_dir, zip_name), "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(files):
                z.writestr(name, b"".join(r + eol for r in files[name]))
        return
    for name in sorted(files):
        with open(os.path.join(out_dir, name), "wb") as f:
            for r in files[name]:
                f.write(r + eol)


def main():
    ap = argparse.ArgumentParser(description="Writes JRDB-format files from a meeting description.")
    ap.add_argument("description", nargs="?", help="meeting description (JSON)")
    ap.add_argument("--out", required=True, help="folder to write into")
    ap.add_argument("--zip", help="put the files in this zip pack (in --out)")
    ap.add_argument("--lf", action="store_true", help="end lines in LF alone")
    ap.add_argument("--synthetic-days", type=int, help="invent this many meeting days")
    ap.add_argument("--seed", type=int, default=1, help="seed of the synthetic meetings")
    ap.add_argument("--packs", action="store_true", help="one PACI<yymmdd>.zip per race date")
    args = ap.parse_args()
    if (args.description is None) == (args.synthetic_days is None):
        ap.error("give a description or --synthetic-days")
    if args.synthetic_days is not None:
        description = synthetic(args.synthetic_days, args.seed)
    else:
        with open(args.description, encoding="utf-8") as f:
            description = json.load(f)
    eol = b"\n" if args.lf else b"\r\n"
    files = files_of(description)
    for name, records in files.items():
        want = LENGTH[name[:3]]
        bad = [len(r) for r in records if len(r) != want]
        if bad:
            sys.exit("jrdbgen: %s record of %d bytes (%d expected)" % (name, bad[0], want))
    if args.packs:
        by_date = {}
        for name, records in files.items():
            by_date.setdefault(name[3:9], {})[name] = records
        for date, group in sorted(by_date.items()):
            write(group, args.out, eol, "PACI%s.zip" % date)
    else:
        write(files, args.out, eol, args.zip)


if __name__ == "__main__":
    main()
