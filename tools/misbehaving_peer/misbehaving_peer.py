#!/usr/bin/env python3
"""A TCP peer on loopback that misbehaves the way broken networks do.

  silent   accepts every connection, reads what comes and never answers
           (a dead SQL Server, a half-open firewall);
  trickle  reads the request, then sends an HTTP status line one byte every
           --interval seconds and never finishes it.

It listens on a loopback address only (127.0.0.1 unless --host), writes its port (and a newline) to --port-file
once listening, and ends by itself after --lifetime seconds."""
import argparse
import os
import socket
import threading
import time

STATUS_LINE = b"HTTP/1.1 200 OK\r\n"


def serve(conn, mode, interval, log):
    conn.settimeout(1.0)
    try:
        if mode == "trickle":
            try:
                conn.recv(65536)
            except socket.timeout:
                pass
            while True:
                for byte in STATUS_LINE[:-1]:
                    conn.sendall(bytes([byte]))
                    log("sent %r" % bytes([byte]))
                    time.sleep(interval)
        while True:
            try:
                if not conn.recv(65536):
                    return
            except socket.timeout:
                continue
    except OSError:
        pass
    finally:
        conn.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--mode", choices=["silent", "trickle"], required=True)
    parser.add_argument("--host", default="127.0.0.1", help="a loopback address (127.x.y.z)")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--interval", type=float, default=2.0)
    parser.add_argument("--log")
    args = parser.parse_args()

    lock = threading.Lock()

    def log(text):
        if args.log:
            with lock, open(args.log, "a") as f:
                f.write("%.3f %s\n" % (time.time(), text))

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if not args.host.startswith("127."):
        parser.error("--host must be a loopback address")
    listener.bind((args.host, args.port))
    listener.listen(16)
    listener.settimeout(0.5)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.replace(tmp, args.port_file)
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end:
        try:
            conn, peer = listener.accept()
        except socket.timeout:
            continue
        log("accepted %s:%d" % peer)
        threading.Thread(target=serve, args=(conn, args.mode, args.interval, log), daemon=True).start()
    log("lifetime over")
    os._exit(0)


if __name__ == "__main__":
    main()
