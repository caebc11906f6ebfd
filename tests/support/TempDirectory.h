// A private folder under /tmp for tests that need real files, removed with everything in
// it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace VornTest {

class TempDirectory {
public:
    TempDirectory()
    {
        char pattern[] = "/tmp/vorn-test-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~TempDirectory()
    {
        if (!path.empty())
            RemoveTree(path);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // Empty when the file is missing.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return access(File(name).c_str(), F_OK) == 0; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    // The folder and everything under it.
    static void RemoveTree(const std::string& folder)
    {
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string child = folder + "/" + name;
                if (std::remove(child.c_str()) != 0)
                    RemoveTree(child);
            }
            closedir(dir);
        }
        rmdir(folder.c_str());
    }

    std::string path;
};

// Makes a folder the current directory until the end of the scope, for code that writes
// files beside it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder)
    {
        entered = getcwd(previous, sizeof previous) != nullptr && chdir(folder.c_str()) == 0;
    }
    ~WorkingDirectory()
    {
        if (entered && chdir(previous) != 0)
            std::perror("chdir");
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    bool Entered() const { return entered; }

private:
    char previous[4096];
    bool entered;
};

// Sets an environment variable until the end of the scope (TMPDIR, to give a test its own
// temporary folder).
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* variableName, const std::string& value) : name(variableName)
    {
        const char* old = getenv(name);
        hadValue = old != nullptr;
        if (old)
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name;
    std::string previous;
    bool hadValue;
};

} // namespace VornTest
