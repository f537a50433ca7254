// The small programs the fault walker is tried on, with nothing of Murmela's in them.
//   fault_probe three <folder> [threads]
//       writes a, b and c in <folder> (each an open that creates, then a write), one after another
//       or each from a thread of its own, and prints "<name> ok" or "<name> <step> failed: <errno>"
//   fault_probe save <file> <text> planted|mended|boastful
//       adds <text> as a line of the JSON list in <file>: "planted" rewrites the file in place and
//       ignores what fails, losing the list on a failed write; "mended" writes a copy beside it,
//       syncs it, renames it over the file and prints "NOTICE: not saved" when a step fails;
//       "boastful" does as "mended" but says "NOTICE: saved" when a step fails
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct Job
{
    char path[4096];
    char result[4200];
};

static void writeOne(struct Job *job, const char *name)
{
    const int fd = open(job->path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        snprintf(job->result, sizeof job->result, "%s open failed: %s", name, strerrorname_np(errno));
        return;
    }
    const char text[] = "three files\n";
    if (write(fd, text, sizeof text - 1) != (ssize_t)(sizeof text - 1))
        snprintf(job->result, sizeof job->result, "%s write failed: %s", name, strerrorname_np(errno));
    else
        snprintf(job->result, sizeof job->result, "%s ok", name);
    close(fd);
}

static struct Job g_jobs[3];
static const char *const g_names[3] = {"a", "b", "c"};

static void *runJob(void *index)
{
    const long i = (long)index;
    writeOne(&g_jobs[i], g_names[i]);
    return NULL;
}

static int three(const char *folder, int threaded)
{
    pthread_t threads[3];
    for (long i = 0; i < 3; ++i) {
        snprintf(g_jobs[i].path, sizeof g_jobs[i].path, "%s/%s", folder, g_names[i]);
        if (threaded)
            pthread_create(&threads[i], NULL, runJob, (void *)i);
        else
            runJob((void *)i);
    }
    for (int i = 0; threaded && i < 3; ++i)
        pthread_join(threads[i], NULL);
    for (int i = 0; i < 3; ++i)
        printf("%s\n", g_jobs[i].result);
    return 0;
}

// The list's lines without its closing bracket, read into `kept`.
static size_t readList(const char *file, char *kept, size_t size)
{
    size_t length = 0;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t got;
        while (length < size - 1 && (got = read(fd, kept + length, size - 1 - length)) > 0)
            length += (size_t)got;
        close(fd);
    }
    kept[length] = '\0';
    char *end = strrchr(kept, ']');
    if (!end)
        return 0;
    *end = '\0';
    while (end > kept && (end[-1] == '\n' || end[-1] == ' '))
        *--end = '\0';
    return (size_t)(end - kept);
}

static int writeAll(int fd, const char *text, size_t length)
{
    return write(fd, text, length) == (ssize_t)length;
}

static int save(const char *file, const char *text, int mended, int boastful)
{
    static char list[1 << 16];
    static char written[(1 << 16) + 4096];
    const size_t length = readList(file, list, sizeof list);
    const int empty = length <= 1;
    snprintf(written, sizeof written, "%s%s\n\"%s\"\n]\n", empty ? "[" : list, empty ? "" : ",", text);
    if (!mended) {
        const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)writeAll(fd, written, strlen(written));
            close(fd);
        }
        return 0;
    }
    char copy[4200];
    snprintf(copy, sizeof copy, "%s.new", file);
    const int fd = open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int saved = fd >= 0 && writeAll(fd, written, strlen(written)) && fsync(fd) == 0;
    if (fd >= 0)
        saved = close(fd) == 0 && saved;
    saved = saved && rename(copy, file) == 0;
    if (!saved) {
        unlink(copy);
        printf(boastful ? "NOTICE: saved\n" : "NOTICE: not saved\n");
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "three") == 0)
        return three(argv[2], argc >= 4 && strcmp(argv[3], "threads") == 0);
    if (argc == 5 && strcmp(argv[1], "save") == 0)
        return save(argv[2], argv[3], strcmp(argv[4], "planted") != 0, strcmp(argv[4], "boastful") == 0);
    fprintf(stderr, "usage: fault_probe three <folder> [threads] | save <file> <text> planted|mended|boastful\n");
    return 2;
}
