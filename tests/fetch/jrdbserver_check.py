#!/usr/bin/env python3
"""jrdbserver.py read by Python's own HTTP client: authentication, the index page, the
validators, ranges and every fault, so that the download tests stand on a server that
does what they say.

    jrdbserver_check.py PATH/TO/jrdbserver.py
"""

import base64
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "jrdbserver.py")
SECRET = "pw-Check-7731"


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        os.makedirs(os.path.join(d, "root", "data", "Sed"))
        os.makedirs(os.path.join(d, "root", "data", "Sed", "2017"))
        self.body = bytes(range(256)) * 40
        with open(os.path.join(d, "root", "data", "Sed", "SED250104.lzh"), "wb") as f:
            f.write(self.body)
        with open(os.path.join(d, "root", "data", "Sed", "SED250105.lzh"), "wb") as f:
            f.write(b"x" * 10)
        self.faults = os.path.join(d, "faults.json")
        self.log = os.path.join(d, "log.jsonl")
        self.server = subprocess.Popen(
            [sys.executable, SERVER, "--root", os.path.join(d, "root"), "--faults", self.faults,
             "--log", self.log, "--lifetime", "50"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.server.stdin.write(("u1:%s\n" % SECRET).encode())
        self.server.stdin.flush()
        self.port = int(self.server.stdout.readline().split()[1])

    def tearDown(self):
        self.server.stdin.close()
        self.server.wait(timeout=10)
        self.server.stdout.close()
        self.dir.cleanup()

    def fault(self, table):
        with open(self.faults, "w") as f:
            json.dump(table, f)

    def get(self, path, auth="u1:" + SECRET, headers=None, timeout=10):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        h = dict(headers or {})
        if auth:
            h["Authorization"] = "Basic " + base64.b64encode(auth.encode()).decode()
        try:
            c.request("GET", "/member/" + path, headers=h)
            r = c.getresponse()
            try:
                body = r.read()
            except http.client.IncompleteRead as e:
                body = ("cut", e.partial)
            return r.status, r, body
        finally:
            c.close()

    def logged(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def test_authentication(self):
        for auth in (None, "u1:wrong", "u2:" + SECRET):
            status, r, _ = self.get("data/Sed/SED250104.lzh", auth=auth)
            self.assertEqual(status, 401, auth)
            self.assertEqual(r.getheader("WWW-Authenticate"), 'Basic realm="jrdb"')
        self.assertEqual(self.get("data/Sed/SED250104.lzh")[0], 200)
        self.assertEqual([e["auth"] for e in self.logged()], [False, True, True, True])
        with open(self.log) as f:
            self.assertNotIn(SECRET, f.read())

    def test_index_in_shift_jis_with_links_not_to_take(self):
        status, r, body = self.get("data/Sed/index.html")
        self.assertEqual(status, 200)
        self.assertIn("Shift_JIS", r.getheader("Content-Type"))
        page = body.decode("shift_jis")
        self.assertIn("ダウンロード", page)
        self.assertIn("SED250104.lzh", page)
        self.assertIn("SED250105.lzh", page)
        self.assertIn('href="../index.html"', page)
        self.assertIn('href="2017/"', page)
        self.assertIn("mailto:", page)
        self.assertEqual(self.get("data/Sed/")[2], body)

    def test_validators_and_ranges(self):
        status, r, body = self.get("data/Sed/SED250104.lzh")
        self.assertEqual((status, body), (200, self.body))
        etag, modified = r.getheader("ETag"), r.getheader("Last-Modified")
        self.assertTrue(etag.startswith('"'))
        self.assertEqual(self.get("data/Sed/SED250104.lzh", headers={"If-None-Match": etag})[0], 304)
        self.assertEqual(self.get("data/Sed/SED250104.lzh", headers={"If-Modified-Since": modified})[0], 304)
        self.assertEqual(self.get("data/Sed/SED250104.lzh", headers={"If-None-Match": '"other"'})[0], 200)
        status, r, part = self.get("data/Sed/SED250104.lzh", headers={"Range": "bytes=1000-", "If-Range": etag})
        self.assertEqual((status, part), (206, self.body[1000:]))
        self.assertEqual(r.getheader("Content-Range"), "bytes 1000-%d/%d" % (len(self.body) - 1, len(self.body)))
        status, _, whole = self.get("data/Sed/SED250104.lzh", headers={"Range": "bytes=1000-", "If-Range": '"old"'})
        self.assertEqual((status, whole), (200, self.body))
        self.assertEqual(self.get("data/Sed/SED991231.lzh")[0], 404)
        self.assertEqual(self.get("../etc/passwd")[0], 404)

    def test_faults(self):
        path = "/member/data/Sed/SED250104.lzh"
        self.fault({path: {"fault": "cut", "times": 1}})
        _, _, body = self.get("data/Sed/SED250104.lzh")
        self.assertEqual(body[0], "cut")
        self.assertEqual(len(body[1]), len(self.body) // 2)
        self.assertEqual(self.get("data/Sed/SED250104.lzh")[2], self.body)

        self.fault({path: {"fault": "status", "status": 503, "times": 3}})   # the 3rd request since the start
        self.assertEqual(self.get("data/Sed/SED250104.lzh")[0], 503)
        self.assertEqual(self.get("data/Sed/SED250104.lzh")[0], 200)

        self.fault({path: {"fault": "html"}})
        status, r, body = self.get("data/Sed/SED250104.lzh")
        self.assertEqual(status, 200)
        self.assertIn("text/html", r.getheader("Content-Type"))
        self.assertIn("ログイン", body.decode("shift_jis"))

        self.fault({path: {"fault": "redirect", "location": "http://example.invalid/x"}})
        status, r, _ = self.get("data/Sed/SED250104.lzh")
        self.assertEqual((status, r.getheader("Location")), (302, "http://example.invalid/x"))

        self.fault({path: {"fault": "stall"}})
        start = time.monotonic()
        with self.assertRaises(socket.timeout):
            self.get("data/Sed/SED250104.lzh", timeout=1)
        self.assertLess(time.monotonic() - start, 10)
        # The server goes on serving others while the stalled answer waits for its client.
        self.fault({})
        self.assertEqual(self.get("data/Sed/SED250105.lzh")[0], 200)
        faults = [e["fault"] for e in self.logged()]
        self.assertEqual(faults, ["cut", None, "status", None, "html", "redirect", "stall", None])

    def test_ends_when_its_input_closes(self):
        self.server.stdin.close()
        self.assertEqual(self.server.wait(timeout=10), 0)
        self.server.stdin = open(os.devnull, "wb")


if __name__ == "__main__":
    unittest.main()
