#!/usr/bin/env python3
"""A throwaway RFC 3161 time-stamp server on the loopback interface, for the signing
tests: each POSTed request is answered by `openssl ts -reply` with the keys of FOLDER
(tsa.cnf, tsa.pem, tsa.key, made by make_test_tsa in release-lib.sh).

  tsa_server.py FOLDER PORT-FILE
      listens on 127.0.0.1 at a free port, writes the port to PORT-FILE, and answers
      until it is ended; each request is counted in FOLDER/requests.log
"""
import http.server
import os
import subprocess
import sys
import tempfile

folder, port_file = os.path.abspath(sys.argv[1]), sys.argv[2]


class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory(dir=folder) as work:
            request = os.path.join(work, "request.tsq")
            reply = os.path.join(work, "reply.tsr")
            with open(request, "wb") as f:
                f.write(query)
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", request, "-out", reply],
                cwd=folder, capture_output=True, text=True)
            if result.returncode != 0:
                self.send_error(500, result.stderr.strip()[:200])
                return
            with open(reply, "rb") as f:
                body = f.read()
        with open(os.path.join(folder, "requests.log"), "a", encoding="utf-8") as log:
            log.write(f"{len(query)} bytes answered\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimeStamps)
with open(port_file + ".new", "w", encoding="utf-8") as f:
    f.write(f"{server.server_address[1]}\n")
os.replace(port_file + ".new", port_file)
server.serve_forever()
