"""Holds N connections to the service, each from a loopback address of its own
(127.0.x.y), sending one byte of a request header every two seconds: the slow
clients of the benchmark. Prints "holding N" once all are connected and, when
ended with SIGTERM, "still held: K of N" (connections the server had not closed).

    slow_clients.py PORT N
"""
import signal
import socket
import sys
import time

port, count = int(sys.argv[1]), int(sys.argv[2])
clients = []
open_ = []
for i in range(count):
    s = socket.socket()
    s.bind(("127.0.%d.%d" % (1 + i // 250, 1 + i % 250), 0))
    s.settimeout(3)
    try:
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /Find.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
        open_.append(True)
    except OSError:
        open_.append(False)  # a server whose backlog is full does not even accept
    clients.append(s)
print("holding %d" % sum(open_), flush=True)

running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
while running:
    time.sleep(2)
    for i, s in enumerate(clients):
        if open_[i]:
            try:
                s.send(b"a")
            except OSError:
                open_[i] = False
# A connection the server closed reads as end of file.
for i, s in enumerate(clients):
    if open_[i]:
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                open_[i] = False
        except BlockingIOError:
            pass
        except OSError:
            open_[i] = False
print("still held: %d of %d" % (sum(open_), count), flush=True)
