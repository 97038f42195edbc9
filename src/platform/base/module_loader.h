// Loads one of the program's own modules and finds its entry table. A module is loaded at most
// once per process and never unloaded (its threads and objects live as long as the program).
//
// Threading: any thread; dlopen serialises itself.
#pragma once

#include <string>
#include <vector>

namespace quimbo::modules {

// The folder of the running program ("." when it cannot be read).
std::string ProgramFolder();

// Where the program's own modules are looked for, in order: the program's folder (a build tree
// keeps them there), then the installed private module folder (lib/quimbo), named at build time
// relative to the program's folder.
std::vector<std::string> ModuleFolders();

// One attempt at the module at `path` (dlopen syntax: a bare name searches the usual places)
// with RTLD_LOCAL, so the module's own libraries stay out of the program's namespace. Returns
// the address of `symbol`, or nullptr with `error` set ("PATH: why"). `noLoad`: only reuse a
// module that is already in the process. The handle is kept open unless `Close` is called.
void* OpenSymbol(const std::string& path, bool noLoad, const char* symbol, std::string& error, void** handle);
void Close(void* handle);

// The module's entry table: `symbol` names a function `const Entry* ()`. `check` answers
// whether the table is one this program can use (else its text is the error, and the module
// is closed again).
template <class Entry, class Check>
const Entry* LoadEntry(const std::string& path, bool noLoad, const char* symbol, Check check, std::string& error) {
  void* handle = nullptr;
  void* address = OpenSymbol(path, noLoad, symbol, error, &handle);
  if (!address) return nullptr;
  using EntryFn = const Entry* (*)();
  const Entry* entry = reinterpret_cast<EntryFn>(address)();
  std::string why;
  if (!check(entry, why)) {
    error = path + ": " + why;
    Close(handle);
    return nullptr;
  }
  return entry;
}

// The usual search: the module already in the process by its bare `name`, else `name` in each
// of ModuleFolders(). On failure `error` says why the last place failed.
template <class Entry, class Check>
const Entry* FindEntry(const std::string& name, const char* symbol, Check check, std::string& error) {
  if (const Entry* e = LoadEntry<Entry>(name, /*noLoad=*/true, symbol, check, error)) return e;
  for (const std::string& folder : ModuleFolders()) {
    if (const Entry* e = LoadEntry<Entry>(folder + "/" + name, /*noLoad=*/false, symbol, check, error)) return e;
  }
  return nullptr;
}

}  // namespace quimbo::modules
