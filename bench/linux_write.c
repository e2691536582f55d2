/* The Linux floor of the lesson write: one write() of as many bytes into a
   file of the same folder, timed from open to close. The bench starts it
   through Wine, which gives it no process handle, so it reports through a file
   that appears whole (renamed into place) once the time is known.
   Usage: linux_write BYTES TARGET RESULT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const size_t size = strtoul(argv[1], NULL, 10);
  unsigned char* bytes = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) return 1;
  memset(bytes, 0x5a, size);
  mprotect(bytes, size, PROT_READ);

  const double start = now_ms();
  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int ok = fd >= 0 && write(fd, bytes, size) == (ssize_t)size;
  if (fd >= 0 && close(fd) != 0) return 1;
  const double elapsed = now_ms() - start;
  unlink(argv[2]);
  if (!ok) return 1;

  char partial[4096];
  snprintf(partial, sizeof partial, "%s.partial", argv[3]);
  FILE* result = fopen(partial, "w");
  if (!result) return 1;
  fprintf(result, "%.3f\n", elapsed);
  if (fclose(result) != 0) return 1;
  return rename(partial, argv[3]) == 0 ? 0 : 1;
}
