// The privileged copy in its sandbox build, fed the shapes a request can take. The input
// is the request's strings, NUL-separated; in each, "{v}" stands for a scratch volume,
// "{m}" for its PPD folder and "{s}" for a medium folder beside it that holds a PPD, a
// compressed one, links inside and out, a FIFO, a folder and a file too large to copy.
//
// Run as root, it first becomes nobody: the sandbox build accepts any model folder below
// a folder, the machine's own too, which only root could change.

#include "PrivilegedCopy.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t Nobody = 65534;

std::string s_scratch;
std::string s_volume;
std::string s_model;
std::string s_medium;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "setting up: %s: %s\n", what, std::strerror(errno));
        std::abort();
    }
}

void writeFile(const std::string& path, const std::string& content)
{
    FILE* file = std::fopen(path.c_str(), "we");
    check(file && std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
              std::fclose(file) == 0,
          path.c_str());
}

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

void removeScratch()
{
    ::nftw(s_scratch.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

int chownEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, Nobody, Nobody);
}

// Builds the scratch volume and medium on a memory file system, where the copy's sync
// costs nothing.
void makeScratch()
{
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/ppd-fuzz-copy-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    s_scratch = pattern;
    s_volume = s_scratch + "/volume";
    s_model = s_volume + "/usr/share/cups/model";
    s_medium = s_scratch + "/medium";
    for (const std::string& folder :
         {s_scratch, s_volume, s_volume + "/usr", s_volume + "/usr/share",
          s_volume + "/usr/share/cups", s_model, s_medium}) {
        check(::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST, folder.c_str());
        check(::chmod(folder.c_str(), 0755) == 0, folder.c_str());
    }
    const std::string ppd = "*PPD-Adobe: \"4.3\"\n*NickName: \"Fuzz\"\n";
    writeFile(s_medium + "/a.ppd", ppd);
    // "*PPD", gzip-compressed.
    writeFile(s_medium + "/a.ppd.gz",
              std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xd3\x0a\x08\x70\x01\x00"
                          "\x2b\x66\x7d\x49\x04\x00\x00\x00",
                          24));
    check(::symlink("a.ppd", (s_medium + "/in.ppd").c_str()) == 0, "in.ppd");
    check(::symlink("/etc/passwd", (s_medium + "/out.ppd").c_str()) == 0, "out.ppd");
    check(::mkfifo((s_medium + "/fifo.ppd").c_str(), 0644) == 0, "fifo.ppd");
    check(::mkdir((s_medium + "/dir.ppd").c_str(), 0755) == 0, "dir.ppd");
    writeFile(s_medium + "/big.ppd", "");
    check(::truncate((s_medium + "/big.ppd").c_str(), privilegedcopy::MaxSize + 1) == 0, "big.ppd");
    std::atexit(removeScratch);

    if (::geteuid() == 0) {
        check(::nftw(s_scratch.c_str(), chownEntry, 16, FTW_PHYS) == 0, "chown");
        check(::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0,
              "becoming nobody");
    }
}

std::string expanded(std::string text)
{
    const std::pair<const char*, const std::string*> marks[] = {
        {"{v}", &s_volume}, {"{m}", &s_model}, {"{s}", &s_medium}};
    for (const auto& [mark, path] : marks) {
        for (size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + path->size()))
            text.replace(at, 3, *path);
    }
    return text;
}

// What is in the PPD folder, emptied for the next input.
std::vector<std::string> takeModelFolder()
{
    std::vector<std::string> names;
    DIR* folder = ::opendir(s_model.c_str());
    if (!folder)
        std::abort();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
        ::unlinkat(::dirfd(folder), name.c_str(), 0);
    }
    ::closedir(folder);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_scratch.empty())
        makeScratch();
    if (size > 4096)
        return 0;
    std::vector<std::string> command;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= input.size() && command.size() < 8;) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        command.push_back(expanded(input.substr(start, end - start)));
        start = end + 1;
    }

    int messages[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, messages) != 0)
        std::abort();
    const privilegedcopy::Asker asker{::getuid(), ::getgid(), {::getgid()}};
    const int result = privilegedcopy::run(command, asker, messages[1]);
    ::close(messages[1]);
    std::string said;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(messages[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        said.append(buffer, size_t(got));
    ::close(messages[0]);

    // A refusal says nothing; a copy says nothing or one line in cp's style.
    if (result != 0 && (result != EPERM || !said.empty()))
        std::abort();
    if (!said.empty() && (said.rfind("cp: ", 0) != 0 || said.find('\n') != said.size() - 1))
        std::abort();
    // Nothing is left behind but visible names free of control characters.
    for (const std::string& name : takeModelFolder()) {
        if (name.front() == '.')
            std::abort();
        for (const char c : name) {
            if ((c > 0 && c < 0x20) || c == 0x7f)
                std::abort();
        }
    }
    return 0;
}
