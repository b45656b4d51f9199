#!/usr/bin/env python3
"""A stand-in for JRDB's member area on 127.0.0.1, for the download tests and the bench.

    jrdbserver.py --root DIR [--faults FILE] [--log FILE] [--lifetime SECONDS]

Serves the tree DIR under /member/ and prints "PORT <n>" on standard output once it
listens. The first line of standard input is "user:password" (HTTP Basic authentication
on every request) or empty (none): the password is never given as an argument, so that it
shows in no process list. The server ends when its standard input closes, or after
--lifetime seconds (300 by default), whichever comes first: a test that dies leaves no
server behind.

A folder's index.html is the file when the tree has one; otherwise a page in Shift_JIS is
made listing the folder's files (sorted), each as a link, among links a client must not
take (the parent page, a sub-folder, a mail address) and with the links written in more
than one way, as real pages vary.

Files carry ETag (from size and modification time), Last-Modified and Content-Length;
If-None-Match and If-Modified-Since give 304; "Range: bytes=N-" gives 206 unless If-Range
names another validator (then the whole file, 200).

--faults FILE (JSON, read again at every request, so a test may change it meanwhile):

    {"/member/data/Sed/SED170114.lzh": {"fault": "cut", "times": 1}}

applied to the first `times` requests of that path since the server started (every one
when `times` is missing), after the authentication:
    cut       the headers with the whole Content-Length, half the body, then the connection closes
    status    the answer `status` (503 when missing) with a small page
    html      200 with a login page (text/html) in place of the file
    stall     the headers and a few bytes, then nothing until the client goes (30 s at most)
    redirect  302 to `location`

--log FILE: one JSON line per request: method, path, status, auth (whether an
Authorization header came; never its value), if_none_match, if_modified_since, range,
fault.
"""

import argparse
import base64
import email.utils
import html
import json
import os
import select
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PREFIX = "/member/"
STALL_SECONDS = 30


class State:
    def __init__(self, root, credentials, faults, log):
        self.root = os.path.realpath(root)
        self.credentials = credentials   # bytes "user:password", or None
        self.faults = faults
        self.log = log
        self.lock = threading.Lock()
        self.seen = {}                   # path -> requests so far

    def fault_for(self, path):
        """The fault to apply to this request of `path`, or None; counts the request."""
        with self.lock:
            self.seen[path] = self.seen.get(path, 0) + 1
            n = self.seen[path]
        if not self.faults:
            return None
        try:
            with open(self.faults, encoding="utf-8") as f:
                text = f.read()
            table = json.loads(text) if text.strip() else {}
        except (OSError, ValueError):
            return None
        fault = table.get(path)
        if not fault:
            return None
        times = fault.get("times")
        if times is not None and n > int(times):
            return None
        return fault

    def record(self, entry):
        if not self.log:
            return
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.lock:
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(line)


def etag_of(st):
    return '"%x-%x"' % (st.st_size, st.st_mtime_ns)


def http_date(seconds):
    return email.utils.formatdate(seconds, usegmt=True)


def index_page(folder):
    """The Shift_JIS listing of `folder`: a link per file, and links not to be taken."""
    entries = sorted(os.listdir(folder))
    files = [e for e in entries if os.path.isfile(os.path.join(folder, e)) and e != "index.html"]
    dirs = [e for e in entries if os.path.isdir(os.path.join(folder, e))]
    lines = [
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
        "<HTML><HEAD>",
        '<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">',
        "<TITLE>ＪＲＤＢ会員ページ　%s</TITLE>" % html.escape(os.path.basename(folder)),
        "</HEAD><BODY>",
        "<h2>データダウンロード</h2>",
        "<p>ファイル名をクリックするとダウンロードが始まります。<br>",
        "公開前の日付のファイルはまだありません。</p>",
        '<a href="../index.html">会員ページのトップへ戻る</a><br>',
        '<a href="2017/">2017年以前のデータ</a><br>',
        '<a href="mailto:support@example.invalid">お問い合わせ</a>',
        '<TABLE border="1"><TR><TH>ファイル</TH><TH>サイズ</TH><TH>更新日</TH></TR>',
    ]
    for i, name in enumerate(files):
        st = os.stat(os.path.join(folder, name))
        quoted = urllib.parse.quote(name)
        when = time.strftime("%Y/%m/%d %H:%M", time.localtime(st.st_mtime))
        # Links as real pages write them: lower and upper case, with and without quotes.
        if i % 3 == 0:
            link = '<a href="%s">%s</a>' % (quoted, html.escape(name))
        elif i % 3 == 1:
            link = '<A HREF="%s" target="_blank">%s</A>' % (quoted, html.escape(name))
        else:
            link = "<a class=dl href=%s>%s</a>" % (quoted, html.escape(name))
        lines.append("<TR><TD>%s</TD><TD align=right>%d</TD><TD>%s</TD></TR>" % (link, st.st_size, when))
    lines.append("</TABLE>")
    for d in dirs:
        lines.append('<a href="%s/">%s/</a><br>' % (urllib.parse.quote(d), html.escape(d)))
    lines.append("<p>Copyright (C) ＪＲＤＢ</p></BODY></HTML>")
    return ("\r\n".join(lines) + "\r\n").encode("shift_jis")


def login_page():
    return ("<html><head><meta charset=\"Shift_JIS\"><title>ログイン</title></head><body>"
            "<form method=\"post\" action=\"/login\">会員ID <input name=\"id\"> パスワード "
            "<input type=\"password\" name=\"pw\"><input type=\"submit\" value=\"ログイン\"></form>"
            "</body></html>").encode("shift_jis")


def make_handler(state):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "jrdbserver"
        timeout = 60   # an idle kept-alive connection ends its thread after this

        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            self.answer(with_body=True)

        def do_HEAD(self):
            self.answer(with_body=False)

        # --- what goes out -------------------------------------------------------------

        def entry(self, status, fault=None):
            return {"method": self.command, "path": self.path, "status": status,
                    "auth": self.headers.get("Authorization") is not None,
                    "if_none_match": self.headers.get("If-None-Match"),
                    "if_modified_since": self.headers.get("If-Modified-Since"),
                    "range": self.headers.get("Range"),
                    "fault": fault}

        def small(self, status, body, headers=(), fault=None, content_type="text/html; charset=Shift_JIS"):
            state.record(self.entry(status, fault))
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.with_body:
                self.wfile.write(body)

        # --- the request -----------------------------------------------------------------

        def answer(self, with_body):
            self.with_body = with_body
            path = urllib.parse.urlsplit(self.path).path
            if state.credentials is not None and not self.authorized():
                self.small(401, "<html><body>認証が必要です</body></html>".encode("shift_jis"),
                           [("WWW-Authenticate", 'Basic realm="jrdb"')])
                return
            fault = state.fault_for(path)
            kind = fault.get("fault") if fault else None
            if kind == "status":
                status = int(fault.get("status", 503))
                self.small(status, ("<html><body>%d</body></html>" % status).encode(), fault=kind)
                return
            if kind == "redirect":
                self.small(302, b"", [("Location", fault.get("location", "http://example.invalid/"))], fault=kind)
                return
            if kind == "html":
                self.small(200, login_page(), fault=kind)
                return

            local = self.local_path(path)
            if local is None:
                self.small(404, b"<html><body>Not Found</body></html>")
                return
            if os.path.isdir(local):
                if not path.endswith("/"):
                    self.small(301, b"", [("Location", path + "/")])
                    return
                local = os.path.join(local, "index.html")
                if not os.path.isfile(local):
                    self.small(200, index_page(os.path.dirname(local)))
                    return
            elif os.path.basename(local) == "index.html" and not os.path.exists(local) \
                    and os.path.isdir(os.path.dirname(local)):
                self.small(200, index_page(os.path.dirname(local)))
                return
            if not os.path.isfile(local):
                self.small(404, b"<html><body>Not Found</body></html>")
                return
            self.send_file(local, kind)

        def authorized(self):
            value = self.headers.get("Authorization", "")
            if not value.startswith("Basic "):
                return False
            try:
                given = base64.b64decode(value[6:].strip(), validate=True)
            except ValueError:
                return False
            return given == state.credentials

        def local_path(self, path):
            if not path.startswith(PREFIX):
                return None
            rel = urllib.parse.unquote(path[len(PREFIX):])
            local = os.path.realpath(os.path.join(state.root, rel))
            if local != state.root and not local.startswith(state.root + os.sep):
                return None
            return local

        def send_file(self, local, kind):
            st = os.stat(local)
            etag = etag_of(st)
            modified = http_date(st.st_mtime)
            size = st.st_size
            validators = [("ETag", etag), ("Last-Modified", modified), ("Accept-Ranges", "bytes")]
            content_type = "text/html; charset=Shift_JIS" if local.endswith(".html") else "application/octet-stream"

            if kind is None:
                inm = self.headers.get("If-None-Match")
                ims = self.headers.get("If-Modified-Since")
                fresh = False
                if inm is not None:
                    fresh = inm.strip() == "*" or etag in [t.strip() for t in inm.split(",")]
                elif ims is not None:
                    try:
                        fresh = int(st.st_mtime) <= email.utils.parsedate_to_datetime(ims).timestamp()
                    except (TypeError, ValueError):
                        fresh = False
                if fresh:
                    state.record(self.entry(304))
                    self.send_response(304)
                    for k, v in validators:
                        self.send_header(k, v)
                    self.end_headers()
                    return

            start = 0
            rng = self.headers.get("Range")
            if kind is None and rng and rng.startswith("bytes="):
                if_range = self.headers.get("If-Range")
                if if_range is None or if_range.strip() in (etag, modified):
                    first, _, last = rng[6:].partition("-")
                    if first.strip().isdigit() and last.strip() == "":
                        start = int(first)
                        if start >= size:
                            self.small(416, b"", [("Content-Range", "bytes */%d" % size)])
                            return

            status = 206 if start else 200
            state.record(self.entry(status, kind))
            self.send_response(status)
            for k, v in validators:
                self.send_header(k, v)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(size - start))
            if start:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
            self.end_headers()
            if not self.with_body:
                return
            with open(local, "rb") as f:
                f.seek(start)
                data = f.read()
            if kind == "cut":
                self.wfile.write(data[:len(data) // 2])
                self.cut()
            elif kind == "stall":
                self.wfile.write(data[:min(16, len(data) // 2)])
                self.wfile.flush()
                self.stall()
                self.cut()
            else:
                self.wfile.write(data)

        def cut(self):
            """Ends the connection at once, the rest of the body unsent."""
            self.close_connection = True
            try:
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

        def stall(self):
            """Sends nothing more until the client goes, or STALL_SECONDS."""
            end = time.monotonic() + STALL_SECONDS
            while time.monotonic() < end:
                readable, _, _ = select.select([self.connection], [], [], 0.1)
                if readable:
                    try:
                        if not self.connection.recv(1, socket.MSG_PEEK):
                            return
                    except OSError:
                        return
                    time.sleep(0.1)   # the client sent more (a pipelined request): keep stalling

    return Handler


def watch_stdin():
    """Ends the process when standard input closes: the test that started it has gone."""
    try:
        while sys.stdin.buffer.read(4096):
            pass
    except OSError:
        pass
    os._exit(0)


def main():
    ap = argparse.ArgumentParser(description="JRDB's member area on 127.0.0.1, for tests.")
    ap.add_argument("--root", required=True, help="the tree served under /member/")
    ap.add_argument("--faults", help="JSON file of faults, read at every request")
    ap.add_argument("--log", help="one JSON line per request is appended here")
    ap.add_argument("--lifetime", type=float, default=300, help="seconds before the server ends by itself")
    args = ap.parse_args()

    first = sys.stdin.buffer.readline().rstrip(b"\r\n")
    credentials = first if first else None

    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(State(args.root, credentials, args.faults, args.log)))
    server.daemon_threads = True
    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
