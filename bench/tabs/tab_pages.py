"""Serves the tab benchmark's pages on loopback: a small start page and a
heavy page per tab (a table of 2,000 rows and 30 pictures of 400 x 300, each
picture different), all marked no-store so that no HTTP cache holds them."""
import http.server
import struct
import sys
import urllib.parse

START = (b"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Start</title></head>"
         b"<body>start</body></html>")


def heavy_page(tab):
    rows = "".join(f"<tr><td>{tab}</td><td>{i}</td><td>row {i} of the big table</td>"
                   f"<td>{i * 7 % 1000}</td><td>{'x' * (i % 40)}</td></tr>" for i in range(2000))
    pictures = "".join(f"<img src='/img?t={tab}&k={k}' width=400 height=300>" for k in range(30))
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Heavy {tab}</title></head>"
            f"<body>{pictures}<table border=1>{rows}</table></body></html>").encode()


def bmp(tab, k, width=400, height=300):
    """An uncompressed 24-bit BMP whose stripes depend on tab and k (height a
    multiple of 8)."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(2):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * (k + 1)) & 255, ((y * 128 + tab * 16) & 255), ((x + k * 13) & 255)))
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row) * 8)
    pixels = b"".join(rows[(y // 8) % 2] for y in range(height // 8))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


PICTURES = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/heavy":
            body, kind = heavy_page(int(query.get("t", 0))), "text/html; charset=utf-8"
        elif url.path == "/img":
            key = (int(query.get("t", 0)), int(query.get("k", 0)))
            if key not in PICTURES:
                PICTURES[key] = bmp(*key)
            body, kind = PICTURES[key], "image/bmp"
        elif url.path.startswith("/favicon"):
            body, kind = b"", "text/plain"
        else:
            body, kind = START, "text/html; charset=utf-8"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    print("serving", flush=True)
    server.serve_forever()
