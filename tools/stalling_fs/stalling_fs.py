#!/usr/bin/python3
"""A medium that stalls, for tests: a FUSE pass-through file system.

    stalling_fs.py BACKING MOUNTPOINT --stall-flag PATH --lifetime SECONDS

Mounts BACKING at MOUNTPOINT; every operation passes through to BACKING.
While the file PATH exists, every operation (getattr, readdir, open, read,
write, create, rename, flush, fsync, statfs, ...) blocks until PATH is
removed (polled every 50 ms): create PATH to make the medium stop answering,
remove it to let everything go on. FUSE runs multithreaded, so with PATH
absent a slow operation does not hold up others.

It is bounded: after SECONDS (or on SIGTERM, SIGINT or SIGHUP) it makes every
blocked operation fail with EIO, unmounts (lazily) and exits. Start it in the
background and stop it by its PID; `fusermount3 -u -z MOUNTPOINT` is the
fallback for a process that could not unmount. It prints
"stalling_fs: mounted MOUNTPOINT" once the mount answers (with PATH present
the mount point itself does not answer: read that line, or /proc/mounts,
instead of looking at MOUNTPOINT). Needs root (or /dev/fuse access) and
Debian's python3-fusepy.
"""
import argparse
import errno
import os
import signal
import subprocess
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

POLL_SECONDS = 0.05
JOIN_SECONDS = 5


class StallingFS(Operations):
    def __init__(self, backing, flag, mountpoint, ending):
        self.backing = os.path.realpath(backing)
        self.flag = flag
        self.mountpoint = mountpoint
        self.ending = ending

    def __call__(self, op, *args):
        # Mounting and unmounting themselves never stall.
        if op not in ("init", "destroy"):
            self._stall()
        return super().__call__(op, *args)

    def _stall(self):
        while os.path.lexists(self.flag):
            if self.ending.is_set():
                raise FuseOSError(errno.EIO)
            time.sleep(POLL_SECONDS)
        if self.ending.is_set():
            raise FuseOSError(errno.EIO)

    def _full(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def init(self, path):
        print("stalling_fs: mounted %s" % self.mountpoint, flush=True)

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._full(path), uid, gid)

    def getattr(self, path, fh=None):
        st = os.fstat(fh) if fh is not None else os.lstat(self._full(path))
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def mknod(self, path, mode, dev):
        os.mknod(self._full(path), mode, dev)

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def unlink(self, path):
        os.unlink(self._full(path))

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def link(self, target, source):
        os.link(self._full(source), self._full(target))

    def utimens(self, path, times=None):
        os.utime(self._full(path), times)

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._full(path), length)

    def open(self, path, flags):
        return os.open(self._full(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._full(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        # Each close of a descriptor flushes; the file's own stays open.
        os.close(os.dup(fh))

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def opendir(self, path):
        if not os.path.isdir(self._full(path)):
            raise FuseOSError(errno.ENOTDIR)
        return 0

    def releasedir(self, path, fh):
        return 0


def unmount(mountpoint):
    for command in (["fusermount3", "-u", "-z", mountpoint], ["umount", "-l", mountpoint]):
        try:
            if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=JOIN_SECONDS).returncode == 0:
                return True
        except (OSError, subprocess.TimeoutExpired):
            continue
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--stall-flag", required=True, help="while this file exists, every operation blocks")
    parser.add_argument("--lifetime", type=float, required=True, help="seconds until it unmounts and exits")
    args = parser.parse_args()
    if not os.path.isdir(args.backing):
        parser.error("no backing folder %s" % args.backing)
    if args.lifetime <= 0:
        parser.error("--lifetime must be positive")

    ending = threading.Event()
    # Installed before the mount, so FUSE keeps its hands off them.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: ending.set())

    fs = StallingFS(args.backing, os.path.abspath(args.stall_flag), args.mountpoint, ending)
    failure = []

    def serve():
        try:
            FUSE(fs, args.mountpoint, foreground=True, nothreads=False)
        except BaseException as e:  # reported below, from the main thread
            failure.append(e)
        ending.set()

    server = threading.Thread(target=serve, daemon=True)
    server.start()
    deadline = time.monotonic() + args.lifetime
    while not ending.is_set() and time.monotonic() < deadline:
        ending.wait(min(0.2, max(0.0, deadline - time.monotonic())))
    ending.set()
    unmounted = unmount(args.mountpoint)
    server.join(JOIN_SECONDS)
    if failure:
        print("stalling_fs: %s" % failure[0], file=sys.stderr)
        return 1
    if server.is_alive() and not unmounted:
        print("stalling_fs: could not unmount %s" % args.mountpoint, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
