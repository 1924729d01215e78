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

// run_tool_from: runs program with args in folder dir (the current folder when empty),
// with standard input from the file input_path, under a time limit of limit_s seconds.
// Returns the exit status and both output streams.
inline tool_result run_tool_from(const std::string &input_path, const std::string &program,
                                 const std::vector<std::string> &args,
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
    cmd += " <";
    cmd += shell_quote(input_path);
    cmd += " 2>";
    cmd += shell_quote(err_path.string());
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

// run_tool: run_tool_from with standard input from /dev/null.
inline tool_result run_tool(const std::string &program, const std::vector<std::string> &args,
                            const std::filesystem::path &dir = {}, int limit_s = 60) {
    return run_tool_from("/dev/null", program, args, dir, limit_s);
}

// run_tool_fed: run_tool with input as standard input, through a pipe as from another
// program (not a file that could be read twice).
inline tool_result run_tool_fed(const std::string &input, const std::string &program,
                                const std::vector<std::string> &args,
                                const std::filesystem::path &dir = {}, int limit_s = 60) {
    const auto in_path = std::filesystem::temp_directory_path() /
                         ("calverin_in_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(in_path, std::ios::binary) << input;
    std::vector<std::string> words = {"-c", "cat \"$0\" | exec \"$@\"", in_path.string(), program};
    words.insert(words.end(), args.begin(), args.end());
    tool_result r = run_tool("sh", words, dir, limit_s);
    std::filesystem::remove(in_path);
    return r;
}
