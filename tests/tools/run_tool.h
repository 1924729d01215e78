// run_tool.h -- running one of the project's programs from a test and capturing its output.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct tool_result {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Quotes one argument for /bin/sh.
inline std::string shell_quote(const std::string &arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// run_tool: runs program with args in folder dir (the current folder when empty), with
// standard input from /dev/null, under a time limit of limit_s seconds. Returns the exit
// status and both output streams.
inline tool_result run_tool(const std::string &program, const std::vector<std::string> &args,
                            const std::filesystem::path &dir = {}, int limit_s = 60) {
    const auto err_path = std::filesystem::temp_directory_path() /
                          ("calverin_err_" + std::to_string(::getpid()) + ".txt");
    std::string cmd;
    if (!dir.empty()) cmd = "cd " + shell_quote(dir.string()) + " && ";
    cmd += "timeout " + std::to_string(limit_s) + " " + shell_quote(program);
    for (const auto &a : args) { // piece by piece: GCC 12 warns of "x" + std::string&&
        cmd += ' ';
        cmd += shell_quote(a);
    }
    cmd += " </dev/null 2>" + shell_quote(err_path.string());
    tool_result r;
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t got;
    while ((got = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), got);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err_path);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    std::filesystem::remove(err_path);
    return r;
}
