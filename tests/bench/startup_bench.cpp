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
// A second figure, when a client built for the demo API on loopback is given: that client started
// with a saved login until its first home screen, the dashboard, is drawn. A cost moved from the
// first frame to the first home screen shows there. The bench runs the demo API, a session bus
// of its own with an unlocked keyring, and saves the demo employee's login once (saved_login_seed);
// each run starts from a copy of that HOME. "Drawn" is the last damage of the window after the
// demo API served the dashboard's request, once the window has stayed still for 700 ms (a text
// cursor's blink, a few pixels, does not count).
//
// Options: --pairs=N (default 24), --verbose (one row a pair), --client=PATH, --floor=PATH;
// --saved-login-client=PATH (built for http://127.0.0.1:PORT), --demo=PATH, --demo-port=PORT
// (default 8765), --runs=N (default 12), --baseline-client=PATH (another such client, run in turn
// with the first, ratio taken run by run), --seed=PATH, --login=TEXT, --senha=TEXT.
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

constexpr double kRatioGoal = 1.5;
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
    int16_t areaX, areaY;
    uint16_t areaWidth, areaHeight;
};

// DAMAGE report levels: every rectangle drawn, or once when the damage becomes non-empty.
constexpr uint8_t kRawRectangles = 0;
constexpr uint8_t kNonEmpty = 3;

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

    void watch(xcb_window_t window, uint8_t level)
    {
        DamageCreate d = {0, 0, 0, xcb_generate_id(c), window, level, {}};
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

// The windows of one run: each top-level window is watched for damage at `level` as it is
// created (an input-only window answers with an error, dropped), and noted once mapped.
struct RunWindows
{
    Display &display;
    uint8_t level;
    std::set<xcb_window_t> mapped;

    // Takes one waiting event, if there is one (false when none waits); `damage` is set when
    // it reports damage to a mapped window.
    bool next(std::optional<DamageNotifyEvent> &damage)
    {
        xcb_generic_event_t *e = xcb_poll_for_event(display.c);
        if (!e)
            return false;
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (create->parent == display.root)
                display.watch(create->window, level);
        } else if (type == XCB_MAP_NOTIFY) {
            mapped.insert(reinterpret_cast<xcb_map_notify_event_t *>(e)->window);
        } else if (type == display.damageEvent) {
            const auto *report = reinterpret_cast<DamageNotifyEvent *>(e);
            if (mapped.count(report->drawable))
                damage = *report;
        }
        free(e);
        return true;
    }
};

// Clears `pid`, and says so, when the program has ended by itself before the run saw `what`.
void endedBefore(pid_t &pid, const std::string &program, const char *what)
{
    if (waitpid(pid, nullptr, WNOHANG) != pid)
        return;
    std::fprintf(stderr, "%s ended before %s\n", program.c_str(), what);
    pid = -1;
}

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

pid_t spawnWith(const std::vector<std::string> &args, std::vector<std::string> env, int stdoutFd = -1)
{
    for (const char *name : {"LANG", "LC_ALL"})
        if (const char *value = getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int runToEnd(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    const pid_t pid = spawnWith(args, env);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo API, its request log read as it comes (one "METHOD target" line a request).
struct DemoApi
{
    pid_t pid = -1;
    int fd = -1;
    std::string pending;

    bool start(const std::string &program, int port)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = spawnWith({program, "--port", std::to_string(port)}, {"QT_QPA_PLATFORM=offscreen"}, fds[1]);
        close(fds[1]);
        fd = fds[0];
        if (pid < 0)
            return false;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const double start = nowMs();
        while (nowMs() - start < 10000) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 100);
            if (served("demo_api on "))
                return true;
        }
        return false;
    }

    // Whether a line with `text` came since the last call (every line read is used up).
    bool served(const char *text)
    {
        char chunk[4096];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0)
            pending.append(chunk, size_t(n));
        bool found = false;
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            found = found || pending.compare(0, end, text) == 0 || pending.substr(0, end).find(text) != std::string::npos;
            pending.erase(0, end + 1);
        }
        return found;
    }

    ~DemoApi()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0)
            close(fd);
    }
};

// A run's end: the program stopped if it still runs, its last events read, its HOME removed.
void endRun(Display &display, pid_t pid, const std::string &home)
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    display.drain();
    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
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
                                    "QT_QPA_PLATFORM=xcb"};
    if (!bus.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);

    RunWindows windows{display, kNonEmpty, {}};
    std::optional<Run> result;
    const double start = nowMs();
    pid_t pid = spawnWith({program}, env);

    const int fd = xcb_get_file_descriptor(display.c);
    while (pid > 0 && !result && nowMs() - start < 20000) {
        std::optional<DamageNotifyEvent> damage;
        if (!windows.next(damage)) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 100);
            endedBefore(pid, program, "showing a window");
            continue;
        }
        if (damage)
            result = Run{nowMs() - start, double(residentKb(pid)) / 1024.0, cpuMsOf(pid)};
    }
    if (pid > 0 && !result)
        std::fprintf(stderr, "%s showed no frame in time\n", program.c_str());
    endRun(display, pid, home);
    return result;
}

// The client started from a copy of the seeded HOME, until the dashboard is drawn.
std::optional<Run> runSavedLogin(Display &display, const std::string &program, const std::string &displayName,
                                 const std::string &bus, const std::string &seededHome, DemoApi &demo)
{
    char dir[] = "/tmp/tarvico-dashboard-XXXXXX";
    if (!mkdtemp(dir))
        return std::nullopt;
    const std::string home = dir;
    if (runToEnd({"cp", "-a", seededHome + "/.", home}, {}) != 0)
        return std::nullopt;
    const std::string runtime = home + "/run";
    mkdir(runtime.c_str(), 0700);
    demo.served(""); // the lines logged before this run are not this run's

    RunWindows windows{display, kRawRectangles, {}};
    std::optional<Run> result;
    bool dashboardServed = false;
    double lastDamage = -1;
    const double start = nowMs();
    pid_t pid = spawnWith({program}, {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "DISPLAY=" + displayName,
                                      "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + bus});
    const int fd = xcb_get_file_descriptor(display.c);
    while (pid > 0 && !result && nowMs() - start < 30000) {
        if (!dashboardServed && demo.served("GET /Tarvico/Dashboard"))
            dashboardServed = true;
        if (dashboardServed && lastDamage > 0 && nowMs() - lastDamage > 700) {
            result = Run{lastDamage - start, double(residentKb(pid)) / 1024.0, cpuMsOf(pid)};
            break;
        }
        std::optional<DamageNotifyEvent> damage;
        if (!windows.next(damage)) {
            pollfd p[2] = {{fd, POLLIN, 0}, {demo.fd, POLLIN, 0}};
            poll(p, 2, 50);
            endedBefore(pid, program, "drawing the dashboard");
            continue;
        }
        if (damage && dashboardServed && int(damage->areaWidth) * int(damage->areaHeight) >= 100)
            lastDamage = nowMs();
    }
    if (pid > 0 && !result)
        std::fprintf(stderr, "%s drew no dashboard in time\n", program.c_str());
    endRun(display, pid, home);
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

int savedLoginFigure(Display &display, const std::string &displayName, const std::string &client,
                     const std::string &baseline, const std::string &demoProgram, int demoPort, int runs,
                     const std::string &seedProgram, const std::string &login, const std::string &senha)
{
    // A session bus of its own with an unlocked keyring, whose files live in a folder of the
    // bench's: the saved password is there for every run.
    char keyDir[] = "/tmp/tarvico-keyring-XXXXXX";
    char seedDir[] = "/tmp/tarvico-seeded-XXXXXX";
    if (!mkdtemp(keyDir) || !mkdtemp(seedDir))
        return 1;
    const std::string keyHome = keyDir, seededHome = seedDir;
    const auto cleanup = [&] {
        nftw(keyHome.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        nftw(seededHome.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    };
    mkdir((keyHome + "/run").c_str(), 0700);
    mkdir((seededHome + "/run").c_str(), 0700);
    Helper bus;
    if (!bus.start({"dbus-daemon", "--session", "--nofork", "--nopidfile", ""}, "--print-address=")) {
        std::fprintf(stderr, "startup_bench: no session bus for the saved login\n");
        cleanup();
        return 1;
    }
    const std::vector<std::string> keyringEnv = {"HOME=" + keyHome, "XDG_RUNTIME_DIR=" + keyHome + "/run",
                                                 "DBUS_SESSION_BUS_ADDRESS=" + bus.line};
    if (runToEnd({"sh", "-c", "printf tarvico-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null"},
                 keyringEnv)
        != 0) {
        std::fprintf(stderr, "startup_bench: the keyring did not start\n");
        cleanup();
        return 1;
    }
    if (runToEnd({seedProgram, login, senha}, {"HOME=" + seededHome, "XDG_RUNTIME_DIR=" + seededHome + "/run",
                                               "DBUS_SESSION_BUS_ADDRESS=" + bus.line, "QT_QPA_PLATFORM=offscreen"})
        != 0) {
        std::fprintf(stderr, "startup_bench: the login could not be saved (%s)\n", seedProgram.c_str());
        cleanup();
        return 1;
    }
    DemoApi demo;
    if (!demo.start(demoProgram, demoPort)) {
        std::fprintf(stderr, "startup_bench: the demo API did not start on port %d\n", demoPort);
        cleanup();
        return 1;
    }

    std::printf("saved login to the dashboard drawn: %d runs%s, demo API on 127.0.0.1:%d\n", runs,
                baseline.empty() ? "" : " in turn with the baseline", demoPort);
    runSavedLogin(display, client, displayName, bus.line, seededHome, demo); // unmeasured: the page cache
    if (!baseline.empty())
        runSavedLogin(display, baseline, displayName, bus.line, seededHome, demo);
    std::vector<double> ms, cpu, mb, baseMs, baseCpu, ratios;
    for (int i = 0; i < runs; ++i) {
        std::optional<Run> c, b;
        const bool baselineFirst = !baseline.empty() && i % 2 == 1;
        if (baselineFirst)
            b = runSavedLogin(display, baseline, displayName, bus.line, seededHome, demo);
        c = runSavedLogin(display, client, displayName, bus.line, seededHome, demo);
        if (!baseline.empty() && !baselineFirst)
            b = runSavedLogin(display, baseline, displayName, bus.line, seededHome, demo);
        if (!c || (!baseline.empty() && !b)) {
            std::fprintf(stderr, "startup_bench: saved-login run %d dropped\n", i + 1);
            continue;
        }
        ms.push_back(c->ms);
        cpu.push_back(c->cpuMs);
        mb.push_back(c->residentMb);
        if (b) {
            baseMs.push_back(b->ms);
            baseCpu.push_back(b->cpuMs);
            ratios.push_back(c->ms / b->ms);
        }
    }
    cleanup();
    if (ms.empty()) {
        std::fprintf(stderr, "startup_bench: no saved-login run measured\n");
        return 1;
    }
    row("client, dashboard drawn", ms, "ms");
    row("client, processor time", cpu, "ms");
    row("client, resident", mb, "MB");
    if (!ratios.empty()) {
        row("baseline, dashboard drawn", baseMs, "ms");
        row("baseline, processor time", baseCpu, "ms");
        std::printf("  ratio client/baseline      median %7.2f      (min %.2f, max %.2f), %zu pairs\n", median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                    ratios.size());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int pairs = 24;
    bool verbose = false;
    std::string client = TARVICO_STARTUP_CLIENT;
    std::string floor = TARVICO_STARTUP_FLOOR;
    std::string savedLoginClient, baselineClient, demoProgram;
    std::string seedProgram = TARVICO_STARTUP_SEED;
    std::string login = "demo@tarvico.com.br", senha = "demo1234";
    int demoPort = 8765;
    int runs = 12;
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
        else if (a.rfind("--saved-login-client=", 0) == 0)
            savedLoginClient = a.substr(21);
        else if (a.rfind("--baseline-client=", 0) == 0)
            baselineClient = a.substr(18);
        else if (a.rfind("--demo=", 0) == 0)
            demoProgram = a.substr(7);
        else if (a.rfind("--demo-port=", 0) == 0)
            demoPort = std::atoi(a.c_str() + 12);
        else if (a.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--seed=", 0) == 0)
            seedProgram = a.substr(7);
        else if (a.rfind("--login=", 0) == 0)
            login = a.substr(8);
        else if (a.rfind("--senha=", 0) == 0)
            senha = a.substr(8);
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
    if (savedLoginClient.empty() || demoProgram.empty()) {
        std::printf("saved login to the dashboard drawn: not measured (give --saved-login-client and --demo)\n");
        return 0;
    }
    return savedLoginFigure(display, displayName, savedLoginClient, baselineClient, demoProgram, demoPort, runs, seedProgram,
                            login, senha);
}
