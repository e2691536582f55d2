// Preloaded into the packer under test (LD_PRELOAD), to do at a known moment
// what a hostile world can do at any moment:
//   PACK_CUT=PATH        the first read or mapping of PATH cuts it to half its size first;
//   PACK_SIGNAL=N        the first write of 64 KiB or more raises signal N first;
//   PACK_NO_TMPFILE=1    the folder refuses unnamed files, as some file systems do.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static void CutOnce(int fd) {
  static int done;
  const char* path = getenv("PACK_CUT");
  struct stat opened, named;
  if (done || !path || fd < 0 || fstat(fd, &opened) != 0 || stat(path, &named) != 0) return;
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return;
  done = 1;
  if (truncate(path, opened.st_size / 2) != 0) abort();
}

ssize_t read(int fd, void* buffer, size_t size) {
  static ssize_t (*real)(int, void*, size_t);
  if (!real) real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  CutOnce(fd);
  return real(fd, buffer, size);
}

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) {
  static void* (*real)(void*, size_t, int, int, int, off_t);
  if (!real) real = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
  CutOnce(fd);
  return real(address, size, protection, flags, fd, offset);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  static int raised;
  if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const char* signal_number = getenv("PACK_SIGNAL");
  if (signal_number && size >= 65536 && !raised) {
    raised = 1;
    raise(atoi(signal_number));
  }
  return real(fd, buffer, size);
}

static int OpenThrough(const char* name, const char* path, int flags, va_list rest) {
  int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
  if ((flags & O_TMPFILE) == O_TMPFILE && getenv("PACK_NO_TMPFILE")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(path, flags, (mode_t)((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, int) : 0));
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = OpenThrough("open", path, flags, rest);
  va_end(rest);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = OpenThrough("open64", path, flags, rest);
  va_end(rest);
  return fd;
}
