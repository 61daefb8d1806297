#!/usr/bin/env python3
"""A SQL Server Browser stand-in on loopback UDP: answers the SQL Server
Resolution Protocol's CLNT_UCAST_INST (0x04, the instance's name, a zero byte)
with SVR_RESP (0x05, the size, "ServerName;...;InstanceName;...;tcp;<port>;;")
for the instances it is given, and nothing for any other, as the real one does.

  answer  --instance NAME=PORT (repeatable; PORT "-" for an instance without TCP/IP)
  silent  reads every question and never answers (a firewall that drops UDP 1434)

It binds 127.0.0.1 (UDP, --port, 0 for any free one), writes its port and a
newline to --port-file once bound, and ends by itself after --lifetime seconds."""
import argparse
import os
import socket
import struct
import time

CLNT_UCAST_INST = 0x04
SVR_RESP = 0x05


def answer_for(instances, server, question):
    if len(question) < 2 or question[0] != CLNT_UCAST_INST:
        return None
    wanted = question[1:].split(b"\x00", 1)[0].decode("ascii", "replace")
    for name, port in instances.items():
        if name.casefold() == wanted.casefold():
            text = "ServerName;%s;InstanceName;%s;IsClustered;No;Version;8.00.2039;" % (server, name)
            if port != "-":
                text += "tcp;%s;" % port
            text += "np;\\\\%s\\pipe\\MSSQL$%s\\sql\\query;;" % (server, name)
            data = text.encode("ascii")
            return bytes([SVR_RESP]) + struct.pack("<H", len(data)) + data
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--mode", choices=["answer", "silent"], required=True)
    parser.add_argument("--instance", action="append", default=[], help="NAME=PORT")
    parser.add_argument("--server", default="LMRSRV")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--log")
    args = parser.parse_args()
    instances = dict(item.split("=", 1) for item in args.instance)

    def log(text):
        if args.log:
            with open(args.log, "a") as f:
                f.write("%.3f %s\n" % (time.time(), text))

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", args.port))
    sock.settimeout(0.5)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % sock.getsockname()[1])
    os.replace(tmp, args.port_file)
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end:
        try:
            question, peer = sock.recvfrom(4096)
        except socket.timeout:
            continue
        except OSError:
            continue
        log("question %r from %s:%d" % (question[:64], peer[0], peer[1]))
        if args.mode == "silent":
            continue
        reply = answer_for(instances, args.server, question)
        if reply is not None:
            sock.sendto(reply, peer)
            log("answered %r" % reply[:80])
    log("lifetime over")


if __name__ == "__main__":
    main()
