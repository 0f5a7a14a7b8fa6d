/*
 * Lists and copies the resources of a program file mapped as data. Program owns the module handle
 * from constructor to destructor, and the lookups use it, so check loaded() first: Win32 takes a
 * null module to mean the calling program itself. everything() nests three enumerations, types,
 * then names, then languages, with a Walk carrying the output list and current position down
 * through the callbacks.
 */
#include "tests/support/win/program_resources.h"

namespace programresources {

namespace {

std::string nameOf(LPCWSTR name) {
    // A numeric name is a small integer stored in the pointer itself and must not be dereferenced;
    // 5 becomes "#5".
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    std::string s;
    for (; *name; ++name) s.push_back(static_cast<char>(*name));
    return s;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

// Borrows its pointers: the list belongs to everything(), and the type and name are used only
// during the enumeration that supplied them. nameOf() copies their text into each Entry.
struct Walk {
    std::vector<Entry>* entries;
    LPCWSTR type;
    LPCWSTR name;
};

BOOL CALLBACK collectEntry(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR context) {
    auto* walk = reinterpret_cast<Walk*>(context);
    walk->entries->push_back({nameOf(walk->type), nameOf(walk->name), language});
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    // Works on a copy, so the caller's Walk stays unchanged, while the shared entries pointer
    // still collects into one list.
    Walk walk = *reinterpret_cast<Walk*>(context);
    walk.type = type;
    walk.name = name;
    EnumResourceLanguagesW(module, type, name, &collectEntry, reinterpret_cast<LONG_PTR>(&walk));
    return TRUE;
}

BOOL CALLBACK collectType(HMODULE module, LPWSTR type, LONG_PTR context) {
    EnumResourceNamesW(module, type, &collectName, context);
    // Returning TRUE whatever the inner call gave keeps the walk going to the next type.
    return TRUE;
}

}  // namespace

Program::Program(const char* path) {
    std::wstring wide;
    for (const char* p = path; *p; ++p) wide.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
    module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

Program::~Program() {
    if (module) FreeLibrary(module);
}

std::vector<std::uint8_t> Program::bytes(const wchar_t* type, int id) const {
    HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), kTraditionalChinese);
    if (!found) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    // The locked memory belongs to the module, so the bytes are copied and outlive this Program.
    return std::vector<std::uint8_t>(data, data + SizeofResource(module, found));
}

std::vector<WORD> Program::languages(const wchar_t* type, int id) const {
    std::vector<WORD> found;
    EnumResourceLanguagesW(module, type, MAKEINTRESOURCEW(id), &collectLanguage,
                           reinterpret_cast<LONG_PTR>(&found));
    return found;
}

std::vector<Entry> Program::everything() const {
    std::vector<Entry> entries;
    Walk walk{&entries, nullptr, nullptr};
    EnumResourceTypesW(module, &collectType, reinterpret_cast<LONG_PTR>(&walk));
    return entries;
}

std::string Program::string(UINT id) const {
    wchar_t text[300] = {};
    // The count includes the terminator, so at most 298 characters arrive. A missing string leaves
    // the zeroed buffer empty.
    LoadStringW(module, id, text, 299);
    std::string s;
    for (const wchar_t* p = text; *p; ++p) s.push_back(static_cast<char>(*p));
    return s;
}

std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    // The index counts words, low byte first: in 34 12 78 56, index 1 gives 0x5678. The caller
    // must make sure both bytes exist.
    return static_cast<std::uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace programresources
