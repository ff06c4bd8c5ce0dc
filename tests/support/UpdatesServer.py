#!/usr/bin/env python3
"""A small HTTPS update server for the tests of the update check.

    UpdatesServer.py CONFIG CERT KEY PORTFILE

Listens on 127.0.0.1 (a free port, written to PORTFILE once it listens) and answers the
update check's two requests. CONFIG is a JSON file read again for every request, so a test
changes the server's behaviour between runs:

    dir           folder of the files offered for download
    check         the answer to act=Check
    chunked       send the check answer in chunked transfer coding
    stall_check   send the check answer's headers, then nothing
    block         at most this many bytes per download answer
    download      "normal", "404", "error" (an ERROR answer), "extra" (more bytes than the
                  file holds from the offset) or "stall" (a few bytes, then nothing)
    stall_seconds how long a stalled answer waits before it ends
    log           file every request's path is appended to
"""
import http.server
import json
import os
import ssl
import sys
import time
import urllib.parse


def main():
    config_path, cert, key, port_file = sys.argv[1:5]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def answer(self, status, body, chunked=False):
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                half = len(body) // 2
                for part in (body[:half], body[half:]):
                    if part:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            self.wfile.flush()

        def stall(self, cfg, first):
            self.send_response(200)
            self.send_header("Content-Length", str(len(first) + 1000))
            self.end_headers()
            self.wfile.write(first)
            self.wfile.flush()
            time.sleep(float(cfg.get("stall_seconds", 5)))
            self.close_connection = True

        def do_GET(self):
            with open(config_path) as f:
                cfg = json.load(f)
            if cfg.get("log"):
                with open(cfg["log"], "a") as f:
                    f.write(self.path + "\n")
            url = urllib.parse.urlparse(self.path)
            query = urllib.parse.parse_qs(url.query)
            act = query.get("act", [""])[0]
            if url.path != "/Updates/" or act not in ("Check", "Download"):
                return self.answer(404, b"not found")
            if act == "Check":
                if cfg.get("stall_check"):
                    return self.stall(cfg, b"")
                return self.answer(200, cfg.get("check", "").encode(), cfg.get("chunked", False))
            mode = cfg.get("download", "normal")
            if mode == "404":
                return self.answer(404, b"<html>not found</html>")
            if mode == "error":
                return self.answer(200, b"ERROR=Download not available")
            name = os.path.basename(query.get("FileName", [""])[0])
            offset = int(query.get("Offset", ["0"])[0])
            try:
                with open(os.path.join(cfg["dir"], name), "rb") as f:
                    data = f.read()
            except OSError:
                return self.answer(200, b"ERROR=No such file")
            block = data[offset:offset + int(cfg.get("block", 1 << 30))]
            if mode == "extra":
                block = data[offset:] + b"x" * 100
            if mode == "stall":
                return self.stall(cfg, block[:10])
            self.answer(200, block)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
