#!/usr/bin/env python3
"""A local HTTPS download host for the tests (Python 3 standard library only).

Listens on 127.0.0.1 at a port the operating system picks (or the one --port names), with the certificate and key of the
test run (server.crt / server.key in --tls-dir; tests/support/run-isolated.sh makes them and has
the system bundle trust their authority inside its private mount namespace).

Everything goes through files in --state-dir, so the test drives the host without a network
round trip of its own:

  port          written once the host listens (holds the port number)
  plain-port    the port of the same host over plain HTTP (no TLS), written before port: what a
                redirect to an "http://" address reaches
  routes.json   read on every request; the test replaces it whole (write a temporary file, then
                rename) to change what is served
  requests.log  one line per GET request, the path exactly as it stood in the request line,
                written once its route is read, before the answer is sent

routes.json is {"routes": {PATH: ROUTE, ...}}. A request matches the route of its whole path
(query included) or else of its path without the query; anything else gets a 404. ROUTE members,
all optional:

  status            HTTP status (200)
  bodyFile          file whose bytes are the body (no body when absent); streamed from disk
  contentType       Content-Type header ("application/octet-stream")
  headers           object of further response headers
  announceLength    false: no Content-Length; the connection's end marks the body's end (true)
  closeAfterBytes   announce the full length, send only this many body bytes, then drop the
                    connection
  stallAfterBytes   announce the full length, send only this many body bytes, then send
                    nothing more and keep the connection open until the client goes away
  delayMs           wait this long before the status line
  trickleBytes      send the body in pieces of this many bytes ...
  trickleIntervalMs ... with this pause after each piece
  redirect          answer with a redirect to this address (absolute, or a path on this host)
                    and the status (302 unless status says otherwise)
  silent            true: read the request and answer nothing at all, keeping the connection
                    open until the client goes away

For a test program running under Wine, --dos-devices names the Wine prefix's dosdevices folder:
file names in routes.json that start with a drive letter ("C:\\...") are then Windows names, read
through the prefix's drive links.

The host ends by itself when the process that started it goes away.
"""

import argparse
import http.server
import json
import os
import re
import select
import socket
import ssl
import sys
import threading
import time

CHUNK = 64 * 1024


class State:
    def __init__(self, folder, dos_devices=None):
        self.folder = folder
        self.dos_devices = dos_devices
        self.routes_file = os.path.join(folder, "routes.json")
        self.log_file = os.path.join(folder, "requests.log")
        self.log_lock = threading.Lock()

    def routes(self):
        try:
            with open(self.routes_file, "r", encoding="utf-8") as f:
                return json.load(f).get("routes", {})
        except (OSError, ValueError):
            return {}

    def find_route(self, raw_path):
        routes = self.routes()
        if raw_path in routes:
            return routes[raw_path]
        return routes.get(raw_path.split("?", 1)[0])

    def local_file(self, name):
        """The file a route names, as this host opens it."""
        if self.dos_devices and re.match(r"^[A-Za-z]:\\", name):
            return os.path.join(self.dos_devices, name[0].lower() + ":", *name[3:].split("\\"))
        return name

    def record(self, raw_path):
        with self.log_lock:
            with open(self.log_file, "a", encoding="utf-8", newline="\n") as f:
                f.write(raw_path + "\n")
                f.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request per connection; a body without length ends at close
    server_version = "PlugDockTestHost/1"
    state = None  # set by main

    timeout = 60  # seconds a silent client may hold its connection
    dropped = False

    def handle(self):
        # The handshake runs in the request's own thread, so a stalled client blocks nobody else.
        if isinstance(self.connection, ssl.SSLSocket):
            try:
                self.connection.do_handshake()
            except (OSError, ssl.SSLError):
                return
        super().handle()

    def finish(self):
        try:
            super().finish()
            if not self.dropped and isinstance(self.connection, ssl.SSLSocket):
                # A clean TLS close (close_notify): where no length was announced, it is what
                # tells the client that the body is complete.
                self.connection.settimeout(2)
                self.connection.unwrap()
        except (OSError, ssl.SSLError, ValueError):
            pass

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))

    def do_GET(self):
        # The route is read before the request is logged: a test that sees the request and then
        # changes the route changes what later requests get, never this one.
        route = self.state.find_route(self.path)
        self.state.record(self.path)
        try:
            if route is None:
                self.answer_bytes(404, b"no such file on the test host", "text/plain")
            else:
                self.answer_route(route)
        except (OSError, ssl.SSLError):
            pass  # the client went away

    def answer_bytes(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer_route(self, route):
        delay = route.get("delayMs", 0)
        if delay > 0:
            time.sleep(delay / 1000.0)

        if route.get("silent"):
            self.hold_silently()
            return

        if "redirect" in route:
            self.send_response(route.get("status", 302))
            self.send_header("Location", route["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        body_file = route.get("bodyFile")
        body_file = self.state.local_file(body_file) if body_file else None
        size = os.path.getsize(body_file) if body_file else 0

        self.send_response(route.get("status", 200))
        self.send_header("Content-Type", route.get("contentType", "application/octet-stream"))
        if route.get("announceLength", True):
            self.send_header("Content-Length", str(size))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        self.end_headers()

        if body_file:
            self.send_body(body_file, route)

        if "closeAfterBytes" in route:
            self.drop_connection()
        elif "stallAfterBytes" in route:
            self.hold_silently()

    def send_body(self, body_file, route):
        limit = route.get("closeAfterBytes", route.get("stallAfterBytes"))
        piece = route.get("trickleBytes", 0) or CHUNK
        pause = route.get("trickleIntervalMs", 0) / 1000.0
        sent = 0
        with open(body_file, "rb") as f:
            while limit is None or sent < limit:
                wanted = piece if limit is None else min(piece, limit - sent)
                data = f.read(wanted)
                if not data:
                    break
                self.wfile.write(data)
                self.wfile.flush()
                sent += len(data)
                if pause > 0:
                    time.sleep(pause)

    def hold_silently(self):
        """Sends nothing more until the client closes its end (or the handler's time is up)."""
        self.dropped = True  # the body is not complete: no clean close either
        self.wfile.flush()
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.2)
            if readable:
                return  # the client closed the connection or gave up on it

    def drop_connection(self):
        self.dropped = True
        self.wfile.flush()
        self.close_connection = True
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that vanished mid-answer is part of the tests


def write_atomically(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls-dir", required=True)
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--port", type=int, default=0, help="0: a free port the system picks")
    parser.add_argument("--dos-devices", help="the Wine prefix's dosdevices folder, for Windows file names")
    args = parser.parse_args()

    sys.stderr = open(args.log, "a", buffering=1)
    Handler.state = State(args.state_dir, args.dos_devices)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.tls_dir, "server.crt"), os.path.join(args.tls_dir, "server.key"))

    server = Server(("127.0.0.1", args.port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    plain = Server(("127.0.0.1", 0), Handler)
    write_atomically(os.path.join(args.state_dir, "plain-port"), str(plain.server_address[1]))
    threading.Thread(target=plain.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    write_atomically(os.path.join(args.state_dir, "port"), str(server.server_address[1]))

    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
