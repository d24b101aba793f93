#!/usr/bin/env python3
"""tools/serve-web as a browser and a web host see it: its address line, MIME types, gzip only
when accepted, nothing outside its directory, and an end on SIGTERM or SIGINT."""

import gzip
import http.client
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import webharness  # noqa: E402

FILES = {
    "index.html": b"<!doctype html><title>t</title>" + b"x" * 2000,
    "tallyrex.js": b"console.log('hi');\n" * 100,
    "tallyrex.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 20,
    "manifest.webmanifest": b'{"name": "t"}',
    "icon.png": b"\x89PNG\r\n\x1a\n" + b"\0" * 100,
    "tallyrex.css": b"body { margin: 0 }\n",
    "sub/index.html": b"<p>sub</p>",
}


class ServeWeb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory(prefix="tallyrex-serve-web-")
        for name, body in FILES.items():
            path = os.path.join(cls.directory.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(body)
        with open(os.path.join(os.path.dirname(cls.directory.name), "outside-" + os.path.basename(cls.directory.name)), "wb"):
            pass
        cls.server = webharness.Server(cls.directory.name)
        cls.server.__enter__()
        cls.port = int(cls.server.url.rsplit(":", 1)[1].rstrip("/"))

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)
        os.remove(os.path.join(os.path.dirname(cls.directory.name), "outside-" + os.path.basename(cls.directory.name)))
        cls.directory.cleanup()

    def fetch(self, path, method="GET", encoding=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {"Accept-Encoding": encoding} if encoding is not None else {}
        connection.request(method, path, headers=headers)
        reply = connection.getresponse()
        body = reply.read()
        connection.close()
        return reply, body

    def test_types_and_bodies_plain_and_gzipped(self):
        cases = [
            ("/index.html", "text/html; charset=utf-8"),
            ("/tallyrex.js", "text/javascript; charset=utf-8"),
            ("/tallyrex.wasm", "application/wasm"),
            ("/manifest.webmanifest", "application/manifest+json"),
            ("/tallyrex.css", "text/css; charset=utf-8"),
        ]
        for path, mime in cases:
            with self.subTest(path=path):
                expected = FILES[path[1:]]
                reply, body = self.fetch(path, encoding="identity")
                self.assertEqual((reply.status, reply.getheader("Content-Type")), (200, mime))
                self.assertIsNone(reply.getheader("Content-Encoding"))
                self.assertEqual(body, expected)
                reply, body = self.fetch(path, encoding="gzip, deflate, br")
                self.assertEqual(reply.getheader("Content-Encoding"), "gzip")
                self.assertEqual(int(reply.getheader("Content-Length")), len(body))
                self.assertEqual(gzip.decompress(body), expected)
                self.assertIn("Accept-Encoding", reply.getheader("Vary"))

    def test_gzip_only_where_it_is_accepted_and_helps(self):
        for encoding in ("gzip;q=0", "br", ""):
            with self.subTest(encoding=encoding):
                reply, body = self.fetch("/tallyrex.js", encoding=encoding)
                self.assertIsNone(reply.getheader("Content-Encoding"))
                self.assertEqual(body, FILES["tallyrex.js"])
        reply, body = self.fetch("/icon.png", encoding="gzip")
        self.assertIsNone(reply.getheader("Content-Encoding"), "a PNG is compressed already")
        self.assertEqual(body, FILES["icon.png"])

    def test_folders_and_missing_files(self):
        reply, body = self.fetch("/", encoding="identity")
        self.assertEqual((reply.status, body), (200, FILES["index.html"]))
        reply, body = self.fetch("/sub/?x=1", encoding="identity")
        self.assertEqual((reply.status, body), (200, FILES["sub/index.html"]))
        self.assertEqual(self.fetch("/missing.js")[0].status, 404)

    def test_nothing_outside_the_directory(self):
        outside = "outside-" + os.path.basename(self.directory.name)
        for path in (f"/../{outside}", f"/%2e%2e/{outside}", f"/sub/../../{outside}", "/..%2f" + outside):
            with self.subTest(path=path):
                self.assertIn(self.fetch(path)[0].status, (400, 404))

    def test_head_has_the_length_and_no_body(self):
        reply, body = self.fetch("/tallyrex.wasm", method="HEAD", encoding="identity")
        self.assertEqual((reply.status, int(reply.getheader("Content-Length")), body),
                         (200, len(FILES["tallyrex.wasm"]), b""))


class Ending(unittest.TestCase):
    def test_ends_on_sigterm_and_sigint(self):
        with tempfile.TemporaryDirectory(prefix="tallyrex-serve-web-") as directory:
            for signum in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(signal=signum):
                    process = subprocess.Popen([sys.executable, webharness.SERVE_WEB, directory],
                                               stdout=subprocess.PIPE, text=True)
                    line = process.stdout.readline()
                    self.assertRegex(line, r"^http://127\.0\.0\.1:\d+/\n$")
                    process.send_signal(signum)
                    self.assertEqual(process.wait(timeout=10), 0)
                    process.stdout.close()

    def test_refuses_what_is_no_directory(self):
        result = subprocess.run([sys.executable, webharness.SERVE_WEB, "/nonexistent/tallyrex-web"],
                                capture_output=True, text=True, timeout=10)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not a directory", result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
