#!/usr/bin/python3
"""A FUSE folder whose files fail as a network share's can: "direction"
reads as "old\\n", "unreadable" fails every read, every close fails after
its writes were taken.    faulty_folder.py MOUNT_POINT (until unmounted)"""
import errno
import stat
import sys

from fusepy import FUSE, FuseOSError, Operations


class FaultyFolder(Operations):
    files = {"/direction": b"old\n", "/unreadable": b"bytes nobody gets\n"}

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path not in self.files:
            raise FuseOSError(errno.ENOENT)
        return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(self.files[path]))

    def create(self, path, mode, fi=None):
        self.files[path] = b""
        return 0

    def read(self, path, size, offset, fh):
        if path == "/unreadable":
            raise FuseOSError(errno.EIO)
        return self.files[path][offset:offset + size]

    def write(self, path, data, offset, fh):
        self.files[path] = self.files[path][:offset] + data
        return len(data)

    def flush(self, path, fh):
        raise FuseOSError(errno.EIO)

    def unlink(self, path):
        del self.files[path]

    def rename(self, old, new):
        self.files[new] = self.files.pop(old)


FUSE(FaultyFolder(), sys.argv[1], foreground=True)
