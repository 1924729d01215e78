// program_test.cpp -- the program calverin from end to end on a display of its own (Xvfb):
// a sample picked through the chooser, a plot on the screen dismissed with the right
// button, a plot to PDF, a screenshot, and Escape to leave; a sample named on the command
// line, under a window manager; the lifting model's plot with its line of results against
// calverin-batch, and its refusal of a circle; the command lines refused before any window.
// The keys and clicks come from xdotool, as from a user.
#include "tests/tools/run_tool.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const std::string program = CALVERIN_BINARY_DIR "/shell/calverin";
const std::string sample = CALVERIN_SOURCE_DIR "/samples/naca0012.mt";
const std::string screenshot = CALVERIN_BINARY_DIR "/tests/shell/program_test.png";
const std::string start_screenshot = CALVERIN_BINARY_DIR "/tests/shell/program_test_start.png";
const std::string lift_screenshot = CALVERIN_BINARY_DIR "/tests/shell/program_test_lift.png";
const std::string chooser_screenshot = CALVERIN_BINARY_DIR "/tests/shell/program_test_chooser.png";
const std::string refusal_screenshot = CALVERIN_BINARY_DIR "/tests/shell/program_test_refusal.png";
const std::string batch = CALVERIN_BINARY_DIR "/tools/calverin-batch";

bool on_path(const char *name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, ended (and waited for) when its owner goes.
struct child {
    pid_t pid = -1;
    child() = default;
    child(const child &) = delete;
    child &operator=(const child &) = delete;
    ~child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // The exit status once the child has ended within seconds; -1000 if it has not.
    int wait_exit(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1000;
    }
};

// Starts Xvfb on a free display; returns its name (":N"), or "" when it fails.
std::string start_xvfb(child &server) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",  fd,          "-screen",
                                     "0",    "1024x768x24", "-nolisten", "tcp"};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&server.pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
        server.pid = -1;
        return {};
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// Runs a shell command on the display; returns its standard output.
std::string on_display(const std::string &display, const std::string &command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(line.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The first visible window named exactly title, waiting for it up to seconds; "" if none.
// xdotool ends with an X error (BadWindow) when a window it is looking at goes away
// meanwhile, as the plot window does when it closes: the search is then made again.
std::string find_window(const std::string &display, const std::string &title, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string found;
    while (found.empty() && std::chrono::steady_clock::now() < end)
        found = on_display(display, "timeout 20 xdotool search --sync --onlyvisible --name '^" +
                                        title + "$' | head -n 1");
    return found;
}

// This test as a client of display, as the program is one: to measure the dialog's font
// the way the program does, to take screenshots and to read the clipboard.
std::unique_ptr<QGuiApplication> client_of(const std::string &display) {
    qputenv("DISPLAY", display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "program_test";
    static char *argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Saves what the screen of the client's display shows to path; false when it cannot.
bool save_screen(const std::string &path) {
    QScreen *screen = QGuiApplication::primaryScreen(); // none before client_of
    return screen && screen->grabWindow(0).toImage().save(QString::fromStdString(path));
}

// Waits up to a minute for the file at path (a picture is published whole, so it is
// complete once it shows); when it does not come, saves the screen to shot for a person to
// see why. True when it came.
bool wait_for_file(const std::string &path, const std::string &shot) {
    for (int i = 0; i < 600 && access(path.c_str(), R_OK) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (access(path.c_str(), R_OK) == 0) return true;
    save_screen(shot);
    return false;
}

// Waits until no window titled title shows on display; false when one still shows after
// seconds.
bool wait_gone(const std::string &display, const std::string &title, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!on_display(display, "xdotool search --onlyvisible --name '^" + title + "$'").empty()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Types path into the open chooser ("Abrir") and presses Enter as a user does, and again
// while the chooser stays. Each try first gives the chooser the focus and waits for it: a
// window is shown before the window manager focuses it, and keys typed in between go to
// the window that had the focus. The chooser's completer lists the folder's files as they
// are read, and an Enter that comes while that list shows only closes the list. A try goes
// only to the chooser: xdotool stops at the focus of a window that is gone. False when the
// chooser is still open after four tries; the screen is then in chooser_screenshot.
bool open_in_chooser(const std::string &display, const std::string &path) {
    const std::string chooser = find_window(display, "Abrir");
    if (chooser.empty()) return false;
    for (int attempt = 0; attempt < 4; attempt++) {
        // Two calls: type takes every word after it as text.
        const std::string focus = "xdotool windowfocus --sync " + chooser;
        on_display(display, focus + " key --delay 30 ctrl+a type --delay 20 '" + path + "'");
        on_display(display, focus + " key --delay 200 Return");
        if (wait_gone(display, "Abrir", 10)) return true;
    }
    save_screen(chooser_screenshot);
    return false;
}

// Starts calverin with args on display, in folder; false when it cannot be started.
bool spawn_calverin(child &calverin, const std::string &display, const QString &folder,
                    const std::vector<std::string> &args) {
    std::vector<std::string> env_strings = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
    for (char **e = environ; *e; e++) {
        const std::string var = *e;
        if (var.rfind("DISPLAY=", 0) != 0 && var.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env_strings.push_back(var);
    }
    std::vector<char *> envp;
    for (auto &e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = {program};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.toLocal8Bit().constData());
    const int spawned =
        posix_spawn(&calverin.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) calverin.pid = -1;
    return spawned == 0;
}

// a * b / c rounded, as the dialog's layout computes dialog units.
int mul_div(int a, int b, int c) {
    return (a * b + c / 2) / c;
}

// The pixels of four horizontal and of eight vertical dialog units, measured on the
// display of the running QGuiApplication the way the program measures its font.
std::pair<int, int> dialog_base_units() {
    const QFontMetrics metrics(QFont(QStringLiteral("Sans Serif"), 8));
    const int bx = (metrics.horizontalAdvance(
                        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                        26 +
                    1) /
                   2;
    return {bx, metrics.height()};
}

// Clicks at (x, y) dialog units of window on display.
void click_at(const std::string &display, const std::string &window, std::pair<int, int> units,
              int x, int y) {
    on_display(display, "xdotool mousemove --sync --window " + window + " " +
                            std::to_string(mul_div(x, units.first, 4)) + " " +
                            std::to_string(mul_div(y, units.second, 8)) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Starts openbox on display and waits until it manages the screen, as on a desktop; false
// when it does not within 10 s. openbox announces itself before it has finished
// starting, and a window mapped in that moment is left unframed: a second more.
bool start_openbox(const std::string &display, child &manager) {
    std::vector<std::string> env_strings = {"DISPLAY=" + display};
    for (char **e = environ; *e; e++)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env_strings.push_back(*e);
    std::vector<char *> envp;
    for (auto &e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "openbox";
    char *argv[] = {name, nullptr};
    if (posix_spawnp(&manager.pid, "openbox", nullptr, nullptr, argv, envp.data()) != 0) {
        manager.pid = -1;
        return false;
    }
    for (int i = 0; i < 100; i++) {
        if (!on_display(display, "xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id'")
                 .empty()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(program_test, picks_a_sample_plots_on_the_screen_and_to_pdf_and_leaves_with_escape) {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    child server;
    const std::string display = start_xvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The program, on that display, in a folder of its own for the PDF file.
    QTemporaryDir folder;
    child calverin;
    ASSERT_TRUE(spawn_calverin(calverin, display, folder.path(), {}));

    const std::string dialog = find_window(display, "calverin");
    ASSERT_FALSE(dialog.empty()) << "the dialog did not come up";
    on_display(display, "xdotool windowfocus --sync " + dialog);

    const std::unique_ptr<QGuiApplication> app = client_of(display);
    const std::pair<int, int> units = dialog_base_units();
    const int bx = units.first, by = units.second;
    const std::string geometry = on_display(display, "xdotool getwindowgeometry --shell " + dialog +
                                                         " | grep -E 'WIDTH|HEIGHT'");
    EXPECT_NE(geometry.find("WIDTH=" + std::to_string(mul_div(195, bx, 4))), std::string::npos)
        << geometry;
    EXPECT_NE(geometry.find("HEIGHT=" + std::to_string(mul_div(185, by, 8))), std::string::npos)
        << geometry;

    // The focus starts on "Sair": Tab to "Procurar...", Space opens the chooser.
    on_display(display, "xdotool key --delay 50 Tab space");
    ASSERT_FALSE(find_window(display, "Abrir").empty()) << "the chooser did not come up";
    ASSERT_TRUE(open_in_chooser(display, sample))
        << "the chooser is still open; the screen is in " << chooser_screenshot;

    // Clicks at (x, y) dialog units of the dialog.
    auto click = [&](int x, int y) { click_at(display, dialog, units, x, y); };
    auto dialog_visible = [&] {
        return !on_display(display, "xdotool search --onlyvisible --name '^calverin$'").empty();
    };

    // "Plotar..." (98, 92, 90 x 14) on the screen, the choice at start: the dialog gives
    // way to the plot window until the right button is released in it.
    click(98 + 45, 92 + 7);
    const std::string plot_window =
        find_window(display, "DISLIN 1 / Click MB2 to continue ...", 60);
    if (plot_window.empty()) save_screen(screenshot);
    ASSERT_FALSE(plot_window.empty())
        << "the plot window did not come up; the screen is in " << screenshot;
    EXPECT_FALSE(dialog_visible());
    on_display(display, "xdotool mousemove --sync --window " + plot_window + " 200 200 click 3");
    EXPECT_FALSE(find_window(display, "calverin").empty()) << "the dialog did not come back";

    // "Arquivo pdf" (103, 73, 75 x 10), then "Plotar...": the dialog stays.
    click(103 + 5, 73 + 5);
    click(98 + 45, 92 + 7);
    EXPECT_TRUE(dialog_visible());

    const std::string pdf = folder.filePath(QStringLiteral("dislin.pdf")).toStdString();
    ASSERT_TRUE(wait_for_file(pdf, screenshot))
        << "no dislin.pdf in the program's folder; the screen is in " << screenshot;
    std::ifstream file(pdf, std::ios::binary);
    std::string head(5, '\0');
    file.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    const std::string text = on_display(display, "pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("naca0012.mt"), std::string::npos) << "the title: " << text;

    // The dialog with the path it loaded, for a person to look at.
    EXPECT_TRUE(save_screen(screenshot));

    on_display(display, "xdotool key Escape");
    EXPECT_EQ(calverin.wait_exit(10), 0);
}

// "calverin samples/naca0012.mt", as a user starts it in a terminal, on a desktop with a
// window manager: the dialog comes up with the contour loaded, "Plotar..." enabled at
// once and the path made absolute, which the picture's title shows; the plot window
// closes with Escape. A screenshot of the dialog as it came up is left beside the test.
TEST(program_test, starts_with_the_file_it_is_given) {
    for (const char *tool : {"Xvfb", "xdotool", "openbox", "xprop"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is missing";
    child server;
    const std::string display = start_xvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    child manager;
    ASSERT_TRUE(start_openbox(display, manager)) << "openbox did not come up";

    // A folder of the program's own, with the samples where a checkout has them.
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::link(QStringLiteral(CALVERIN_SOURCE_DIR "/samples"),
                            folder.filePath(QStringLiteral("samples"))));
    child calverin;
    ASSERT_TRUE(spawn_calverin(calverin, display, folder.path(), {"samples/naca0012.mt"}));
    const std::string dialog = find_window(display, "calverin");
    ASSERT_FALSE(dialog.empty()) << "the dialog did not come up";

    const std::unique_ptr<QGuiApplication> app = client_of(display);
    const std::pair<int, int> units = dialog_base_units();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // framed and painted
    EXPECT_TRUE(save_screen(start_screenshot));

    // "Plotar..." on the screen: enabled, so the plot window comes; Escape closes it.
    click_at(display, dialog, units, 98 + 45, 92 + 7);
    const std::string plot_window =
        find_window(display, "DISLIN 1 / Click MB2 to continue ...", 60);
    ASSERT_FALSE(plot_window.empty()) << "the plot window did not come up: \"Plotar...\" disabled?";
    on_display(display, "xdotool windowactivate --sync " + plot_window + " key Escape");
    EXPECT_FALSE(find_window(display, "calverin").empty()) << "the dialog did not come back";
    EXPECT_TRUE(
        on_display(display, "xdotool search --onlyvisible --name '^DISLIN 1 / Click MB2'").empty())
        << "Escape left the plot window up";

    // "Arquivo pdf", "Plotar...": the title is the full path of the contour.
    on_display(display, "xdotool windowactivate --sync " + dialog);
    click_at(display, dialog, units, 103 + 5, 73 + 5);
    click_at(display, dialog, units, 98 + 45, 92 + 7);
    const std::string pdf = folder.filePath(QStringLiteral("dislin.pdf")).toStdString();
    ASSERT_TRUE(wait_for_file(pdf, start_screenshot))
        << "no dislin.pdf in the program's folder; the screen is in " << start_screenshot;
    const std::string full = folder.filePath(QStringLiteral("samples/naca0012.mt")).toStdString();
    const std::string text = on_display(display, "pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find(full), std::string::npos) << "the title: " << text;

    on_display(display, "xdotool windowactivate --sync " + dialog + " key Escape");
    EXPECT_EQ(calverin.wait_exit(10), 0);
}

// The lines of text.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The number after "Cl " in text, or NaN when there is none.
double cl_in(const std::string &text) {
    const size_t at = text.find("Cl ");
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + 3, nullptr);
}

// What the user copies with Ctrl+C from the window that has the focus on display: the
// selection of a field. This test is a client of the display, so the clipboard comes to it
// through the X server as to any other program.
std::string copied(const std::string &display, QClipboard *clipboard) {
    clipboard->clear();
    on_display(display, "xdotool key --delay 50 ctrl+c");
    std::string text;
    for (int i = 0; i < 50 && text.empty(); i++) {
        QCoreApplication::processEvents();
        text = clipboard->text().toStdString();
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
}

// The lifting model from end to end, under a window manager: samples/naca2412.mt picked in
// the chooser, "Com circulação", 6 degrees, a plot to PDF; the dialog's line of results,
// copied from its field, gives the Cl of calverin-batch --lift --alpha 6 to 1e-3. A circle
// then gets the message box that says why, and no picture. A screenshot of the dialog with
// its line, and one of the box, are left beside the test.
TEST(program_test, lifting_model_plots_and_refuses_a_circle) {
    for (const char *tool : {"Xvfb", "xdotool", "openbox", "xprop"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is missing";
    const tool_result reference =
        run_tool(batch, {CALVERIN_SOURCE_DIR "/samples/naca2412.mt", "--lift", "--alpha", "6"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const double batch_cl = cl_in(reference.err);
    ASSERT_TRUE(std::isfinite(batch_cl)) << reference.err;

    child server;
    const std::string display = start_xvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    child manager;
    ASSERT_TRUE(start_openbox(display, manager)) << "openbox did not come up";
    QTemporaryDir folder;
    child calverin;
    ASSERT_TRUE(spawn_calverin(calverin, display, folder.path(), {}));
    const std::string dialog = find_window(display, "calverin");
    ASSERT_FALSE(dialog.empty()) << "the dialog did not come up";
    on_display(display, "xdotool windowactivate --sync " + dialog);

    const std::unique_ptr<QGuiApplication> app = client_of(display);
    const std::pair<int, int> units = dialog_base_units();
    auto click = [&](int x, int y) { click_at(display, dialog, units, x, y); };
    auto pick = [&](const std::string &path) {
        click(142 + 20, 18 + 7); // "Procurar..."
        ASSERT_FALSE(find_window(display, "Abrir").empty()) << "the chooser did not come up";
        ASSERT_TRUE(open_in_chooser(display, path))
            << "the chooser is still open; the screen is in " << chooser_screenshot;
        on_display(display, "xdotool windowactivate --sync " + dialog);
    };

    ASSERT_NO_FATAL_FAILURE(pick(CALVERIN_SOURCE_DIR "/samples/naca2412.mt"));
    click(13 + 5, 132 + 5);   // "Com circulação"
    click(104 + 20, 124 + 6); // the angle of attack
    on_display(display, "xdotool key --delay 30 ctrl+a BackSpace");
    on_display(display, "xdotool type --delay 30 6");
    click(103 + 5, 73 + 5); // "Arquivo pdf"
    click(98 + 45, 92 + 7); // "Plotar..."
    const std::string pdf = folder.filePath(QStringLiteral("dislin.pdf")).toStdString();
    ASSERT_TRUE(wait_for_file(pdf, lift_screenshot))
        << "no dislin.pdf in the program's folder; the screen is in " << lift_screenshot;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the line of results shown

    // The line of results, as a user copies it out of its field.
    click(7 + 90, 150 + 6);
    on_display(display, "xdotool key --delay 30 ctrl+a");
    const std::string line = copied(display, QGuiApplication::clipboard());
    EXPECT_EQ(line.rfind("Cl ", 0), 0u) << line;
    EXPECT_NE(line.find("bordo de fuga em \"row 0\""), std::string::npos) << line;
    EXPECT_NEAR(cl_in(line), batch_cl, 1e-3) << line << " / " << reference.err;
    EXPECT_TRUE(save_screen(lift_screenshot));

    // A circle: the lifting model refuses it in a message box, a second window titled
    // "calverin" over the dialog (its words are the window-layer tests' to check), and
    // nothing is drawn; Enter dismisses it.
    ASSERT_NO_FATAL_FAILURE(pick(CALVERIN_SOURCE_DIR "/samples/circle.mt"));
    click(98 + 45, 92 + 7);
    std::string box;
    for (int i = 0; i < 100 && box.empty(); i++) {
        for (const std::string &w :
             lines_of(on_display(display, "xdotool search --onlyvisible --name '^calverin$'")))
            if (w != dialog) box = w;
        if (box.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(box.empty()) << "no message box came up";
    EXPECT_NE(on_display(display, "xprop -id " + box + " WM_TRANSIENT_FOR").find("window id"),
              std::string::npos)
        << "the box is not over the dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // framed and painted
    EXPECT_TRUE(save_screen(refusal_screenshot));
    on_display(display, "xdotool windowactivate --sync " + box + " key Return");
    for (int i = 0; i < 50 && !on_display(display, "xdotool search --onlyvisible --name "
                                                   "'^calverin$' | grep -v " +
                                                       dialog)
                                   .empty();
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(on_display(display, "xdotool search --onlyvisible --name '^calverin$'"), dialog)
        << "the box is still up";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("dislin.pdf")});

    on_display(display, "xdotool windowactivate --sync " + dialog + " key Escape");
    EXPECT_EQ(calverin.wait_exit(10), 0);
}

// The command line is read before any window: --help prints the usage with status 0; a
// bad option, Qt's own options and a second file are refused on stderr with status 2, and
// no window is tried: so also where the display named cannot be opened.
TEST(program_test, command_line_is_read_before_any_window) {
    const std::string try_help = "Tente 'calverin --help'.\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out_start, err;
    } cases[] = {
        {{"--help"}, 0, "uso: calverin [ARQUIVO.mt]\n", ""},
        {{"-h", "a.mt"}, 0, "uso: calverin [ARQUIVO.mt]\n", ""},
        {{"--bogus"}, 2, "", "calverin: opção desconhecida: --bogus\n" + try_help},
        {{"-platform", "offscreen"}, 2, "", "calverin: opção desconhecida: -platform\n" + try_help},
        {{"a.mt", "b.mt"}, 2, "", "calverin: mais de um arquivo de contorno: b.mt\n" + try_help},
        {{"-"},
         2,
         "",
         "calverin: o diálogo não lê a entrada padrão (-): dê o nome de um arquivo\n" + try_help},
    };
    for (const char *display : {"", ":9999"}) {
        for (const auto &c : cases) {
            std::vector<std::string> args = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
            if (*display)
                args.push_back(std::string("DISPLAY=") + display);
            else
                args.insert(args.end(), {"-u", "DISPLAY"});
            args.push_back(program);
            args.insert(args.end(), c.args.begin(), c.args.end());
            const tool_result r = run_tool("env", args);
            SCOPED_TRACE(std::string("DISPLAY=") + display + " " + c.args[0]);
            EXPECT_EQ(r.status, c.status) << r.err;
            if (c.out_start.empty()) {
                EXPECT_EQ(r.out, "");
            } else {
                EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
            }
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// Without a display the dialog cannot be created: a message and the status -1 (255),
// not Qt's abort.
TEST(program_test, without_a_display_says_so) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program +
                                "' 2>&1; echo \"status $?\"";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    EXPECT_NE(out.find("calverin: não há tela"), std::string::npos) << out;
    EXPECT_NE(out.find("status 255"), std::string::npos) << out;
}

} // namespace
