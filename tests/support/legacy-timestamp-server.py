#!/usr/bin/env python3
"""A local time-stamping server of the older Authenticode kind (PKCS#9 countersignatures), for
test fixtures only. It answers each request with a PKCS#7 signature over the signature value it
was sent, made by `openssl cms` under faketime so the stamp carries the given moment.
Usage: legacy-timestamp-server.py TSA_CERT TSA_KEY "YYYY-MM-DD HH:MM:SS"
Prints the port it listens on (127.0.0.1), then serves until killed."""
import base64
import http.server
import subprocess
import sys
import tempfile


def der_children(data):
    """The elements directly inside one DER-encoded constructed value."""
    items, pos = [], 0
    while pos < len(data):
        tag = data[pos]
        length = data[pos + 1]
        pos += 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[pos:pos + count], "big")
            pos += count
        items.append((tag, data[pos:pos + length]))
        pos += length
    return items


def signed_value(request_der):
    """TimeStampRequest ::= SEQUENCE { type OID, [attributes], ContentInfo { data OID, [0] { OCTET STRING } } }"""
    (_, request), = der_children(request_der)
    _, content_info = der_children(request)[-1]
    _, explicit = der_children(content_info)[1]
    (_, value), = der_children(explicit)
    return value


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        value = signed_value(base64.b64decode(body))
        with tempfile.NamedTemporaryFile() as data:
            data.write(value)
            data.flush()
            signed = subprocess.run(
                ["faketime", self.server.moment, "openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap",
                 "-md", "sha256", "-signer", self.server.cert, "-inkey", self.server.key, "-outform", "DER",
                 "-in", data.name], check=True, capture_output=True).stdout
        answer = base64.b64encode(signed)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.cert, server.key, server.moment = sys.argv[1], sys.argv[2], sys.argv[3]
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
