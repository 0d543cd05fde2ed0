#!/usr/bin/env python3
"""Static file server for URL-source tests, on 127.0.0.1 only.

Serves a folder; /redirect?to=URL answers 302 to URL (any scheme), so that redirects to
http, https and other schemes can be tested. /bytes?count=N answers N bytes, with a
Content-Length only when announce=1 is given, or the Content-Length M when length=M is given
(a body shorter than announced). /silent accepts the request and answers nothing for a minute;
/silent/NAME/... does so after creating the empty file NAME in the served folder.
/status/CODE/... answers the status CODE with an empty body.
/slow?mark=NAME trickles a byte a second for a
minute, after creating the empty file NAME in the served folder to show that it has begun.
POST /echo (and /echo/...) answers a multipart form as text: "field NAME=VALUE (TYPE)" per text
part, "(TYPE; ENCODING)" when the part names its transfer encoding, and
"file NAME FILENAME BYTES TYPE" per file part. With --cert/--key it speaks TLS.
"""
import argparse
import email.parser
import functools
import http.server
import os
import ssl
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        parsed = urllib.parse.urlparse(self.path)
        if parsed.path == "/redirect":
            target = urllib.parse.parse_qs(parsed.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if parsed.path == "/user-agent":
            body = (self.headers.get("User-Agent") or "").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if parsed.path == "/bytes":
            self.send_bytes(urllib.parse.parse_qs(parsed.query))
            return
        if parsed.path == "/slow":
            self.send_slowly(urllib.parse.parse_qs(parsed.query))
            return
        if parsed.path.startswith("/status/"):
            self.send_response(int(parsed.path.split("/")[2]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if parsed.path == "/silent" or parsed.path.startswith("/silent/"):
            mark = os.path.basename(parsed.path.split("/")[2]) if parsed.path.count("/") > 2 else ""
            if mark:
                open(os.path.join(self.directory, mark), "wb").close()
            time.sleep(60)
            self.close_connection = True
            return
        super().do_GET()

    def send_bytes(self, query):
        count = int(query.get("count", ["0"])[0])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if query.get("announce", ["0"])[0] == "1":
            self.send_header("Content-Length", str(count))
        elif "length" in query:
            self.send_header("Content-Length", query["length"][0])
        self.end_headers()
        block = b"x" * 65536
        try:
            while count > 0:
                self.wfile.write(block[: min(count, len(block))])
                count -= len(block)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client gave up, as it should past its limit
        self.close_connection = True

    def send_slowly(self, query):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        mark = os.path.basename(query.get("mark", [""])[0])
        if mark:
            open(os.path.join(self.directory, mark), "wb").close()
        try:
            for _ in range(60):
                self.wfile.write(b".")
                self.wfile.flush()
                time.sleep(1)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        self.close_connection = True

    def do_POST(self):
        path = urllib.parse.urlparse(self.path).path
        if path != "/echo" and not path.startswith("/echo/"):
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length") or 0)
        head = b"Content-Type: " + (self.headers.get("Content-Type") or "").encode() + b"\r\n\r\n"
        form = email.parser.BytesParser().parsebytes(head + self.rfile.read(length))
        lines = []
        for part in form.get_payload() if form.is_multipart() else []:
            name = part.get_param("name", header="content-disposition")
            data = part.get_payload(decode=True) or b""
            kind = part.get("Content-Type", "")
            if part.get("Content-Transfer-Encoding"):
                kind += "; " + part.get("Content-Transfer-Encoding")
            filename = part.get_filename()
            if filename is None:
                lines.append(f"field {name}={data.decode('utf-8')} ({kind})")
            else:
                lines.append(f"file {name} {filename} {len(data)} {kind}")
        body = "".join(line + "\n" for line in lines).encode()
        self.send_response(200 if lines else 400)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()
    handler = functools.partial(Handler, directory=a.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(a.cert, a.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
