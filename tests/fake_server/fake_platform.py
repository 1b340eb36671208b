#!/usr/bin/env python3
"""Fake platform server for the shell's integration and end-to-end tests.

Serves HTTPS on loopback. Tests script the replies of paths through a small control API
and read back what was requested, so the code under test needs no hooks of its own.

Control API (same ports, paths under /__control/):
  POST /__control/script    {"method","path","status","headers","body"|"body_b64",
                             "head_delay_ms","body_stall_ms","content_length","raw_head"}
                            sets the reply for method+path (the query is not matched);
                            "raw_head" is sent as it stands right after the status line,
                            before any header of the server's own (folded lines included).
  POST /__control/reset     forgets scripts, recorded requests and reports.
  GET  /__control/requests  the recorded requests (everything outside /__control/ and /__report/).
  GET  /__control/reports/NAME?timeout_ms=N
                            waits up to N ms for reports posted to /__report/NAME.
  POST /__report/NAME       a test page reports what it saw (any origin may post).
Static files: GET /pages/... is served from --pages.
On start it prints one line "listening PORT PORT ..." with the bound ports.
"""
import argparse
import base64
import json
import mimetypes
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

STATE_LOCK = threading.Condition()
SCRIPTS = {}
REQUESTS = []
REPORTS = {}


def reset_state():
    with STATE_LOCK:
        SCRIPTS.clear()
        REQUESTS.clear()
        REPORTS.clear()
        STATE_LOCK.notify_all()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakePlatform/1"
    pages_dir = None

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, body=b"", content_type="application/json", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def _json(self, status, value):
        self._send(status, json.dumps(value).encode())

    def _cors(self):
        origin = self.headers.get("Origin")
        return {"Access-Control-Allow-Origin": origin or "*",
                "Access-Control-Allow-Headers": "*",
                "Access-Control-Allow-Methods": "GET, POST, OPTIONS"}

    def _record(self, body):
        try:
            text = body.decode("utf-8")
        except UnicodeDecodeError:
            text = None
        entry = {"method": self.command, "target": self.path, "path": urlsplit(self.path).path,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": text, "body_b64": base64.b64encode(body).decode(),
                 "port": self.server.server_address[1], "time": time.time()}
        with STATE_LOCK:
            REQUESTS.append(entry)
            STATE_LOCK.notify_all()

    def do_OPTIONS(self):
        self._send(204, extra=self._cors())

    def do_GET(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def do_HEAD(self):
        self._handle()

    def _handle(self):
        body = self._body()
        path = urlsplit(self.path).path
        if path.startswith("/__control/"):
            return self._control(path[len("/__control/"):], body)
        if path.startswith("/__report/"):
            name = path[len("/__report/"):]
            with STATE_LOCK:
                REPORTS.setdefault(name, []).append(body.decode("utf-8", "replace"))
                STATE_LOCK.notify_all()
            return self._send(204, extra=self._cors())
        self._record(body)
        with STATE_LOCK:
            script = SCRIPTS.get((self.command, path)) or SCRIPTS.get(("*", path))
        if script is not None:
            return self._scripted(script)
        if path.startswith("/pages/") and self.pages_dir:
            return self._static(path[len("/pages/"):])
        self._json(404, {"error": "not found"})

    def _static(self, relative):
        root = os.path.realpath(self.pages_dir)
        full = os.path.realpath(os.path.join(root, relative))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return self._json(404, {"error": "not found"})
        with open(full, "rb") as f:
            data = f.read()
        content_type = mimetypes.guess_type(full)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        self._send(200, data, content_type)

    def _scripted(self, script):
        time.sleep(script.get("head_delay_ms", 0) / 1000.0)
        if "body_b64" in script:
            data = base64.b64decode(script["body_b64"])
        else:
            data = script.get("body", "").encode("utf-8")
        status = script.get("status", 200)
        if "raw_head" in script:
            self.log_request(status)
            self.wfile.write(("HTTP/1.1 %d %s\r\n" % (status, self.responses.get(status, ("",))[0]))
                             .encode("latin-1") + script["raw_head"].encode("latin-1"))
        else:
            self.send_response(status)
        headers = {"Content-Type": "application/json"}
        headers.update(script.get("headers", {}))
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(script.get("content_length", len(data))))
        self.end_headers()
        stall = script.get("body_stall_ms", 0)
        if stall:
            half = len(data) // 2
            self.wfile.write(data[:half])
            self.wfile.flush()
            time.sleep(stall / 1000.0)
            try:
                self.wfile.write(data[half:])
            except OSError:
                pass
            self.close_connection = True
        elif self.command != "HEAD":
            self.wfile.write(data)

    def _control(self, what, body):
        if what == "script" and self.command == "POST":
            script = json.loads(body or b"{}")
            with STATE_LOCK:
                SCRIPTS[(script.get("method", "*"), script["path"])] = script
            return self._json(200, {"ok": True})
        if what == "reset" and self.command == "POST":
            reset_state()
            return self._json(200, {"ok": True})
        if what == "requests":
            with STATE_LOCK:
                return self._json(200, list(REQUESTS))
        if what.startswith("reports/"):
            name = what[len("reports/"):]
            query = parse_qs(urlsplit(self.path).query)
            timeout = int(query.get("timeout_ms", ["0"])[0]) / 1000.0
            deadline = time.monotonic() + timeout
            with STATE_LOCK:
                while not REPORTS.get(name) and time.monotonic() < deadline:
                    STATE_LOCK.wait(deadline - time.monotonic())
                found = list(REPORTS.get(name, []))
            return self._json(200 if found else 408, found)
        self._json(404, {"error": "unknown control"})


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Server6(Server):
    address_family = socket.AF_INET6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, action="append", default=[])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--pages")
    args = parser.parse_args()
    Handler.pages_dir = args.pages

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    servers, ports = [], []
    for port in args.port or [0]:
        server = Server(("127.0.0.1", port), Handler)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        bound = server.server_address[1]
        servers.append(server)
        ports.append(bound)
        try:  # "localhost" may resolve to ::1 first
            server6 = Server6(("::1", bound), Handler)
            server6.socket = context.wrap_socket(server6.socket, server_side=True)
            servers.append(server6)
        except OSError:
            pass
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("listening " + " ".join(str(p) for p in ports), flush=True)
    try:
        sys.stdin.read()  # ends when the test closes our standard input
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
