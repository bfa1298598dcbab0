"""Serves the built site (build-web/site) on 127.0.0.1, as a static web server would: the files
with their types, gzip-compressed for a browser that accepts it, revalidated on every load so
that a rebuilt site is seen at once.

    python3 web/serve.py SITE_DIR [--port N]

Prints the address on its first line, then serves until stopped. The browser tests start it
the same way, on a free port (--port 0, the default)."""

import argparse
import email.utils
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
}


class Site:
    """The files of one folder, and their gzip forms, made once for each version of a file."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.compressed = {}
        self.lock = threading.Lock()

    def path_of(self, url_path):
        """The file a URL path names inside the site, or None: nothing outside it is served."""
        path = urllib.parse.unquote(url_path.split("?", 1)[0].split("#", 1)[0])
        if path.endswith("/"):
            path += "index.html"
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if os.path.commonpath([full, self.root]) != self.root or not os.path.isfile(full):
            return None
        return full

    def gzipped(self, path, stat):
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self.lock:
            if key not in self.compressed:
                with open(path, "rb") as file:
                    self.compressed[key] = gzip.compress(file.read(), compresslevel=9, mtime=0)
            return self.compressed[key]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = None
    quiet = False

    def do_GET(self):
        self.respond(with_body=True)

    def do_HEAD(self):
        self.respond(with_body=False)

    def respond(self, with_body):
        path = self.site.path_of(self.path)
        if path is None:
            self.send_error(404)
            return
        stat = os.stat(path)
        tag = '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        extension = os.path.splitext(path)[1]
        accepts_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if accepts_gzip and extension != ".png":
            body = self.site.gzipped(path, stat)
        else:
            with open(path, "rb") as file:
                body = file.read()
            accepts_gzip = False
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        if accepts_gzip:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if with_body:
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                # The browser went away (a page closed mid-download): nothing to tell.
                self.close_connection = True

    def log_message(self, format, *args):
        if not self.quiet:
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), format % args))


def make_server(root, port=0, quiet=False):
    """A server of the folder `root` on 127.0.0.1 (port 0: a free one; its server_address
    holds the port)."""
    handler = type("SiteHandler", (Handler,), {"site": Site(root), "quiet": quiet})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    return server


def start(root, port=0, quiet=False):
    """make_server's server, serving on a thread of its own until its shutdown()."""
    server = make_server(root, port, quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description="Serve the built site on 127.0.0.1.")
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    if not os.path.isfile(os.path.join(options.site, "index.html")):
        sys.exit("serve.py: %s has no index.html (run scripts/web first)" % options.site)
    try:
        server = make_server(options.site, options.port)
    except OSError as error:
        sys.exit("serve.py: cannot serve on 127.0.0.1:%d: %s" % (options.port, error.strerror))
    print("Serving the demo at http://127.0.0.1:%d/ (Ctrl+C stops)" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
