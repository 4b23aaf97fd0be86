// A file system of one file that stops answering part-way through, as a
// network share does when its server goes away: it serves SOURCE as
// MOUNTPOINT/NAME, and every read that reaches past STALL_AT bytes waits,
// deaf to the reader's signals as a hard-mounted share is, until this
// program is told to end (SIGTERM): then it fails with an I/O error. With
// STALL_AT -1, even looking the file up waits so.
//
//   stalling_fs SOURCE NAME STALL_AT MOUNTPOINT
//
// Runs in the foreground, single-threaded; it prints "stalled" on standard
// error the first time it stalls.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <fuse_lowlevel.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* source;
static char file_path[4096];
static off_t stall_at;
static int source_fd = -1;

// The share has gone: nothing comes back until we are told to end (FUSE's
// own handler of SIGTERM marks the session, and wakes us).
static int stall(void) {
    static int told = 0;
    if (!told) {
        told = 1;
        fprintf(stderr, "stalled\n");
    }
    struct fuse_session* session = fuse_get_session(fuse_get_context()->fuse);
    while (!fuse_session_exited(session))
        pause();
    return -EIO;
}

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    if (stall_at < 0 && strcmp(path, file_path) == 0) return stall();
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, file_path) != 0) return -ENOENT;
    struct stat real;
    if (fstat(source_fd, &real) != 0) return -errno;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = real.st_size;
    return 0;
}

static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0) return -ENOENT;
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, file_path + 1, NULL, 0, 0);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi) {
    if (strcmp(path, file_path) != 0) return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    fi->direct_io = 1; // every read reaches us: nothing is served from the page cache
    return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    if (offset + (off_t)size > stall_at) return stall();
    const ssize_t n = pread(source_fd, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readdir = fs_readdir,
    .open = fs_open,
    .read = fs_read,
};

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: stalling_fs SOURCE NAME STALL_AT MOUNTPOINT\n");
        return 2;
    }
    source = argv[1];
    snprintf(file_path, sizeof file_path, "/%s", argv[2]);
    stall_at = (off_t)strtoll(argv[3], NULL, 10);
    source_fd = open(source, O_RDONLY);
    if (source_fd < 0) {
        perror(source);
        return 1;
    }
    char* fuse_argv[] = {argv[0], "-f", "-s", "-o", "ro,default_permissions,allow_other", argv[4],
                         NULL};
    return fuse_main(6, fuse_argv, &operations, NULL);
}
