#!/usr/bin/python3
"""A small HTTP server of the tests' own that plays an internet radio station, well or badly.

    radio_server.py MP3FILE [CERT KEY]

It listens on a free port of 127.0.0.1, prints "PORT <n>" once it does (and, given a certificate
and its key, "TLSPORT <n>" for the same answers over TLS on a second port), and then one line per
request ("GET <path>"). Every answer is chosen by the path asked for:

  /station.mp3     the MP3 file in a loop at its own pace (16,000 bytes a second: 128 kbit/s),
                   with icy-name "Test Station" and, when asked for (Icy-MetaData: 1), ICY titles
                   that change every two seconds: "Artist 1 - Song 1", "Artist 2 - Song 2", ...
  /drop.mp3        as /station.mp3, but the first two connections end after two seconds
  /dies.mp3        two seconds of the station, then every later request is refused (404)
  /missing         404 Not Found
  /hang            reads the request and never answers
  /silent          answers the headers of an MP3 station, then sends nothing
  /trickle         the headers, then one byte of the MP3 a second
  /noise           random bytes as audio/mpeg, without end, as fast as the reader takes them
  /flood.mp3       the MP3 file in a loop without end, as fast as the reader takes it
  /bigmeta.mp3     the station with ICY metadata blocks of 4,080 bytes holding NULs, control
                   characters and bytes that are not UTF-8
  /bighead.mp3     a megabyte of headers before the station
  /loop            a redirect to itself, without end
  /tofile          a redirect to file:///etc/passwd
"""
import os
import socket
import ssl
import socketserver
import sys
import threading
import time

MP3 = open(sys.argv[1], "rb").read()
BYTES_PER_SECOND = 16000
META_INTERVAL = 8000
lock = threading.Lock()
counts = {}


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def meta_block(text):
    body = text.encode("utf-8", "surrogateescape")
    body = body[: 255 * 16]
    padded = body + b"\0" * (-len(body) % 16)
    return bytes([len(padded) // 16]) + padded


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            data += chunk
        lines = data.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ") if lines and lines[0] else ["", ""]
        headers = {}
        for line in lines[1:]:
            if ":" in line:
                key, value = line.split(":", 1)
                headers[key.strip().lower()] = value.strip()
        return (parts[1] if len(parts) > 1 else ""), headers

    def send(self, data):
        self.request.sendall(data)

    def headers(self, icy, extra=b""):
        head = (b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test Station\r\n"
                b"icy-genre: Test\r\nCache-Control: no-cache\r\n")
        if icy:
            head += b"icy-metaint: %d\r\n" % META_INTERVAL
        self.send(head + extra + b"\r\n")

    def station(self, icy, seconds=None, title=None):
        """The MP3 in a loop at its pace; ICY blocks every META_INTERVAL bytes when icy."""
        start = time.monotonic()
        sent = 0
        place = 0
        # A second at once, as a station's burst on connect, then at the pace of the sound.
        burst = BYTES_PER_SECOND
        while seconds is None or time.monotonic() - start < seconds:
            due = burst + (time.monotonic() - start) * BYTES_PER_SECOND
            if sent >= due:
                time.sleep(0.02)
                continue
            room = META_INTERVAL - (sent % META_INTERVAL) if icy else 4000
            size = min(room, 4000)
            chunk = bytearray()
            while len(chunk) < size:
                take = MP3[place: place + size - len(chunk)]
                chunk += take
                place = (place + len(take)) % len(MP3)
            self.send(bytes(chunk))
            sent += size
            if icy and sent % META_INTERVAL == 0:
                if title is not None:
                    text = title
                else:
                    n = int((time.monotonic() - start) // 2) + 1
                    text = "StreamTitle='Artist %d - Song %d';" % (n, n)
                self.send(meta_block(text))

    def handle(self):
        try:
            path, headers = self.read_request()
            say("GET " + path)
            with lock:
                counts[path] = counts.get(path, 0) + 1
                count = counts[path]
            icy = headers.get("icy-metadata") == "1"
            if path == "/station.mp3":
                self.headers(icy)
                self.station(icy)
            elif path == "/drop.mp3":
                self.headers(icy)
                self.station(icy, seconds=2 if count <= 2 else None)
            elif path == "/dies.mp3":
                if count > 1:
                    self.send(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                    return
                self.headers(icy)
                self.station(icy, seconds=2)
            elif path == "/missing":
                self.send(b"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nnot here\n")
            elif path == "/hang":
                while self.request.recv(4096):
                    pass
            elif path == "/silent":
                self.headers(False)
                while self.request.recv(4096):
                    pass
            elif path == "/trickle":
                self.headers(False)
                for byte in MP3:
                    self.send(bytes([byte]))
                    time.sleep(1)
            elif path == "/noise":
                self.headers(False)
                block = os.urandom(65536)
                while True:
                    self.send(block)
            elif path == "/flood.mp3":
                self.headers(False)
                while True:
                    self.send(MP3)
            elif path == "/bigmeta.mp3":
                self.headers(True)
                title = ("StreamTitle='Evil\0Title \x01\x1b[31m \udcff\udcfe" + "x" * 5000 + "';")
                self.station(True, title=title)
            elif path == "/bighead.mp3":
                junk = b"".join(b"X-Junk-%d: %s\r\n" % (k, b"j" * 1000) for k in range(1000))
                self.headers(False, junk)
                self.station(False)
            elif path == "/loop":
                self.send(b"HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n")
            elif path == "/tofile":
                self.send(b"HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n")
            else:
                self.send(b"HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, socket.timeout, OSError):
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsServer(Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, address = super().get_request()
        sock.settimeout(10)
        try:
            return self.context.wrap_socket(sock, server_side=True), address
        except (ssl.SSLError, OSError):
            sock.close()
            raise OSError("handshake failed")


def main():
    server = Server(("127.0.0.1", 0), Handler)
    ports = "PORT %d" % server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        tls = TlsServer(("127.0.0.1", 0), Handler, context)
        ports += "\nTLSPORT %d" % tls.server_address[1]
        threading.Thread(target=tls.serve_forever, daemon=True).start()
    say(ports)
    # Ends with the test that started it: its standard input closes.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
