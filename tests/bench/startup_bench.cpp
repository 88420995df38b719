// Start-up speed: the client from process start to the first frame of its first window (the
// login screen), against the least Qt Widgets program (startup_floor). Run with `./dev bench`.
//
// How "first frame on screen" is seen: this bench is an X client of its own Xvfb. It watches the
// root window for new top-level windows, puts a DAMAGE object on each one and stops the clock at
// the first damage report of a mapped one, i.e. when the X server itself has the first pixels of
// that window. The product runs unchanged (the installed binary, dynamic loading included; no hook,
// no environment switch), and the floor is measured by the very same rule. Qt creates its windows
// with no background, so mapping alone reports no damage: the first report is the first paint.
// The resident memory is read from /proc at that moment.
//
// Every run gets a new empty HOME (and XDG runtime folder), so that saved settings and the
// keyring's contents cannot make one run differ from another; the session bus is the bench's
// own, as a desktop session would have one. Client and floor run in turn, the order switched
// from pair to pair, and the ratio is taken pair by pair: a machine that drifts in speed moves
// both sides of a pair together.
//
// Options: --pairs=N (default 24), --verbose (one row a pair), --client=PATH, --floor=PATH.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr double kRatioGoal = 1.25;
constexpr double kResidentGoalMb = 15.0;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A helper process (Xvfb, dbus-daemon) that prints one line on a descriptor once it is ready.
struct Helper
{
    pid_t pid = -1;
    std::string line;

    bool start(std::vector<std::string> args, const std::string &fdArgPrefix)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        args.back() = fdArgPrefix + std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::vector<char *> argv;
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        return !line.empty();
    }

    ~Helper()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The DAMAGE extension by its wire protocol (xcbext), so that the bench needs libxcb alone.
xcb_extension_t damageExtension = {"DAMAGE", 0};

struct DamageQueryVersion
{
    uint8_t major, minor;
    uint16_t length;
    uint32_t clientMajor, clientMinor;
};

struct DamageCreate
{
    uint8_t major, minor;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
};

struct DamageNotifyEvent
{
    uint8_t responseType, level;
    uint16_t sequence;
    uint32_t drawable, damage, timestamp;
};

unsigned sendExtensionRequest(xcb_connection_t *c, uint8_t opcode, bool isVoid, void *request, size_t size)
{
    // xcb_send_request writes the opcodes and the length into the request, and needs the two
    // iovecs before the one given.
    iovec parts[4] = {};
    parts[2].iov_base = request;
    parts[2].iov_len = size;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -size & 3;
    const xcb_protocol_request_t info = {2, &damageExtension, opcode, uint8_t(isVoid ? 1 : 0)};
    return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &info);
}

struct Display
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    uint8_t damageEvent = 0;

    bool open(const std::string &name)
    {
        c = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(c))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &damageExtension);
        if (!ext || !ext->present)
            return false;
        damageEvent = ext->first_event;
        DamageQueryVersion q = {0, 0, 0, 1, 1};
        const unsigned seq = sendExtensionRequest(c, 0, false, &q, sizeof q);
        xcb_generic_error_t *error = nullptr;
        void *reply = xcb_wait_for_reply(c, seq, &error);
        const bool ok = reply && !error;
        free(reply);
        free(error);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return ok;
    }

    void watch(xcb_window_t window)
    {
        DamageCreate d = {0, 0, 0, xcb_generate_id(c), window, 3 /* NonEmpty */, {}};
        sendExtensionRequest(c, 1, true, &d, sizeof d);
        xcb_flush(c);
    }

    // A round trip, then every event still queued is dropped: nothing of one run reaches the next.
    void drain()
    {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t *e = xcb_poll_for_event(c))
            free(e);
    }

    ~Display()
    {
        if (c)
            xcb_disconnect(c);
    }
};

int removeEntry(const char *path, const struct stat *, int, FTW *) { return ::remove(path); }

struct Run
{
    double ms = 0;
    double residentMb = 0;
    double cpuMs = 0;
};

// The processor time of all the process's threads so far: unlike the wall time, it hardly moves
// with the load of a shared machine, and tells whether a change saved work or only waiting.
double cpuMsOf(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE *f = fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long onCpu = 0;
            if (std::fscanf(f, "%llu", &onCpu) == 1)
                ns += double(onCpu);
            fclose(f);
        }
    }
    closedir(dir);
    return ns / 1e6;
}

long residentKb(pid_t pid)
{
    FILE *f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char row[256];
    long kb = -1;
    while (fgets(row, sizeof row, f))
        if (std::sscanf(row, "VmRSS: %ld kB", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

std::optional<Run> runOnce(Display &display, const std::string &program, const std::string &displayName,
                           const std::string &bus)
{
    char dir[] = "/tmp/tarvico-startup-XXXXXX";
    if (!mkdtemp(dir))
        return std::nullopt;
    const std::string home = dir;
    const std::string runtime = home + "/run";
    mkdir(runtime.c_str(), 0700);

    std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "DISPLAY=" + displayName,
                                    "QT_QPA_PLATFORM=xcb", "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (!bus.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    for (const char *name : {"LANG", "LC_ALL"})
        if (const char *value = getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char *argv[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::set<xcb_window_t> mapped;
    std::optional<Run> result;
    pid_t pid = -1;
    const double start = nowMs();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);

    const int fd = xcb_get_file_descriptor(display.c);
    while (pid > 0 && !result && nowMs() - start < 20000) {
        xcb_generic_event_t *e = xcb_poll_for_event(display.c);
        if (!e) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 100);
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "%s ended before showing a window\n", program.c_str());
                pid = -1;
            }
            continue;
        }
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (create->parent == display.root)
                display.watch(create->window); // an input-only window answers with an error, dropped
        } else if (type == XCB_MAP_NOTIFY) {
            mapped.insert(reinterpret_cast<xcb_map_notify_event_t *>(e)->window);
        } else if (type == display.damageEvent) {
            const double at = nowMs();
            if (mapped.count(reinterpret_cast<DamageNotifyEvent *>(e)->drawable))
                result = Run{at - start, double(residentKb(pid)) / 1024.0, cpuMsOf(pid)};
        }
        free(e);
    }
    if (pid > 0) {
        if (!result)
            std::fprintf(stderr, "%s showed no frame in time\n", program.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    display.drain();
    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void row(const char *name, const std::vector<double> &v, const char *unit)
{
    std::printf("  %-26s median %7.1f %s   (min %.1f, max %.1f)\n", name, median(v), unit,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char **argv)
{
    int pairs = 24;
    bool verbose = false;
    std::string client = TARVICO_STARTUP_CLIENT;
    std::string floor = TARVICO_STARTUP_FLOOR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--pairs=", 0) == 0)
            pairs = std::max(1, std::atoi(a.c_str() + 8));
        else if (a == "--verbose")
            verbose = true;
        else if (a.rfind("--client=", 0) == 0)
            client = a.substr(9);
        else if (a.rfind("--floor=", 0) == 0)
            floor = a.substr(8);
        // Other options (those of the Google Benchmark executables run beside it) are not ours.
    }

    Helper xvfb;
    if (!xvfb.start({"Xvfb", "-screen", "0", "1366x900x24", "-nolisten", "tcp", "-noreset", "-displayfd", ""}, "")) {
        std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
        return 1;
    }
    const std::string displayName = ":" + xvfb.line;
    Display display;
    if (!display.open(displayName)) {
        std::fprintf(stderr, "startup_bench: no X connection with the DAMAGE extension on %s\n", displayName.c_str());
        return 1;
    }
    Helper dbus;
    const bool haveBus = dbus.start({"dbus-daemon", "--session", "--nofork", "--nopidfile", ""}, "--print-address=");

    std::printf("start-up to the first frame of the first window: %d pairs, a fresh HOME each run, Xvfb %s%s\n", pairs,
                displayName.c_str(), haveBus ? ", own session bus" : ", no session bus");
    // Two pairs unmeasured: the page cache and the X server's first-client work.
    for (int i = 0; i < 2; ++i) {
        runOnce(display, client, displayName, dbus.line);
        runOnce(display, floor, displayName, dbus.line);
    }

    std::vector<double> clientMs, floorMs, clientMb, floorMb, clientCpu, floorCpu, ratios, extraMb, cpuRatios;
    for (int i = 0; i < pairs; ++i) {
        std::optional<Run> c, f;
        if (i % 2 == 0) {
            c = runOnce(display, client, displayName, dbus.line);
            f = runOnce(display, floor, displayName, dbus.line);
        } else {
            f = runOnce(display, floor, displayName, dbus.line);
            c = runOnce(display, client, displayName, dbus.line);
        }
        if (!c || !f) {
            std::fprintf(stderr, "startup_bench: pair %d dropped\n", i + 1);
            continue;
        }
        clientMs.push_back(c->ms);
        floorMs.push_back(f->ms);
        clientMb.push_back(c->residentMb);
        floorMb.push_back(f->residentMb);
        ratios.push_back(c->ms / f->ms);
        extraMb.push_back(c->residentMb - f->residentMb);
        clientCpu.push_back(c->cpuMs);
        floorCpu.push_back(f->cpuMs);
        cpuRatios.push_back(c->cpuMs / f->cpuMs);
        if (verbose)
            std::printf("  pair %2d: client %6.1f ms (cpu %5.1f) %5.1f MB, floor %6.1f ms (cpu %5.1f) %5.1f MB, ratio %.2f\n",
                        i + 1, c->ms, c->cpuMs, c->residentMb, f->ms, f->cpuMs, f->residentMb, ratios.back());
    }
    if (ratios.empty()) {
        std::fprintf(stderr, "startup_bench: no pair measured\n");
        return 1;
    }
    row("client, first frame", clientMs, "ms");
    row("floor, first frame", floorMs, "ms");
    row("client, processor time", clientCpu, "ms");
    row("floor, processor time", floorCpu, "ms");
    row("client, resident", clientMb, "MB");
    row("floor, resident", floorMb, "MB");
    const double ratio = median(ratios);
    const double extra = median(extraMb);
    std::printf("  ratio client/floor         median %7.2f      (min %.2f, max %.2f), %zu pairs   goal <= %.2f: %s\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                ratios.size(), kRatioGoal, ratio <= kRatioGoal ? "met" : "NOT met");
    std::printf("  processor time client/floor median %6.2f      (min %.2f, max %.2f)\n", median(cpuRatios),
                *std::min_element(cpuRatios.begin(), cpuRatios.end()), *std::max_element(cpuRatios.begin(), cpuRatios.end()));
    std::printf("  resident, client - floor   median %+7.1f MB   goal <= +%.0f MB: %s\n", extra, kResidentGoalMb,
                extra <= kResidentGoalMb ? "met" : "NOT met");
    return 0;
}
