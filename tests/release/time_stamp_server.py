#!/usr/bin/env python3
"""A time-stamp server (RFC 3161) on loopback for the signing tests, answering with openssl ts.

    time_stamp_server.py FOLDER

FOLDER holds tsa.cnf, tsa-key.pem and tsa-cert.pem (made by the caller). Prints the port it
listens on, then serves until it is killed."""
import http.server
import os
import subprocess
import sys
import tempfile

folder = sys.argv[1]


class TimeStampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.TemporaryDirectory() as scratch:
            query_file = os.path.join(scratch, "query.tsq")
            reply_file = os.path.join(scratch, "reply.tsr")
            with open(query_file, "wb") as stream:
                stream.write(query)
            answered = subprocess.run(
                ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", query_file,
                 "-inkey", "tsa-key.pem", "-signer", "tsa-cert.pem", "-out", reply_file],
                cwd=folder, capture_output=True)
            if answered.returncode != 0:
                sys.stderr.write(answered.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            with open(reply_file, "rb") as stream:
                reply = stream.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *arguments):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampHandler)
print(server.server_address[1], flush=True)
server.serve_forever()
