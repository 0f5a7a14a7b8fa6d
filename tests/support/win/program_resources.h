// A built program's resources, read from its file without running it (loaded as a data file),
// for the tests that check what each program carries and in which language.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace programresources {

// Language 1028, Chinese (Traditional), in which every resource of both programs is made.
inline constexpr WORD kTraditionalChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);

// One resource as the file lists it: its type and name ("#n" for a number) and its language.
struct Entry {
    std::string type;
    std::string name;
    WORD language;
};

class Program {
public:
    // `path` may use forward slashes.
    explicit Program(const char* path);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool loaded() const { return module != nullptr; }
    HMODULE handle() const { return module; }
    // The resource's bytes in language 1028, or none.
    std::vector<std::uint8_t> bytes(const wchar_t* type, int id) const;
    // The languages the resource is made in.
    std::vector<WORD> languages(const wchar_t* type, int id) const;
    // Every resource of the file, of every type.
    std::vector<Entry> everything() const;
    // String `id`, cut to 8 bits (the programs' strings are ASCII).
    std::string string(UINT id) const;

private:
    HMODULE module = nullptr;
};

std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t index);

}  // namespace programresources
