#!/usr/bin/python3
"""A source for an Icecast mount that plays Ogg files one after the other, as one chained stream.

    ogg_source.py HOST PORT MOUNT PASSWORD SECONDS FILE...

Each FILE (an Ogg Opus file of SECONDS seconds, with its own TITLE and ARTIST tags) is sent at the
pace of its sound, the files in a loop, over one connection (HTTP PUT, as Icecast 2.4 takes it), so
that listeners hear a song change with new tags every SECONDS seconds: what a station that sends
Ogg does, and what ffmpeg, which writes all its input as one logical stream with one set of tags,
cannot be made to do. Ends when its standard input closes, or when the server goes.
"""
import base64
import socket
import sys
import threading
import time

host, port, mount, password, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], float(sys.argv[5])
files = [open(name, "rb").read() for name in sys.argv[6:]]


def main():
    threading.Thread(target=lambda: (sys.stdin.read(), sys.exit(0)), daemon=True).start()
    sock = socket.create_connection((host, port))
    auth = base64.b64encode(("source:" + password).encode()).decode()
    sock.sendall(("PUT %s HTTP/1.1\r\nHost: %s:%d\r\nAuthorization: Basic %s\r\nContent-Type: audio/ogg\r\n"
                  "Ice-Name: Quenlo Test Radio Opus\r\nIce-Public: 0\r\n\r\n" % (mount, host, port, auth)).encode())
    answer = sock.recv(4096)
    if b" 200 " not in answer.split(b"\r\n")[0]:
        sys.stderr.write("ogg_source: %r\n" % answer[:200])
        return 1
    sys.stdout.write("STREAMING\n")
    sys.stdout.flush()
    start = time.monotonic()
    sent_seconds = 0.0
    while True:
        for data in files:
            step = max(1, len(data) // int(seconds * 10))
            for k in range(0, len(data), step):
                # Half a second ahead of the clock, as a source's own buffer would be.
                due = start + sent_seconds + seconds * k / len(data) - 0.5
                delay = due - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                sock.sendall(data[k:k + step])
            sent_seconds += seconds


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BrokenPipeError, ConnectionResetError, OSError):
        sys.exit(0)
