#!/usr/bin/env python3
"""A local time-stamping server for test fixtures only, of both Authenticode kinds; the moment a
stamp carries is the last part of the address, in seconds since 1970:
  /legacy/<seconds>   the older kind (PKCS#9 countersignatures, osslsigncode -t): a PKCS#7
                      signature over the signature value it was sent, made by `openssl cms`
  /rfc3161/<seconds>  RFC 3161 (osslsigncode -ts): the reply of `openssl ts -reply`
Both are made under faketime, so a stamp can carry any moment, past ones included; a signing tool
needs no time-stamping options of its own.
Usage: timestamp-server.py TSA_CERT TSA_KEY TSA_CHAIN
Prints the port it listens on (127.0.0.1), then serves until killed."""
import base64
import http.server
import os
import subprocess
import sys
import tempfile

RFC3161_CONFIG = """[tsa]
default_tsa = test
[test]
serial = {folder}/serial
signer_cert = {cert}
signer_key = {key}
certs = {chain}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
"""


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


def run(moment, command):
    """Runs an openssl command at the given moment; its output, or its complaint as the failure."""
    done = subprocess.run(["faketime", "@" + moment] + command, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        kind, _, moment = self.path.strip("/").partition("/")
        if not moment.isdigit() or kind not in ("legacy", "rfc3161"):
            self.send_error(404)
            return
        try:
            answer = self.legacy(body, moment) if kind == "legacy" else self.rfc3161(body, moment)
        except (RuntimeError, ValueError) as e:
            sys.stderr.write(f"{e}\n")
            self.send_error(500)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream" if kind == "legacy" else "application/timestamp-reply")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def legacy(self, body, moment):
        value = signed_value(base64.b64decode(body))
        with tempfile.NamedTemporaryFile() as data:
            data.write(value)
            data.flush()
            signed = run(moment, ["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256",
                                  "-signer", self.server.cert, "-inkey", self.server.key, "-outform", "DER", "-in", data.name])
        return base64.b64encode(signed)

    def rfc3161(self, body, moment):
        with tempfile.TemporaryDirectory() as folder:
            query = os.path.join(folder, "query.tsq")
            config = os.path.join(folder, "tsa.cnf")
            with open(query, "wb") as f:
                f.write(body)
            with open(config, "w") as f:
                f.write(RFC3161_CONFIG.format(folder=folder, cert=self.server.cert, key=self.server.key,
                                              chain=self.server.chain))
            with open(os.path.join(folder, "serial"), "w") as f:
                f.write("01\n")
            return run(moment, ["openssl", "ts", "-reply", "-config", config, "-queryfile", query, "-out", "-"])

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.cert, server.key, server.chain = sys.argv[1], sys.argv[2], sys.argv[3]
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
