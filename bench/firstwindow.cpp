// Times a program from its start to its first top-level window being mapped on
// the X display, and reports its peak memory.
//
//   firstwindow [--dir <folder>] [--settle <ms>] [--timeout <s>] -- <program> [<arg>]...
//
// Watches the root window for child windows being mapped, starts the program
// in the folder, and takes the first window mapped that the program owns (by
// _NET_WM_PID) and that is not a pop-up. It then lets the program run for the
// settle time (so the first paint is in the peak memory too), kills it and
// reads its peak resident size from wait4. Prints one line:
//
//   <milliseconds to the first window> <peak resident size in KiB> <CPU milliseconds>
//
// The CPU time (user and system, up to the kill) is what the start-up and the
// first paint cost the program itself, and is less disturbed than the elapsed
// time when other work shares the machine.
//
// Exit status 0, or 1 when the program ended or the time ran out before a
// window appeared.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The process id a window carries in _NET_WM_PID, or -1.
long windowPid(Display *dpy, Window w, Atom netWmPid)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// Errors about windows that vanished between their map and our question are
// expected; anything else is reported.
int onXError(Display *, XErrorEvent *e)
{
    if (e->error_code != BadWindow)
        std::fprintf(stderr, "firstwindow: X error %d\n", e->error_code);
    return 0;
}

[[noreturn]] void usage(const char *self)
{
    std::fprintf(stderr,
                 "usage: %s [--dir <folder>] [--settle <ms>] [--timeout <s>] -- <program> [<arg>]...\n",
                 self);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    const char *dir = nullptr;
    int settleMs = 300;
    int timeoutS = 30;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage(argv[0]);
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--settle") == 0)
            settleMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutS = std::atoi(argv[++i]);
        else
            usage(argv[0]);
    }
    if (i >= argc)
        usage(argv[0]);
    char **command = argv + i;

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "firstwindow: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(onXError);
    const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("firstwindow: fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(dpy));
        dup2(STDERR_FILENO, STDOUT_FILENO); // our own output is the figures alone
        if (dir && chdir(dir) != 0) {
            std::perror("firstwindow: chdir");
            _exit(127);
        }
        execvp(command[0], command);
        std::perror("firstwindow: exec");
        _exit(127);
    }

    double shown = -1;
    bool ended = false;
    int status = 0;
    rusage usage{};
    while (shown < 0) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !ev.xmap.override_redirect &&
                windowPid(dpy, ev.xmap.window, netWmPid) == pid) {
                shown = now();
                break;
            }
        }
        if (shown >= 0)
            break;
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            ended = true;
            break;
        }
        if (now() - start > timeoutS * 1e3)
            break;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 5);
    }

    if (shown >= 0 && settleMs > 0)
        usleep(useconds_t(settleMs) * 1000);
    if (!ended) {
        kill(pid, SIGKILL);
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    XCloseDisplay(dpy);

    if (shown < 0) {
        std::fprintf(stderr, "firstwindow: %s before a window was shown\n",
                     ended ? "the program ended" : "the time ran out");
        return 1;
    }
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("%.1f %ld %.1f\n", shown - start, usage.ru_maxrss, cpuMs);
    return 0;
}
